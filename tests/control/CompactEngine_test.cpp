// An engine kept as its seed and a count gives the samples of an engine
// seeded up front, however its draws interleave with others that share the
// scratch engines, and is held whole only once its first block is used up.
#include "control/CompactEngine.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <random>

#include "model/Distribution.h"
#include "model/RandomVariable.h"

namespace compact_engine_test {

namespace {

TEST(CompactEngine, SamplesAsEnginesSeededUpFront) {
  struct Case {
    const char* what;
    std::function<std::shared_ptr<Distribution>()> make;
    uint32_t outputs_per_sample;  // 0: varies
  };
  const Case cases[] = {
      {"exponential", [] { return std::make_shared<ExponentialVariable>(30.0); }, 2},
      {"uniform", [] { return std::make_shared<UniformVariable>(5.0, 9.0); }, 2},
      {"normal, a rejection draw", [] { return std::make_shared<NormalVariable>(10.0, 3.0); },
       0},
      {"constant", [] { return std::make_shared<ConstantVariable>(4.0); }, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Two engines drawn in turn through the same scratch engines, each
    // against its own engine seeded up front.
    RandomVariable first(c.make()), second(c.make());
    RandomVariable first_reference(c.make()), second_reference(c.make());
    CompactEngine first_engine(1234u), second_engine(99u);
    RandomEngine first_up_front(1234u), second_up_front(99u);
    RandomEngine scratch, before;
    for (int draw = 0; draw < 500; ++draw) {
      ASSERT_EQ(first_engine.Sample(first, scratch, before),
                first_reference.Sample(first_up_front))
          << "draw " << draw;
      ASSERT_EQ(second_engine.Sample(second, scratch, before),
                second_reference.Sample(second_up_front))
          << "draw " << draw;
      if (c.outputs_per_sample > 0 && draw == 9) {
        EXPECT_FALSE(first_engine.IsWhole());
        EXPECT_EQ(first_engine.Taken(), 10 * c.outputs_per_sample);
      }
    }
    // 500 samples of two outputs or more pass the first block of 624; a
    // constant takes none.
    const bool draws = c.make()->GetType() != DIST_CONSTANT;
    EXPECT_EQ(first_engine.IsWhole(), draws);
    if (!draws) {
      EXPECT_EQ(first_engine.Taken(), 0u);
    }
  }
}

TEST(CompactEngine, ReseedStartsOverAndHoldTakesASavedEngine) {
  RandomVariable variable(std::make_shared<ExponentialVariable>(30.0));
  RandomVariable reference(std::make_shared<ExponentialVariable>(30.0));
  RandomEngine scratch, before;
  CompactEngine engine(7u);
  engine.Sample(variable, scratch, before);
  engine.Reseed(8u);
  RandomEngine up_front(8u);
  EXPECT_EQ(engine.Sample(variable, scratch, before), reference.Sample(up_front));

  RandomEngine saved(42u);
  saved.discard(5);
  engine.Hold(saved);
  EXPECT_TRUE(engine.IsWhole());
  EXPECT_EQ(engine.Sample(variable, scratch, before), reference.Sample(saved));
}

}  // namespace

}  // namespace compact_engine_test
