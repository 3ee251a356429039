/*
 * Saves engine states as text, loads them from a random_seeds table and checks that a stream
 * attached by type and name continues from the saved state.
 */
#include "input/RandomSeedsReader.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

#include "ReaderTestSupport.h"
#include "kernel/RunStop.h"
#include "model/RandomStream.h"

namespace random_seeds_reader_test {

namespace {

class RandomSeedsReaderTest : public ReaderTest {};

TEST_F(RandomSeedsReaderTest, SavedStatesStartTheirStreams) {
  const std::string state = RandomStream::SaveState(RandomEngine(777));
  const std::string other = RandomStream::SaveState(RandomEngine(778));
  AddTable(TABLE_RANDOM_SEEDS, "seeds.csv",
           "SEED,NAME,TYPE\n" + other + ",EQ1,Equipment\n" + state + ",EQ1,Equipment\n" +
               state + ",R1\n");  // no TYPE cell: Global
  RandomSeedsReader::Read(Model());

  RandomStream equipment;
  EXPECT_TRUE(equipment.Attach(Model(), "Equipment", "EQ1"));  // the later row replaced the first
  std::mt19937 expected(777);
  // The first draw has to equal that of a fresh engine seeded with 777, which shows that the state
  // from the later EQ1 row is in use.
  EXPECT_EQ(equipment(), expected());

  RandomStream global;
  EXPECT_TRUE(global.Attach(Model(), "", "R1"));
  RandomStream unknown;
  // R1 was saved as Global, and the type is part of the lookup, so it is not found as Equipment.
  EXPECT_FALSE(unknown.Attach(Model(), "Equipment", "R1"));
}

TEST_F(RandomSeedsReaderTest, MissingColumnStops) {
  AddTable(TABLE_RANDOM_SEEDS, "seeds.csv", "NAME,SEED\n");
  const RunResult result = Run([] { RandomSeedsReader::Read(Model()); });
  EXPECT_EQ(result.output, MissingColumnStop(Folder() + "/seeds.csv", "TYPE"));
  EXPECT_EQ(result.code, EXIT_CODE_FAILURE);
}

}  // namespace

}  // namespace random_seeds_reader_test
