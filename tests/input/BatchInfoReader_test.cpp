// The batch_info table: batch sizes and waits of an equipment per batch
// setup.
#include "input/BatchInfoReader.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "ReaderTestSupport.h"
#include "input/EquipmentInfoReader.h"
#include "model/BatchSetup.h"
#include "model/Equipment.h"

namespace batch_info_reader_test {

namespace {

class BatchInfoReaderTest : public ReaderTest {
 protected:
  void SetUp() override {
    ReaderTest::SetUp();
    Model().CreateDefaultObjects();
    // E1 as the equipment table leaves it: "*" with sizes 1 to 3, waits of
    // 86400 s and 600 s, and a batch wait timeout of 300 s.
    AddTable(TABLE_EQUIPMENT_INFO, "equipment_info.csv",
             "FAB,EQPT_ID,LOCATION,CAPACITY,EQPT_TYPE,MAX_WAIT_MAX_BATCH_IN_MINS,"
             "MAX_WAIT_MIN_BATCH_IN_MINS,MIN_BATCH_SIZE,MAX_BATCH_SIZE,CONCURRENT_WAFERS,"
             "MODE_TYPE,LOAD_TIME,UNLOAD_TIME,BATCH_WAIT_TIMEOUT\n"
             ",E1,,,,,10,1,3,,,,,5\n");
    Run([] { EquipmentInfoReader::Read(Model()); });
    oxide_ = new BatchSetup("OXIDE");  // as the process flow makes it
    Model().AddBatchSetup(oxide_);
    Model().AppendToList(oxide_);
  }
  RunResult ReadBatchInfo(const std::string& rows) {
    AddTable(TABLE_BATCH_INFO, "batch_info.csv",
             "FAB,EQPT_ID,BATCH_SETUP,MAX_WAIT_MAX_BATCH_IN_MINS,MAX_WAIT_MIN_BATCH_IN_MINS,"
             "MIN_BATCH_SIZE,MAX_BATCH_SIZE\n" +
                 rows);
    return Run([] { BatchInfoReader::Read(Model()); });
  }
  static Equipment& E1() { return *Model().FindEquipment("E1"); }

  BatchSetup* oxide_ = nullptr;
};

TEST_F(BatchInfoReaderTest, RowForABatchSetupKeepsTheStarValuesForOthers) {
  ReadBatchInfo("FAB,E1,OXIDE,1.5,2.01,4,8\n");
  EXPECT_EQ(E1().GetMinBatchSize(Model(), oxide_), 4);
  EXPECT_EQ(E1().GetMaxBatchSize(Model(), oxide_), 8);
  EXPECT_EQ(E1().GetMaxWaitMaxBatch(Model(), oxide_), 90);
  EXPECT_EQ(E1().GetMaxWaitMinBatch(Model(), oxide_), 120);  // 120.6 s cut
  const BatchSetup* star = Model().GetDefaultBatchSetup();
  EXPECT_EQ(E1().GetMaxBatchSize(Model(), star), 3);
  EXPECT_EQ(E1().GetMaxWaits(), (std::set<int64_t>{90, 120, 600, 86400}));
  EXPECT_EQ(E1().GetBatchWaitTimeout(), 300);  // never raised
}

TEST_F(BatchInfoReaderTest, StarRowReplacesTheEquipmentTableValues) {
  ReadBatchInfo("FAB,E1,*,,,2,6\n");
  // OXIDE has no values of its own and falls back to "*".
  EXPECT_EQ(E1().GetMinBatchSize(Model(), oxide_), 2);
  EXPECT_EQ(E1().GetMaxBatchSize(Model(), oxide_), 6);
  // Empty waits are 0 here, not 86400 s.
  EXPECT_EQ(E1().GetMaxWaitMaxBatch(Model(), oxide_), 0);
  EXPECT_EQ(E1().GetMaxWaitMinBatch(Model(), oxide_), 0);
  // The set of waits keeps every value it was given.
  EXPECT_EQ(E1().GetMaxWaits(), (std::set<int64_t>{0, 600, 86400}));
}

TEST_F(BatchInfoReaderTest, UnknownEquipmentOrBatchSetupSkipsTheRow) {
  const size_t batch_setups = Model().ViewAllBatchSetups().size();
  const RunResult result = ReadBatchInfo("FAB,E1,NITRIDE,1,1,5,5\nFAB,E9,OXIDE,1,1,5,5\n");
  EXPECT_EQ(result.output, "");
  EXPECT_EQ(Model().FindBatchSetup("NITRIDE"), nullptr);  // never created here
  EXPECT_EQ(Model().ViewAllBatchSetups().size(), batch_setups);
  EXPECT_EQ(E1().GetMaxBatchSize(Model(), oxide_), 3);  // still "*"
}

TEST_F(BatchInfoReaderTest, EveryColumnIsMandatory) {
  const RunResult result = Run([this] {
    AddTable(TABLE_BATCH_INFO, "batch_info.csv",
             "EQPT_ID,BATCH_SETUP,MAX_WAIT_MAX_BATCH_IN_MINS,MAX_WAIT_MIN_BATCH_IN_MINS,"
             "MIN_BATCH_SIZE,MAX_BATCH_SIZE\n");
    BatchInfoReader::Read(Model());
  });
  EXPECT_EQ(result.code, 2);
  EXPECT_EQ(result.output, MissingColumnStop(Folder() + "/batch_info.csv", "FAB"));
}

}  // namespace

}  // namespace batch_info_reader_test
