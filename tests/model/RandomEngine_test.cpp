#include "model/RandomEngine.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <sstream>

namespace random_engine_test {

namespace {

// The engine must give the standard generator's outputs: every stream of a
// saved model would change otherwise. 1,500 outputs cross two twists.
TEST(RandomEngine, GivesTheStandardOutputsForEverySeed) {
  const uint32_t seeds[] = {0u, 1u, 5489u, 4242u, 0xFFFFFFFFu};
  for (uint32_t seed : seeds) {
    SCOPED_TRACE(seed);
    RandomEngine engine(seed);
    std::mt19937 reference(seed);
    for (int i = 0; i < 1500; ++i) ASSERT_EQ(engine(), reference()) << "output " << i;
  }
}

TEST(RandomEngine, ReseedingStartsOverAndDiscardSkips) {
  RandomEngine engine(7u);
  for (int i = 0; i < 700; ++i) engine();
  engine.seed(9u);
  std::mt19937 reference(9u);
  engine.discard(650);
  reference.discard(650);
  EXPECT_EQ(engine(), reference());
}

// Words taken whole are read after a twist, as the standard engine reads
// the same words from its text form.
TEST(RandomEngine, TakesWordsAsTheStandardEngineReadsThem) {
  uint32_t words[RandomEngine::state_size];
  std::mt19937 source(31u);
  for (uint32_t& word : words) word = static_cast<uint32_t>(source());
  std::stringstream text;
  for (uint32_t word : words) text << word << ' ';
  text << RandomEngine::state_size;
  std::mt19937 reference;
  text >> reference;
  ASSERT_FALSE(text.fail());
  RandomEngine engine(RandomEngine::NoState{});
  EXPECT_FALSE(engine.HasState());
  engine.SetWords(words);
  for (int i = 0; i < 700; ++i) ASSERT_EQ(engine(), reference()) << "output " << i;
}

// A copy owns its words: drawing from it leaves the original where it was,
// and equality follows both the words and the position.
TEST(RandomEngine, CopiesAreIndependentAndCompareByState) {
  RandomEngine engine(5u);
  engine();
  RandomEngine copy = engine;
  EXPECT_TRUE(copy == engine);
  const auto next = copy();
  EXPECT_FALSE(copy == engine);
  EXPECT_EQ(engine(), next);
  EXPECT_TRUE(copy == engine);

  RandomEngine assigned(RandomEngine::NoState{});
  EXPECT_FALSE(assigned == engine);
  assigned = engine;
  EXPECT_TRUE(assigned == engine);
  assigned = RandomEngine(RandomEngine::NoState{});
  EXPECT_FALSE(assigned.HasState());
}

}  // namespace

}  // namespace random_engine_test
