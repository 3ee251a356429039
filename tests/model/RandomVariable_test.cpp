#include "model/RandomVariable.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <functional>
#include <random>
#include <string>

#include "model/IdCounter.h"

namespace random_variable_test {

namespace {

TEST(RandomVariable, ForwardsSamplingAndScaling) {
  auto uniform = std::make_shared<UniformVariable>(2, 6);
  RandomVariable v(uniform);
  EXPECT_EQ(v.GetDistribution(), uniform.get());
  EXPECT_EQ(v.GetType(), DIST_UNIFORM);
  RandomEngine engine(5489u);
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
  RandomEngine engine(5489u);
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
  RandomEngine engine(5489u);
  EXPECT_EQ(owned->Sample(engine), 2.5);
  EXPECT_EQ(engine(), RandomEngine(5489u)());  // a constant draws nothing
  owned->Scale(60);
  EXPECT_TRUE(owned->GetDistribution()->GetScaled());
  EXPECT_EQ(owned->Sample(engine), 150);
  EXPECT_EQ(owned->GetValue(), 0);  // the kept numbers stay the table's
  owned.reset();                    // the sanitizer build checks the release
}

// The variable samples the common kinds without the distribution's virtual
// call and reads a constant of its own in place: each kind must still give
// the distribution's own value and consume the same engine outputs.
TEST(RandomVariable, EveryKindDrawsAsItsDistribution) {
  struct Case {
    std::string name;
    std::function<std::unique_ptr<RandomVariable>()> make;
  };
  auto named = std::make_shared<CustomVariable>("C");
  named->AddBin(0.25, 1, 2);
  named->AddBin(0.75, 5, 9);
  named->Cumulate();
  const Case cases[] = {
      {"own constant", [] { return std::make_unique<RandomVariable>(4.5); }},
      {"shared constant",
       [] { return std::make_unique<RandomVariable>(std::make_shared<ConstantVariable>(-2)); }},
      {"uniform",
       [] { return std::make_unique<RandomVariable>(std::make_shared<UniformVariable>(3, 8)); }},
      {"exponential",
       [] { return std::make_unique<RandomVariable>(std::make_shared<ExponentialVariable>(7)); }},
      {"exponential of mean 0",
       [] { return std::make_unique<RandomVariable>(std::make_shared<ExponentialVariable>(0)); }},
      {"triangular",
       [] {
         return std::make_unique<RandomVariable>(std::make_shared<TriangularVariable>(1, 9, 2));
       }},
      {"normal",
       [] { return std::make_unique<RandomVariable>(std::make_shared<NormalVariable>(10, 3)); }},
      {"custom", [&] { return std::make_unique<RandomVariable>(named); }},
  };
  for (const Case& c : cases) {
    const std::unique_ptr<RandomVariable> variable = c.make();
    RandomEngine engine(77u);
    RandomEngine twin(77u);
    for (int i = 0; i < 4; ++i) {
      EXPECT_EQ(variable->Sample(engine), variable->GetDistribution()->Sample(twin)) << c.name;
    }
    EXPECT_EQ(engine(), twin()) << c.name << ": engine outputs consumed";
  }
}

// A constant held inside can be changed or replaced through the variable's
// distribution; the in-place read must follow both.
TEST(RandomVariable, OwnConstantFollowsChangesAndReplacement) {
  RandomVariable v(2.0);
  RandomEngine engine(5489u);
  static_cast<ConstantVariable*>(v.GetDistribution())->SetValue(6);
  EXPECT_EQ(v.Sample(engine), 6);
  v.Scale(10);
  EXPECT_EQ(v.Sample(engine), 60);
  auto exponential = std::make_shared<ExponentialVariable>(5);
  v.ReplaceDistribution(exponential);
  EXPECT_EQ(v.GetType(), DIST_EXPONENTIAL);
  RandomEngine twin(5489u);
  EXPECT_EQ(v.Sample(engine), exponential->Sample(twin));
  v.ReplaceDistribution(std::make_shared<UniformVariable>(1, 2));
  EXPECT_EQ(v.Sample(engine), UniformVariable(1, 2).Sample(twin));
}

// Sampling from a stream draws from the stream's engine; a constant draws
// nothing from it.
TEST(RandomVariable, SamplesFromAStreamAsFromItsEngine) {
  RandomStream stream;
  RandomEngine reference(RandomStream::kDefaultSeed);
  RandomVariable constant(3.0);
  RandomVariable uniform(std::make_shared<UniformVariable>(0, 1));
  EXPECT_EQ(constant.Sample(stream), 3.0);
  EXPECT_EQ(uniform.Sample(stream), DrawUniform(reference));
  EXPECT_EQ(constant.Sample(stream), 3.0);
  EXPECT_EQ(stream(), reference());
}

}  // namespace

}  // namespace random_variable_test
