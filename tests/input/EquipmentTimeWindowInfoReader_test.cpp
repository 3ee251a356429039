// The equipment_timewindow_info table: the bins from a tool's start time to
// the run's end, the rows dropped silently, a later row replacing an earlier
// one, and the bin count that ends the run.
#include "input/EquipmentTimeWindowInfoReader.h"

#include <gtest/gtest.h>

#include <string>

#include "ReaderTestSupport.h"
#include "model/Equipment.h"

namespace equipment_time_window_info_reader_test {

namespace {

const char* const kHeader = "FAB,EQPT_ID,TW_LOAD_BIN_HR,TW_LOAD_BIN_START_TIME\n";

// Each test writes rows for the table, runs the reader through Run() and compares the tools' bins
// with offsets from end_, so no absolute times have to be worked out. A result code of -1 goes
// with a read that ran through, 2 with one that ended the run.
class EquipmentTimeWindowInfoReaderTest : public ReaderTest {
 protected:
  void SetUp() override {
    ReaderTest::SetUp();
    Fill();
  }
  // Kept apart from SetUp() so that Restart() can build the same model again. A row has to name
  // FAB and one of W1 to W5, since an unknown fab or tool drops it.
  void Fill() {
    Model().CreateDefaultObjects();
    end_ = SetRunWindow("01/01/2024 00:00:00", "10/01/2024 00:00:00").second;
    Model().FindOrAddFab("FAB");
    for (const char* name : {"W1", "W2", "W3", "W4", "W5"}) {
      auto* equipment = new Equipment(name);
      Model().AddEquipment(equipment);
      Model().AppendToList(equipment);
    }
  }
  // Without a fresh model the bins of one case would reach the next: the case of exactly 100000
  // bins leaves W1 with bins, while the one after it expects none.
  void Restart() {
    ModelData::ResetForTests();
    Model().SetModelFolder(Folder());
    Fill();
  }
  RunResult ReadRows(const std::string& rows) const {
    AddTable(TABLE_EQUIPMENT_TIMEWINDOW_INFO, "equipment_timewindow_info.csv", kHeader + rows);
    return Run([] { EquipmentTimeWindowInfoReader::Read(Model()); });
  }
  static const Equipment* Tool(const std::string& name) { return Model().FindEquipment(name); }

