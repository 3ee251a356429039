// The example model run with the rolling statistics on: one fab row per
// hourly tick, the first one second before the end of the first report
// interval, and the fab's moves and completions the sums of its products'.
// A small line of three tools with scrap: the rolling figures count the
// wafers the fab statistics count.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <string>

#include "ExampleRun.h"
#include "ScratchFolder.h"
#include "stats/StatUtil.h"

namespace rolling_run_test {

namespace {

using example_run::CsvFile;

constexpr int64_t kStart = 1704067200;  // 01/01/2024 00:00:00 UTC
constexpr int64_t kDays = 5;

TEST(RollingRunTest, EveryHourlyTickWritesAFabRowThatSumsItsProducts) {
  ScratchFolder folder;
  std::string output;
  const int code = example_run::RunExampleCopy(folder, {{"STAT_ROLLING", "1"}},
                                               {{"END_TIME", "06/01/2024 00:00:00"}}, output);
  ASSERT_EQ(code, 0) << output;
  const CsvFile fab(folder.Read("stat_rolling_fab.csv"));
  const CsvFile products(folder.Read("stat_rolling_product.csv"));

  // Ticks from a second before the first day's end, every hour up to the end.
  const int64_t first = kStart + 86400 - 1;
  const int64_t end = kStart + kDays * 86400;
  const size_t ticks = static_cast<size_t>((end - first) / 3600 + 1);
  ASSERT_EQ(fab.Rows(), ticks);
  EXPECT_EQ(fab.Cell(0, "PeriodStartTime"), "01/01/2024 00:00:00");
  EXPECT_EQ(fab.Cell(0, "PeriodEndTime"), TimeToString(first + 1));
  EXPECT_EQ(fab.Cell(1, "PeriodStartTime"), TimeToString(first + 3600 - 86400 + 1));

  std::map<std::string, int> moves, completed;  // by period end
  for (size_t row = 0; row < products.Rows(); ++row) {
    moves[products.Cell(row, "PeriodEndTime")] += products.Number(row, "MoveLot");
    completed[products.Cell(row, "PeriodEndTime")] += products.Number(row, "CompletedLots");
  }
  int totalMoves = 0;
  for (size_t row = 0; row < fab.Rows(); ++row) {
    const std::string tick = fab.Cell(row, "PeriodEndTime");
    SCOPED_TRACE(tick);
    EXPECT_EQ(fab.Number(row, "MoveLot"), moves[tick]);
    EXPECT_EQ(fab.Number(row, "CompletedLots"), completed[tick]);
    totalMoves += fab.Number(row, "MoveLot");
  }
  EXPECT_GT(totalMoves, 0);
}

// Three single-lot tools in a row, an hour a step. L1 is scrapped whole
// after step 20 and never completes; L2 loses 4 wafers after step 10; step
// 30 scraps 3 wafers of every lot. L2 and L3 complete with 3 and 7 wafers.
void WriteScrapLine(const std::string& folder) {
  const std::map<std::string, std::string> tables = {
      {"equipment_dispatch.csv", "EQPT_ID,POLICY,RANK\nE1,FIFODispatch,1\nE2,FIFODispatch,1\n"
                                 "E3,FIFODispatch,1\n"},
      {"equipment_equipmentgroup_mapping.csv",
       "FAB,EQPT_GROUP_NAME,EQPT_ID,CHAMBER,START_DATE,END_DATE\nFAB,G1,E1,,,\nFAB,G2,E2,,,\n"
       "FAB,G3,E3,,,\n"},
      {"equipment_info.csv",
       "FAB,EQPT_ID,LOCATION,CAPACITY,EQPT_TYPE,MAX_WAIT_MAX_BATCH_IN_MINS,"
       "MAX_WAIT_MIN_BATCH_IN_MINS,MIN_BATCH_SIZE,MAX_BATCH_SIZE,CONCURRENT_WAFERS,MODE_TYPE,"
       "LOAD_TIME,LOAD_TIME_DIST,UNLOAD_TIME,UNLOAD_TIME_DIST,BATCH_WAIT_BY_EARLIEST_ARRIVAL,"
       "RESUME_PTIME,BATCH_SIZE_TYPE,BATCH_FORM_MARGIN,BATCH_WAIT_TIMEOUT,PREEMPTION,"
       "PRELOAD_TYPE,CASCADE_TIME,PARAM_1,PARAM_2,PARAM_3,PARAM_4,PARAM_5,PARAM_6,PARAM_7,"
       "PARAM_8,PARAM_9,PARAM_10,DISPATCH_MAX_QLOT,DISPATCH_INTERVAL_COUNT,"
       "WAIT_FOR_FULL_OP_MODE\n"
       "FAB,E1,Fab,1,1,,,1,1,25,1,1,0,1,0,,1,0,,,,,,,,,,,,,,,,,,\n"
       "FAB,E2,Fab,1,1,,,1,1,25,1,1,0,1,0,,1,0,,,,,,,,,,,,,,,,,,\n"
       "FAB,E3,Fab,1,1,,,1,1,25,1,1,0,1,0,,1,0,,,,,,,,,,,,,,,,,,\n"},
      {"equipment_time.csv",
       "FAB,EQPT_ID,EQPT_GROUP_NAME,RECIPE,PRODUCT,FULL_RAW_PROCESS_TIME_IN_MINS,"
       "FULL_INTERVAL_IN_MINS,FULL_RAW_PROCESS_TIME_DIST,FULL_INTERVAL_DIST\n"
       "FAB,,G1,RC1,*,60,60,0,0\nFAB,,G2,RC2,*,60,60,0,0\nFAB,,G3,RC3,*,60,60,0,0\n"},
      {"equipmentgroup_info.csv",
       "FAB,EQPT_GROUP_NAME,LOCATION,REMARK\nFAB,G1,Fab,x\nFAB,G2,Fab,x\nFAB,G3,Fab,x\n"},
      {"process_flow.csv",
       "FAB,ROUTE,STEP,SUB_STEP,ALTERNATIVE_NO,RATE_TO_ALTERNATIVE,EQPT_GROUP_NAME,RECIPE,SETUP,"
       "BATCH_SETUP,SAMPLING_RATE,SAMPLING_RATE_DIST,SAMPLING_SIZE,REWORK_RATE,"
       "REWORK_RATE_DIST,REWORK_ROUTE,REWORK_STEP,REWORK_RETURN_ROUTE,REWORK_RETURN_STEP,"
       "SPLIT_RATE,SPLIT_RATE_DIST,SPLIT_SIZE,MERGE_STEP,HOLD_RATE,HOLD_RATE_DIST,"
       "HOLD_DURATION,SCRAP_RATE,SCRAP_RATE_DIST,SCRAP_SIZE,STANDARD_LEAD_TIME,ODD,STAGE,"
       "MASK_LAYER,RTD_VAR,STATS_VAR_1,WORK_CENTER,OPERATION_SEQ_NR,IS_LITHO\n"
       "FAB,R,10,,,,G1,RC1,,,1,0,,,,,,,,,,,,,,,,,,60,60.0,,0,,,Wet,1,0\n"
       "FAB,R,20,,,,G2,RC2,,,1,0,,,,,,,,,,,,,,,,,,60,120.0,,0,,,Wet,2,0\n"
       "FAB,R,30,,,,G3,RC3,,,1,0,,,,,,,,,,,,,,,1,0,3,60,180.0,,0,,,Wet,3,0\n"},
      {"product.csv",
       "FAB,PRODUCT,ROUTE,PRODUCT_GROUP,TARGET_CYCLE_TIME_IN_DAYS\nFAB,P,R,PG,1\n"},
      {"target_lot_scrap.csv",
       "FAB,LOT_ID,ROUTE,STEP,SUB_STEP,QTY\nFAB,L1,R,20,,10\nFAB,L2,R,10,,4\n"},
      {"wafer_start_schedule.csv",
       "FAB,LOT_ID,LOT_TYPE,PRODUCT,START_TIME,LOT_SIZE,DUE_DATE,PRIORITY\n"
       "FAB,L1,Production,P,01/01/2024 00:00:00,10,02/01/2024 00:00:00,\n"
       "FAB,L2,Production,P,01/01/2024 04:00:00,10,02/01/2024 00:00:00,\n"
       "FAB,L3,Production,P,01/01/2024 08:00:00,10,02/01/2024 00:00:00,\n"},
  };
  for (const auto& [name, text] : tables) std::ofstream(folder + "/" + name) << text;
  // No lots in the fab at the start.
  std::ifstream wipIn(folder + "/wip.csv");
  std::string header;
  std::getline(wipIn, header);
  wipIn.close();
  std::ofstream(folder + "/wip.csv") << header << "\n";
  std::ofstream(folder + "/VORTELIX.cfg", std::ios::app)
      << "target_lot_scrap,target_lot_scrap.csv\n";
}

TEST(RollingRunTest, ScrappedWafersLeaveTheRollingCompletionsAndWip) {
  ScratchFolder folder;
  std::string output;
  const int code = example_run::RunExampleCopy(
      folder, {{"STAT_ROLLING", "1"}}, {{"END_TIME", "01/01/2024 23:59:59"}}, output,
      WriteScrapLine);
  ASSERT_EQ(code, 0) << output;
  const CsvFile fab(folder.Read("stat_rolling_fab.csv"));
  const CsvFile product(folder.Read("stat_rolling_product.csv"));
  const CsvFile fabPeriod(folder.Read("stat_fab.csv"));
  ASSERT_EQ(fab.Rows(), 1u);
  ASSERT_EQ(product.Rows(), 1u);
  ASSERT_EQ(fabPeriod.Rows(), 1u);
  ASSERT_EQ(fabPeriod.Cell(0, "CompletedWafers"), "10");
  ASSERT_EQ(fabPeriod.Cell(0, "ScrappedWafers"), "20");
  // Moves count the wafers each step processed, scrap coming after it.
  const std::map<std::string, std::string> expected = {
      {"MoveLot", "8"},         {"MoveWafer", "72"},  {"CompletedLots", "2"},
      {"CompletedWafers", "10"}, {"EndWIPLots", "0"}, {"EndWIPWafers", "0"},
      {"WipSlackLot", "0.00"},  {"TotalRemainingDue", "0.00"},
  };
  for (const auto& [column, value] : expected) {
    EXPECT_EQ(fab.Cell(0, column), value) << column;
    EXPECT_EQ(product.Cell(0, column), value) << column;
  }
}

// The same line with a planned scrap of no wafers for L3 at step 10: it
// takes nothing, so the tool counts only L2's scrap there.
TEST(RollingRunTest, APlannedScrapOfNoWafersCountsNoScrapAtTheTool) {
  ScratchFolder folder;
  std::string output;
  const int code = example_run::RunExampleCopy(
      folder, {{"STAT_EQPT", "1"}}, {{"END_TIME", "01/01/2024 23:59:59"}}, output,
      [](const std::string& path) {
        WriteScrapLine(path);
        std::ofstream(path + "/target_lot_scrap.csv", std::ios::app) << "FAB,L3,R,10,,0\n";
      });
  ASSERT_EQ(code, 0) << output;
  const CsvFile eqpt(folder.Read("stat_eqpt.csv"));
  std::map<std::string, std::pair<std::string, std::string>> scraps;  // count, wafers
  for (size_t row = 0; row < eqpt.Rows(); ++row) {
    scraps[eqpt.Cell(row, "Equipment")] = {eqpt.Cell(row, "ScrappedCount"),
                                          eqpt.Cell(row, "ScrappedWafers")};
  }
  EXPECT_EQ(scraps["E1"], std::make_pair(std::string("1"), std::string("4")));
  EXPECT_EQ(scraps["E2"], std::make_pair(std::string("1"), std::string("10")));
  EXPECT_EQ(scraps["E3"], std::make_pair(std::string("2"), std::string("6")));
}

}  // namespace

}  // namespace rolling_run_test
