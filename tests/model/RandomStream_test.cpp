/*
 * Checks how a random stream gets its engine state and compares its draws with std::mt19937. A
 * stream that was not attached uses the default seed; attaching it either loads a state saved
 * under its scope and name, and returns true, or takes the next output of the model's master
 * generator as its seed, and returns false. The master is shared through the ModelData singleton,
 * so the order of Attach calls decides which seed a stream gets, and the model is reset around
 * each test.
 */
#include "model/RandomStream.h"

#include <gtest/gtest.h>

#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "model/ModelConfig.h"
#include "model/ModelData.h"

namespace random_stream_test {

namespace {

class RandomStreamTest : public ::testing::Test {
 protected:
  void SetUp() override { ModelData::ResetForTests(); }
  void TearDown() override { ModelData::ResetForTests(); }
  static ModelData& Model() { return *ModelData::GetInstance(); }

  // The first outputs of streams attached in this order, one per key.
  static std::vector<uint32_t> FirstDraws(int streams) {
    // Each pass attaches a new stream and takes one draw, so the result shows the seeds handed out
    // in order: entry i comes from the master's output number i.
    std::vector<uint32_t> draws;
    for (int i = 0; i < streams; ++i) {
      RandomStream stream;
      stream.Attach(Model(), "Equipment", "EQ" + std::to_string(i));
      draws.push_back(stream());
    }
    return draws;
  }
};

TEST_F(RandomStreamTest, StartsFromTheGeneratorsDefaultSeed) {
  RandomStream stream;
  std::mt19937 reference(5489u);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(stream(), reference());
}

TEST_F(RandomStreamTest, EachStreamIsSeededWithTheMastersNextOutput) {
  // This copy of the master is advanced by hand, once per Attach, to predict the seeds. Swapping
  // the two expected engines below would swap the seeds and fail the test.
  std::mt19937 master(5489u);  // no configuration yet: the default master
  RandomStream first;
  RandomStream second;
  EXPECT_FALSE(first.Attach(Model(), "Equipment", "EQ1"));
  EXPECT_FALSE(second.Attach(Model(), "Equipment", "EQ1"));  // same key, own seed
  std::mt19937 expected_first(master());
  std::mt19937 expected_second(master());
  EXPECT_EQ(first(), expected_first());
  EXPECT_EQ(second(), expected_second());
  EXPECT_EQ(first.GetScope(), "Equipment");
  EXPECT_EQ(first.GetName(), "EQ1");
}

// The engine is built at the first draw; attaching again after draws must
// start over from the new seed, not go on with the engine already built.
TEST_F(RandomStreamTest, AttachingAgainAfterDrawsStartsFromTheNewSeed) {
  std::mt19937 master(5489u);
  RandomStream stream;
  stream.Attach(Model(), "Machine.DownDuration", "EQ1");
  std::mt19937 expected_first(master());
  EXPECT_EQ(stream(), expected_first());
  EXPECT_EQ(stream(), expected_first());
  // The master moves on per Attach and not per draw: the two draws above cost it nothing, so this
  // second call gets its second output.
  stream.Attach(Model(), "Machine.DownDuration", "EQ1");
  std::mt19937 expected_second(master());
  EXPECT_EQ(stream(), expected_second());
}

TEST_F(RandomStreamTest, SameSeedGivesSameStreamsAndAnotherSeedChangesThem) {
  auto draws_with_seed = [](int32_t seed) {
    // The reset and the new configuration put the master back to its start; otherwise the second
    // run with seed 23 would go on from the outputs the first one used.
    ModelData::ResetForTests();
    Model().SetModelConfig(std::make_unique<ModelConfig>());
    Model().GetModelConfig()->SetRandomSeed(seed);
    return FirstDraws(4);
  };
  const std::vector<uint32_t> a = draws_with_seed(23);
  EXPECT_EQ(draws_with_seed(23), a);
  const std::vector<uint32_t> b = draws_with_seed(24);
  for (size_t i = 0; i < a.size(); ++i) EXPECT_NE(a[i], b[i]);

  // A negative seed reseeds with its 32-bit pattern.
  ModelConfig config;
  config.SetRandomSeed(-1);
  std::mt19937 reference(0xFFFFFFFFu);
  EXPECT_EQ(config.NextSeed(), reference());
}

TEST_F(RandomStreamTest, SavedStateIsLoadedAndTheRestOfTheTextIgnored) {
  const std::string state = RandomStream::SaveState(RandomEngine(99));
  Model().SetRandomState("Global", "R1", state + " 17 trailing words");
  RandomStream stream;
  EXPECT_TRUE(stream.Attach(Model(), "", "R1"));  // empty scope is Global
  std::mt19937 reference(99);
  // The generator makes its outputs in blocks of 624, so 700 draws use up the loaded words and
  // show that the block computed from them is right too.
  for (int i = 0; i < 700; ++i) ASSERT_EQ(stream(), reference()) << i;  // across a new twist
  // Loading takes no master output.
  Model().SetModelConfig(std::make_unique<ModelConfig>());
  // No state is saved under this name, so the stream falls back to a seed, which is the first
  // output of the new configuration's master.
  RandomStream seeded;
  seeded.Attach(Model(), "Global", "other");
  std::mt19937 master(5489u);
  std::mt19937 expected(master());
  EXPECT_EQ(seeded(), expected());
}

TEST_F(RandomStreamTest, CorruptedStateIsRefused) {
  const std::string state = RandomStream::SaveState(RandomEngine(1));
  // Cutting at the last space drops the final number. The cases then end too early or put
  // something there that is no 32-bit word; 4294967296 is 2^32, one more than the largest.
  const std::string first_623 = state.substr(0, state.rfind(' '));
  const std::string cases[] = {
      "",
      first_623,
      first_623 + " x",
      first_623 + " -5",
      first_623 + " 4294967296",
  };
  for (const std::string& text : cases) {
    RandomEngine engine(5);
    // The twin has the same seed, so equal next outputs after the failure prove that a refused
    // text changed neither words nor position, even when only its last number was bad.
    RandomEngine untouched(5);
    try {
      RandomStream::LoadState(engine, text);
      ADD_FAILURE() << "accepted " << text.size() << " characters";
    } catch (const std::invalid_argument& error) {
      EXPECT_STREQ(error.what(), "input stream corrupted");
    }
    EXPECT_EQ(engine(), untouched());
  }
  Model().SetRandomState("Equipment", "EQ1", first_623);
  RandomStream stream;
  // Attach lets the error through instead of quietly seeding the stream from the master.
  EXPECT_THROW(stream.Attach(Model(), "Equipment", "EQ1"), std::invalid_argument);
}

}  // namespace

}  // namespace random_stream_test