  int64_t end_ = 0;
};

TEST_F(EquipmentTimeWindowInfoReaderTest, BinsRunFromTheStartThroughTheEndTime) {
  const int64_t day = 86400;
  // The bad W2 rows follow the good one on purpose of order: an accepted later row replaces the
  // earlier bins, so a row wrongly kept would show as changed bins.
  const RunResult result = ReadRows(
      "FAB,W1,24,09/01/2024 00:00:00\n"
      "FAB,W2,24,09/01/2024 00:00:00\n"
      // Dropped: W2 keeps its bins.
      "FAB,W2,0,01/01/2024 00:00:00\n"
      "FAB,W2,-3,01/01/2024 00:00:00\n"
      "FAB,W2,,01/01/2024 00:00:00\n"
      ",W2,1,01/01/2024 00:00:00\n"
      "NOPE,W2,1,01/01/2024 00:00:00\n"
      "FAB,NOPE,1,01/01/2024 00:00:00\n"
      // The second row replaces the first completely.
      "FAB,W3,1,01/01/2024 00:00:00\n"
      "FAB,W3,12,09/01/2024 06:00:00\n"
      // A start after the end: no bin.
      "FAB,W4,1,11/01/2024 00:00:00\n"
      // Bins that do not meet the end exactly: the last starts before it.
      "FAB,W5,5,09/01/2024 10:00:00\n");
  EXPECT_EQ(result.code, -1);
  EXPECT_EQ(result.output, "");

  // A bin is made for each start up to and including the end time. W1 starts 24 h before the end,
  // so its second bin starts exactly at end_ and still counts.
  const Equipment::LoadBins w1 = {{end_ - day, end_}, {end_, end_ + day}};
  EXPECT_EQ(Tool("W1")->GetTimeWindowLoadBins(), w1);
  EXPECT_EQ(Tool("W1")->GetTimeWindowBinLength(), day);
  EXPECT_EQ(Tool("W2")->GetTimeWindowLoadBins(), w1);
  EXPECT_EQ(Tool("W2")->GetTimeWindowBinLength(), day);
  const int64_t h = 3600;
  EXPECT_EQ(Tool("W3")->GetTimeWindowLoadBins(),
            (Equipment::LoadBins{{end_ - 18 * h, end_ - 6 * h}, {end_ - 6 * h, end_ + 6 * h}}));
  EXPECT_EQ(Tool("W3")->GetTimeWindowBinLength(), 12 * h);
  // The bin length is set even when no bin is made, so a length alone does not mean that the tool
  // has bins.
  EXPECT_FALSE(Tool("W4")->HasTimeWindowLoad());
  EXPECT_EQ(Tool("W4")->GetTimeWindowBinLength(), h);
  // Starts fall at -14 h, -9 h and -4 h from the end; the next, at +1 h, is too late. The last bin
  // keeps its full 5 h and is not cut at the end time.
  EXPECT_EQ(Tool("W5")->GetTimeWindowLoadBins(),
            (Equipment::LoadBins{{end_ - 14 * h, end_ - 9 * h},
                                 {end_ - 9 * h, end_ - 4 * h},
                                 {end_ - 4 * h, end_ + h}}));
  EXPECT_FALSE(Exists("equipment_timewindow_info.warning"));
}

TEST_F(EquipmentTimeWindowInfoReaderTest, MoreThanAHundredThousandBinsForAToolEndTheRun) {
  struct Case {
    const char* row;
    long long bins;  // 0: read, no stop
  };
  // The count is the whole bins between start and end plus one: 09:00 lies 99999 h before the end,
  // giving 100000, and one hour earlier gives 100001, the first count over the limit.
  const Case cases[] = {
      {"FAB,W1,1,13/08/2012 09:00:00", 0},  // exactly 100000 bins
      {"FAB,W1,1,13/08/2012 08:00:00", 100001},
      {"FAB,W1,1,01/01/1990 00:00:00", 298249},
      {"FAB,W1,0,01/01/1900 00:00:00", 0},  // dropped before its bins are counted
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.row);
    const RunResult result = ReadRows(std::string(c.row) + "\n");
    if (c.bins == 0) {
      EXPECT_EQ(result.code, -1);
      EXPECT_EQ(result.output, "");
    } else {
      const std::string row = c.row;
      EXPECT_EQ(result.code, 2);
      EXPECT_EQ(result.output,
                Folder() + "/equipment_timewindow_info.csv line 2 : bins of 1 hours from " +
                    row.substr(row.rfind(',') + 1) + " to the end time make " +
                    std::to_string(c.bins) + " bins for one tool, more than 100000\n");
      // The stop comes before any bin is stored on the tool.
      EXPECT_FALSE(Tool("W1")->HasTimeWindowLoad());
    }
    Restart();
  }
}

TEST_F(EquipmentTimeWindowInfoReaderTest, MissingColumnStopsTheRun) {
  // The table has a header and no rows, so the column check does not depend on a row being read.
  AddTable(TABLE_EQUIPMENT_TIMEWINDOW_INFO, "t.csv", "FAB,EQPT_ID,TW_LOAD_BIN_HR\n");
  const RunResult result = Run([] { EquipmentTimeWindowInfoReader::Read(Model()); });
  EXPECT_EQ(result.code, 2);
  EXPECT_EQ(result.output, MissingColumnStop(Folder() + "/t.csv", "TW_LOAD_BIN_START_TIME"));
}

}  // namespace

}  // namespace equipment_time_window_info_reader_test
