// The equipment_preload_info table: the preload time of each lot size, the
// set of a tool's preload times, the rows dropped silently, and lot sizes
// beyond any batch.
#include "input/EquipmentPreloadInfoReader.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "ReaderTestSupport.h"
#include "model/Equipment.h"

namespace equipment_preload_info_reader_test {

namespace {

const char* const kHeader = "FAB,EQPT_ID,MIN_LOT_SIZE,MAX_LOT_SIZE,PRELOAD_MIN\n";

class EquipmentPreloadInfoReaderTest : public ReaderTest {
 protected:
  void SetUp() override {
    ReaderTest::SetUp();
    Fill();
  }
  static void Fill() {
    Model().CreateDefaultObjects();
    Model().FindOrAddFab("FAB");
    for (const char* name : {"P1", "P2", "P3", "P4"}) AddTool(name, 1);
    AddTool("NOPRE", 0);
  }
  // A fresh store, filled again, for the next case of a table.
  void Restart() const {
    ModelData::ResetForTests();
    Model().SetModelFolder(Folder());
    Fill();
  }
  static void AddTool(const std::string& name, int preload_type) {
    auto* equipment = new Equipment(name);
    equipment->SetPreloadType(preload_type);
    Model().AddEquipment(equipment);
    Model().AppendToList(equipment);
  }
  RunResult ReadRows(const std::string& rows) const {
    AddTable(TABLE_EQUIPMENT_PRELOAD_INFO, "equipment_preload_info.csv", kHeader + rows);
    return Run([] { EquipmentPreloadInfoReader::Read(Model()); });
  }
  // The preload time of sizes 0 to last.
  static std::vector<int64_t> Times(const std::string& tool, int last) {
    std::vector<int64_t> times;
    for (int size = 0; size <= last; ++size) {
      times.push_back(Model().FindEquipment(tool)->GetPreloadTime(size));
    }
    return times;
  }
  static std::set<int64_t> TimeSet(const std::string& tool) {
    return Model().FindEquipment(tool)->GetPreloadTimes();
  }
};

TEST_F(EquipmentPreloadInfoReaderTest, RangesGiveEachLotSizeItsTime) {
  const RunResult result = ReadRows(
      "FAB,P1,1,5,10\n"
      "FAB,P1,6,10,20\n"
      // Dropped without a trace; each would have filled size 11.
      ",P1,11,11,5\n"
      "NOPE,P1,11,11,5\n"
      "FAB,P1,,11,5\n"
      "FAB,P1,11,,5\n"
      "FAB,NOPE,11,11,5\n"
      "FAB,NOPRE,1,5,10\n"
      "FAB,P2,4,4,1\n"
      // MIN above MAX: padded to length 3, the time only enters the set;
      // size 1 is then inside the table, so the next row appends nothing.
      "FAB,P3,3,2,1\n"
      "FAB,P3,1,1,2\n"
      "FAB,P4,1,1,0.75\n"
      "FAB,P4,2,2,0.01\n"
      "FAB,P4,3,3,\n");
  EXPECT_EQ(result.code, -1);
  EXPECT_EQ(result.output, "");

  EXPECT_EQ(Times("P1", 11),
            (std::vector<int64_t>{0, 600, 600, 600, 600, 600, 1200, 1200, 1200, 1200, 1200, 0}));
  EXPECT_EQ(TimeSet("P1"), (std::set<int64_t>{600, 1200}));
  EXPECT_EQ(Times("P2", 5), (std::vector<int64_t>{0, 0, 0, 0, 60, 0}));
  EXPECT_EQ(Times("P3", 3), (std::vector<int64_t>{0, 0, 0, 0}));
  EXPECT_EQ(TimeSet("P3"), (std::set<int64_t>{60, 120}));
  EXPECT_EQ(Times("P4", 3), (std::vector<int64_t>{0, 45, 0, 0}));
  EXPECT_EQ(TimeSet("P4"), (std::set<int64_t>{0, 45}));
  EXPECT_EQ(Times("NOPRE", 5), (std::vector<int64_t>(6, 0)));
  EXPECT_TRUE(TimeSet("NOPRE").empty());
  EXPECT_FALSE(Exists("equipment_preload_info.warning"));
}

TEST_F(EquipmentPreloadInfoReaderTest, SizesBeyondAnyBatchAreReadWithoutGrowingTheTable) {
  // The times of sizes 0, 1, 5, 6 and 10000 (the largest size a batch can
  // have), as the rows give them; the table never grows past that size.
  struct Case {
    const char* row;
    std::vector<int64_t> times;
  };
  const std::vector<int> sizes{0, 1, 5, 6, EquipmentPreloadInfoReader::kMaxLotSize};
  const Case cases[] = {
      {"FAB,P1,1,2000000000,5", {0, 300, 300, 300, 300}},
      {"FAB,P1,1,99999,5", {0, 300, 300, 300, 300}},
      {"FAB,P1,0,10000,5", {300, 300, 300, 300, 300}},
      // A negative MIN pads nothing: its max - min + 1 entries start at size 0.
      {"FAB,P1,-1,5,5", {300, 300, 300, 300, 0}},
      {"FAB,P1,-2000000000,5,5", {300, 300, 300, 300, 300}},
      // A range that starts beyond every batch gives no size its time.
      {"FAB,P1,2000000000,5,5", {0, 0, 0, 0, 0}},
      {"FAB,P1,20000,30000,5", {0, 0, 0, 0, 0}},
      {"FAB,P1,1,-5,5", {0, 0, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.row);
    const RunResult result = ReadRows(std::string(c.row) + "\n");
    EXPECT_EQ(result.code, -1);
    EXPECT_EQ(result.output, "");
    std::vector<int64_t> times;
    for (int size : sizes) times.push_back(Model().FindEquipment("P1")->GetPreloadTime(size));
    EXPECT_EQ(times, c.times);
    EXPECT_EQ(TimeSet("P1"), (std::set<int64_t>{300}));
    Restart();
  }
}

TEST_F(EquipmentPreloadInfoReaderTest, MissingColumnStopsTheRun) {
  AddTable(TABLE_EQUIPMENT_PRELOAD_INFO, "p.csv", "FAB,EQPT_ID,MIN_LOT_SIZE,MAX_LOT_SIZE\n");
  const RunResult result = Run([] { EquipmentPreloadInfoReader::Read(Model()); });
  EXPECT_EQ(result.code, 2);
  EXPECT_EQ(result.output, MissingColumnStop(Folder() + "/p.csv", "PRELOAD_MIN"));
}

}  // namespace

}  // namespace equipment_preload_info_reader_test
