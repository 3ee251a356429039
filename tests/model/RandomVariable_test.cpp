#include "model/RandomVariable.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <random>

#include "model/IdCounter.h"

namespace random_variable_test {

namespace {

TEST(RandomVariable, ForwardsSamplingAndScaling) {
  auto uniform = std::make_shared<UniformVariable>(2, 6);
  RandomVariable v(uniform);
  EXPECT_EQ(v.GetDistribution(), uniform.get());
  EXPECT_EQ(v.GetType(), DIST_UNIFORM);
  std::mt19937 engine(5489u);
  EXPECT_NEAR(v.Sample(engine), 2.5419080171871222, 1e-9);
  v.Scale(0.5);
  EXPECT_TRUE(uniform->GetScaled());
  EXPECT_EQ(uniform->GetB(), 3);
}

TEST(RandomVariable, KeptNumbersStartAtZero) {
  RandomVariable v(std::make_shared<ConstantVariable>(3));
  EXPECT_EQ(v.GetNominalValue(), 0);
  EXPECT_EQ(v.GetValue(), 0);
  v.SetNominalValue(120);
  v.SetValue(2);
  EXPECT_EQ(v.GetNominalValue(), 120);
  EXPECT_EQ(v.GetValue(), 2);
}

TEST(RandomVariable, IdsHaveTheirOwnCounter) {
  IdCounter::ResetAll();
  auto shared = std::make_shared<ConstantVariable>(1);  // distribution id 0
  RandomVariable first(shared);
  RandomVariable second(std::make_shared<ConstantVariable>(2));  // distribution id 1
  EXPECT_EQ(first.GetId(), 0);
  EXPECT_EQ(second.GetId(), 1);
  EXPECT_EQ(second.GetDistribution()->GetId(), 1);
}

TEST(RandomVariable, VariablesSharingADistributionSeeOneScale) {
  auto named = std::make_shared<TriangularVariable>(1, 7, 3);
  RandomVariable a(named);
  RandomVariable b(named);
  a.Scale(60);
  EXPECT_EQ(b.GetDistribution()->GetScaled(), true);
  EXPECT_EQ(named->GetMax(), 420);
}

TEST(RandomVariable, SamplesThatOverflowReadAsZero) {
  // The width of this range is beyond the largest double.
  RandomVariable v(std::make_shared<UniformVariable>(-1.5e308, 1.5e308));
  std::mt19937 engine(5489u);
  for (int i = 0; i < 10; ++i) EXPECT_TRUE(std::isfinite(v.Sample(engine)));
}

// A variable made with a constant holds its constant itself: the constant
// scales with it, takes its id from the distributions' counter, and dies
// with the variable.
TEST(RandomVariable, OwnConstantBehavesAsASharedOne) {
  IdCounter::ResetAll();
  auto owned = std::make_unique<RandomVariable>(2.5);
  RandomVariable shared(std::make_shared<ConstantVariable>(2.5));
  EXPECT_EQ(owned->GetType(), DIST_CONSTANT);
  EXPECT_EQ(owned->GetDistribution()->GetId(), 0);
  EXPECT_EQ(shared.GetDistribution()->GetId(), 1);
  EXPECT_EQ(owned->GetId(), 0);
  std::mt19937 engine(5489u);
  EXPECT_EQ(owned->Sample(engine), 2.5);
  EXPECT_EQ(engine(), std::mt19937(5489u)());  // a constant draws nothing
  owned->Scale(60);
  EXPECT_TRUE(owned->GetDistribution()->GetScaled());
  EXPECT_EQ(owned->Sample(engine), 150);
  EXPECT_EQ(owned->GetValue(), 0);  // the kept numbers stay the table's
  owned.reset();                    // the sanitizer build checks the release
}

}  // namespace

}  // namespace random_variable_test
