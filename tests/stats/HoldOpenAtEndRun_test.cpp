// A whole run of tests/fixtures/step_scrap_stats_run with step 10 scrapping
// nothing and step 20 holding every lot that arrives there for 4 hours: L1
// arrives at step 20 at 01:30 and is still held when the run ends at 03:00.
// The hold that is still going on counts in the lot's hold time up to the
// end; the lot has not queued at the step since it arrived, so its time
// columns still add up to its cycle time.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../kernel/FixtureRun.h"
#include "ScratchFolder.h"

namespace hold_open_at_end_run_test {

// The fixture with step 20 holding every lot for `hold` minutes and its
// tool taking `process` minutes a lot.
FixtureRunResult runWithHold(const ScratchFolder& folder, const std::string& hold,
                             const std::string& process) {
  const std::string flow =
      "FAB,ROUTE,STEP,SUB_STEP,ALTERNATIVE_NO,RATE_TO_ALTERNATIVE,EQPT_GROUP_NAME,RECIPE,"
      "SETUP,BATCH_SETUP,SAMPLING_RATE,SAMPLING_RATE_DIST,SAMPLING_SIZE,REWORK_RATE,"
      "REWORK_RATE_DIST,REWORK_ROUTE,REWORK_STEP,REWORK_RETURN_ROUTE,REWORK_RETURN_STEP,"
      "SPLIT_RATE,SPLIT_RATE_DIST,SPLIT_SIZE,MERGE_STEP,HOLD_RATE,HOLD_RATE_DIST,"
      "HOLD_DURATION,SCRAP_RATE,SCRAP_RATE_DIST,SCRAP_SIZE,STANDARD_LEAD_TIME,ODD,STAGE,"
      "MASK_LAYER,RTD_VAR,STATS_VAR_1,WORK_CENTER,OPERATION_SEQ_NR,IS_LITHO\n"
      "FAB,R,10,,,,G1,RA,,,1,0,,,,,,,,,,,,,,,,,,50,50.0,,0,,,WA,1,0\n"
      "FAB,R,20,,,,G2,RB,,,1,0,,,,,,,,,,,,1,0," +
      hold + ",,,,25,75.0,,0,,,WB,2,0\n";
  const std::string times =
      "FAB,EQPT_ID,EQPT_GROUP_NAME,RECIPE,PRODUCT,FULL_RAW_PROCESS_TIME_IN_MINS,"
      "FULL_INTERVAL_IN_MINS,FULL_RAW_PROCESS_TIME_DIST,FULL_INTERVAL_DIST\n"
      "FAB,,G1,RA,*,50,40,0,0\nFAB,,G2,RB,*," +
      process + "," + process + ",0,0\n";
  return runFixtureModel(
      "step_scrap_stats_run", folder,
      {{"simulator_output.csv",
        "PARAMETER,VALUE\n"
        "STAT_LOTEVENT,1\nSTAT_LOT,1\nSTAT_FAB,0\nSTAT_EQPTGROUP,0\nSTAT_EQPT,0\n"
        "STAT_PRODUCT,0\nSTAT_RECIPE,0\nSTAT_WORKCENTER,0\nWARNING_FILE,0\n"
        "STAT_SIMULATOR,0\n"},
       {"process_flow.csv", flow.c_str()},
       {"equipment_time.csv", times.c_str()}});
}

TEST(HoldOpenAtEndRunTest, AHoldStillOpenAtTheEndCountsAsHoldTime) {
  ScratchFolder folder;
  const FixtureRunResult run = runWithHold(folder, "240", "25");
  ASSERT_EQ(run.code, 0) << run.output;

  // Held from its arrival at 01:30 to the end at 03:00, the lot's time at
  // the step is hold time alone.
  const CsvRow lot = lotRowIn(folder, "L1");
  ASSERT_FALSE(lot.empty());
  EXPECT_NEAR(std::stod(lot.at("TotalHoldTime")), 90.0, 0.05);
  double columns = 0.0;
  for (const char* column : {"TotalProcTime", "TotalQueueTime", "TotalTravelTime",
                             "TotalHoldTime", "TotalLoad/UnloadTime"})
    columns += std::stod(lot.at(column));
  EXPECT_NEAR(columns, std::stod(lot.at("TotalCycleTime")), 0.05);

  // The lot's end-of-run row of the step it is held at shows the hold too.
  int rows = 0;
  for (const CsvRow& row : csvRows(folder.Read("stat_lotevent.csv"))) {
    if (row.at("LotID") != "L1" || row.at("Step") != "20") continue;
    ++rows;
    EXPECT_EQ(row.at("Hold"), "Y");
    EXPECT_EQ(row.at("TotalHoldTime"), lot.at("TotalHoldTime"));
  }
  EXPECT_EQ(rows, 1);
}

// L1 is held 01:30-01:40 and then runs on T2 past the end; L2 arrives at
// 02:20, is held to 02:30 and then waits for T2: its ended hold counts.
TEST(HoldOpenAtEndRunTest, AHoldThatEndedWhileTheLotStillWaitsCounts) {
  ScratchFolder folder;
  const FixtureRunResult run = runWithHold(folder, "10", "200");
  ASSERT_EQ(run.code, 0) << run.output;
  const CsvRow lot = lotRowIn(folder, "L2");
  ASSERT_FALSE(lot.empty());
  EXPECT_EQ(lot.at("TotalHoldTime"), "10.00");
  for (const CsvRow& row : csvRows(folder.Read("stat_lotevent.csv"))) {
    if (row.at("LotID") == "L2" && row.at("Step") == "20") {
      EXPECT_EQ(row.at("TotalHoldTime"), "10.00");
    }
  }
}

}  // namespace hold_open_at_end_run_test
