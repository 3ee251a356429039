// Process times far beyond the run: a start-of-run lot on a cluster tool
// stays in process instead of ending at the run's start (the time in
// seconds overflowed its integer), and a schedule-driven run watches only
// the hourly ticks that fall inside the run instead of one per hour of a
// process of millions of hours (the run never ended).
#include <gtest/gtest.h>

#include <string>

#include "FixtureRun.h"
#include "KernelTestSupport.h"

namespace huge_process_time_run_test {

namespace {

TEST(HugeProcessTimeRunTest, AStartOfRunClusterLotStaysInProcess) {
  ScratchFolder folder;
  const FixtureRunResult run = runFixtureModel(
      "cluster_tools_run", folder,
      {{"equipment_time.csv",
        "FAB,EQPT_ID,EQPT_GROUP_NAME,RECIPE,PRODUCT,FULL_RAW_PROCESS_TIME_IN_MINS,"
        "FULL_INTERVAL_IN_MINS,FULL_RAW_PROCESS_TIME_DIST,FULL_INTERVAL_DIST\n"
        "FAB,,G_PRE,RCP_PRE,*,30,30,0,0\n"
        "FAB,,G_CT,RCP_CT,*,1e300,1e300,0,0\n"
        "FAB,,G_CT,RCP_CT2,*,1e300,1e300,0,0\n"
        "FAB,,G_BCT,RCP_BCT,*,90,90,0,0\n"}});
  ASSERT_EQ(run.code, 0) << run.output;
  const CsvRow lot = lotRowIn(folder, "W_CT");
  EXPECT_EQ(lot.at("CompleteTime"), "");
  EXPECT_EQ(lot.at("CurStep"), "40");
}

TEST(HugeProcessTimeRunTest, AScheduleDrivenRunWithAProcessOfYearsEnds) {
  ScratchFolder folder;
  const FixtureRunResult run = runFixtureModel(
      "schedule_batch_interrupted_run", folder,
      {{"equipment_time.csv",
        "FAB,EQPT_ID,EQPT_GROUP_NAME,RECIPE,PRODUCT,FULL_RAW_PROCESS_TIME_IN_MINS,"
        "FULL_INTERVAL_IN_MINS,FULL_RAW_PROCESS_TIME_DIST,FULL_INTERVAL_DIST\n"
        "FAB,,B,RB,*,1e9,1e9,0,0\nFAB,,Z,RZ,*,1e9,1e9,0,0\nFAB,,Y,RY,*,1e9,1e9,0,0\n"}});
  ASSERT_EQ(run.code, 0) << run.output;
  // Some lot started and is still in process at the end.
  bool started = false;
  for (const CsvRow& row : csvRows(folder.Read("stat_lotevent.csv"))) {
    if (!row.at("StartProcessTime").empty() && row.at("CompletedProcessTime").empty()) {
      started = true;
    }
  }
  EXPECT_TRUE(started);
}

}  // namespace

}  // namespace huge_process_time_run_test
