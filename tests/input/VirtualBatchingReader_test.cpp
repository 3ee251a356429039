// The virtual_batching table: the lot count and the start-time reduction per
// equipment, and the virtual-batching option.
#include "input/VirtualBatchingReader.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "ReaderTestSupport.h"
#include "model/Equipment.h"

namespace virtual_batching_reader_test {

namespace {

const char* const kHeader =
    "EQPT_ID,VIRTUAL_BATCH_LOT_COUNT,VIRTUAL_BATCH_START_TIME_REDUCTION_IN_MINS\n";

// Fixture with tools E1 to E9, of which each test configures some through table rows.
class VirtualBatchingReaderTest : public ReaderTest {
 protected:
  void SetUp() override {
    ReaderTest::SetUp();
    Model().CreateDefaultObjects();
    for (int n = 1; n <= 9; ++n) {
      auto* equipment = new Equipment("E" + std::to_string(n));
      Model().AddEquipment(equipment);
      Model().AppendToList(equipment);
    }
  }
  // The counter gives every call its own file name, so a second call in one test would not
  // overwrite the first file.
  RunResult ReadBatching(const std::string& rows) {
    AddTable(TABLE_VIRTUAL_BATCHING, "vb_" + std::to_string(++files_) + ".csv", kHeader + rows);
    return Run([] { VirtualBatchingReader::Read(Model()); });
  }
  // Dereferences the lookup directly, so the name must be one that SetUp created.
  static Equipment& Eq(const std::string& name) { return *Model().FindEquipment(name); }

  int files_ = 0;
};

// A row takes effect only if its count, cut to a whole number, is above 1 and its reduction is at
// least one whole second. E2 shows the cut, 3.7 to 3, and E1 the conversion, 1.5 minutes to 90 s.
TEST_F(VirtualBatchingReaderTest, CountAboveOneAndAWholeSecondSwitchItOn) {
  const RunResult result = ReadBatching(
      "E1,3,1.5\n"
      "E2,3.7,1\n"
      "E3,2,0.005\n"  // 0.3 s cuts to 0 s
      "E4,1,5\n"
      "E5,0,5\n"
      "E6,,5\n"
      "E7,2,\n"
      "E8,2,1\n"
      "E8,4,2\n"  // a later valid row replaces the values
      "E8,1,9\n"  // an invalid one changes nothing
      "NOEQ,3,1\n");
  ASSERT_EQ(result.code, -1) << result.output;
  EXPECT_EQ(result.output, "");
  struct Case {
    const char* equipment;
    bool on;
    int lot_count;
    int64_t reduction;
  };
  // E8 ends with its second row, 4 lots and 120 s, since the third has a count of 1. E9 has no row
  // and shows the untouched state.
  const Case cases[] = {
      {"E1", true, 3, 90}, {"E2", true, 3, 60},  {"E3", false, 0, 0},
      {"E4", false, 0, 0}, {"E5", false, 0, 0},  {"E6", false, 0, 0},
      {"E7", false, 0, 0}, {"E8", true, 4, 120}, {"E9", false, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.equipment);
    const Equipment& equipment = Eq(c.equipment);
    EXPECT_EQ(equipment.IsVirtualBatching(), c.on);
    // Count and reduction are compared only for tools that are switched on; the zeros in the other
    // cases are placeholders.
    if (!c.on) continue;
    EXPECT_EQ(equipment.GetVirtualBatchLotCount(), c.lot_count);
    EXPECT_EQ(equipment.GetVirtualBatchStartTimeReduction(), c.reduction);
  }
  EXPECT_TRUE(Model().GetOption(OPTION_VIRTUAL_BATCHING));
  EXPECT_FALSE(Exists("virtual_batching.warning"));
}

TEST_F(VirtualBatchingReaderTest, OptionIsClearedFirstAndSetOnlyByARowThatSwitchesOn) {
  Model().SetOption(OPTION_VIRTUAL_BATCHING, true);
  // Each row fails one condition: E1 has enough lots but 0.3 s cuts to 0, and E2 has five minutes
  // but a single lot.
  ReadBatching("E1,3,0.005\nE2,1,5\n");
  EXPECT_FALSE(Model().GetOption(OPTION_VIRTUAL_BATCHING));
  EXPECT_FALSE(Eq("E1").IsVirtualBatching());
}

TEST_F(VirtualBatchingReaderTest, MissingColumnStopsTheRun) {
  AddTable(TABLE_VIRTUAL_BATCHING, "vb.csv", "EQPT_ID,VIRTUAL_BATCH_LOT_COUNT\nE1,3\n");
  const RunResult result = Run([] { VirtualBatchingReader::Read(Model()); });
  // The whole output is compared, so the data row below the incomplete header must add no message
  // of its own.
  EXPECT_EQ(result.output, MissingColumnStop(Folder() + "/vb.csv", "VIRTUAL_BATCH_START_TIME_REDUCTION_IN_MINS"));
  EXPECT_EQ(result.code, 2);
}

}  // namespace

}  // namespace virtual_batching_reader_test
