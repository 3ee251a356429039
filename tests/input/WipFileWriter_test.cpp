// The WIP export: rows of the wip table written back in its 25 columns, each
// row with the step's equipment group behind them.
#include "input/WipFileWriter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>

#include "ProcessFlowTestSupport.h"
#include "model/Equipment.h"
#include "model/Product.h"
#include "model/StepFinder.h"
#include "model/WipLot.h"

namespace wip_file_writer_test {

namespace {

// The header names 25 columns and none for the equipment group, so the group cell that ends each
// data row stands beyond the last named column.
const std::string kHeader =
    "FAB,LOT_ID,PRODUCT,ARRIVAL_TIME,LOT_SIZE,LOT_TYPE,START_PROCESS_TIME,STEP,SUB_STEP,PRIORITY,"
    "SCHEDULE_TIME,EXPECTED_RELEASE_TIME,EQPT_ID,REWORK_ROUTE,REWORK_RETURN_STEP,FAB_START_DATE,"
    "FAB_DUE_DATE,HOLD,HOLD_DURATION,ORIG_PLAN_FAB_OUT_DATE,CURR_PLAN_FAB_OUT_DATE,PRODUCT_CHAIN,"
    "TW_START_TIME,END_STEP,END_SUB_STEP\n";

class WipFileWriterTest : public ProcessFlowTest {
 protected:
  void SetUp() override {
    ProcessFlowTest::SetUp();
    SetRunWindow("01/03/2025 00:00:00", "01/04/2025 00:00:00");
    ReadProductRows("FAB,P,R1,G,\n");
    AddFlow("process_flow.csv",
            Header({"ROUTE", "STEP", "SUB_STEP", "EQPT_GROUP_NAME", "RECIPE"}) +
                "\nR1,A,,G1,rA\nR1,B,b,G2,rB\n");
    // Both tests look up route R1 and its steps. A failed assertion here makes GoogleTest skip the
    // test body, so no lot is built on a missing route.
    ASSERT_EQ(ReadFlow().code, -1);
    // E1 is put in no equipment group, so the G2 expected in R's row comes from the lot's step B
    // and not from its tool.
    e1_ = new Equipment("E1");
    Model().AddEquipment(e1_);
  }
  int64_t At(const std::string& date) const { return Model().ParseDateTime(date); }
  // Due date, arrival and size are the same for every lot made here, so two lots that share a step
  // differ only in name and fab start.
  std::unique_ptr<WipLot> Waiting(const std::string& name, const std::string& step,
                                  const std::string& sub_step, const std::string& fab_start) {
    auto lot = std::make_unique<WipLot>(fab_, name, Model().FindProduct("P"), At(fab_start),
                                        At("20/03/2025 00:00:00"), At("05/03/2025 06:00:00"), 25,
                                        FindStep(RouteNamed("R1"), step, sub_step),
                                        WipLotState::Waiting);
    // Set to 4 to tell it apart from the 9999 written for a lot whose priority was never set, as
    // R's row shows.
    lot->SetPriority(4);
    return lot;
  }

  Equipment* e1_ = nullptr;
};

TEST_F(WipFileWriterTest, RowsCarryTheirGroupAndSkipTheExcludedStart) {
  const std::unique_ptr<WipLot> waiting = Waiting("W", "A", kNoSubStep, "01/03/2025 00:00:00");
  const std::unique_ptr<WipLot> excluded = Waiting("X", "A", kNoSubStep, "02/03/2025 00:00:00");
  WipLot running(fab_, "R", Model().FindProduct("P"), At("01/03/2025 00:00:00"),
                 At("20/03/2025 00:00:00"), At("05/03/2025 06:00:00"), 0,
                 At("05/03/2025 07:00:00"), 25, FindStep(RouteNamed("R1"), "B", "b"), e1_,
                 WipLotState::InProcess);
  // The map holds plain pointers, so the three lots above must outlive the write. W is listed
  // first here, yet R's row is expected first: rows follow the lot name.
  const WipLotMap lots = {{"W", {waiting.get()}}, {"X", {excluded.get()}}, {"R", {&running}}};
  // X's fab start equals this date and its row is left out; W and R started a day earlier and are
  // written.
  ASSERT_TRUE(WriteWipFile(Folder() + "/export", lots, At("02/03/2025 00:00:00")));
  const std::string text = ReadFile("export/wip.csv");
  // After FAB_DUE_DATE come eight empty cells, HOLD to END_SUB_STEP, and then the group.
  EXPECT_EQ(text, kHeader +
                      "FAB,R,P,05/03/2025 06:00:00,25,,05/03/2025 07:00:00,B,b,9999,,,E1,,,"
                      "01/03/2025 00:00:00,20/03/2025 00:00:00,,,,,,,,,G2\n"
                      // Without equipment: no start-process time or EQPT_ID.
                      "FAB,W,P,05/03/2025 06:00:00,25,,,A,,4,,,,,,"
                      "01/03/2025 00:00:00,20/03/2025 00:00:00,,,,,,,,,G1\n");
  // 25 names in the header, 26 cells in every row.
  size_t line_start = 0;
  for (int line = 0; line < 3; ++line) {
    const size_t line_end = text.find('\n', line_start);
    const std::string row = text.substr(line_start, line_end - line_start);
    // Commas are one fewer than cells. Counting them works because no cell here contains a comma
    // itself.
    EXPECT_EQ(std::count(row.begin(), row.end(), ','), line == 0 ? 24 : 25) << row;
    line_start = line_end + 1;
  }
}

TEST_F(WipFileWriterTest, NothingToWriteMakesNoFolder) {
  // An empty map counts as success, so the result alone does not tell whether a file was written.
  EXPECT_TRUE(WriteWipFile(Folder() + "/export", {}, 0));
  EXPECT_FALSE(std::filesystem::exists(Folder() + "/export"));
}

}  // namespace

}  // namespace wip_file_writer_test
