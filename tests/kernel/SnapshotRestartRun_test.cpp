// A whole run of tests/fixtures/snapshot_restart_run: a run restarted at
// 02/01/2024 00:00 from a snapshot of route R (10 on A1, 20 on the batch tool
// B1 of two batches, 600 min, 30 on C1, 60 min). The snapshot has LA in
// process at 20 since 23:00 and LB since 21:00, each a batch of its own, in
// the writer's lot-id order; the wip table is empty unless a case fills it.
// Judged by stat_lot.csv, stat_lotevent.csv and the console.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "../stats/ScratchFolder.h"
#include "FixtureRun.h"
#include "KernelTestSupport.h"

namespace snapshot_restart_run_test {

namespace {

// When each lot finished step 20 on B1.
std::map<std::string, std::string> BatchEnds(const ScratchFolder& folder) {
  std::map<std::string, std::string> ends;
  for (const CsvRow& row : csvRows(folder.Read("stat_lotevent.csv"))) {
    if (row.at("Step") == "20") ends[row.at("LotID")] = row.at("CompletedProcessTime");
  }
  return ends;
}

// The lot ids of stat_lot.csv, one entry per row, sorted.
std::vector<std::string> LotIds(const ScratchFolder& folder) {
  std::vector<std::string> ids;
  for (const CsvRow& row : csvRows(folder.Read("stat_lot.csv"))) ids.push_back(row.at("LotID"));
  std::sort(ids.begin(), ids.end());
  return ids;
}

// The batch tool takes its lots in the order they started, not in the
// table's: LB's batch (started 21:00) ends at 07:00, LA's (23:00) at 09:00.
TEST(SnapshotRestartRunTest, BatchesInProcessResumeWhateverTheRowOrder) {
  ScratchFolder folder;
  const FixtureRunResult run = runFixtureModel("snapshot_restart_run", folder);
  ASSERT_EQ(run.code, 0) << run.output;
  EXPECT_EQ(BatchEnds(folder), (std::map<std::string, std::string>{
                                   {"LA", "02/01/2024 09:00:00"}, {"LB", "02/01/2024 07:00:00"}}));
  EXPECT_EQ(stepsRunIn(folder, "LA"), (std::vector<std::string>{"20:25", "30:25"}));
  EXPECT_EQ(stepsRunIn(folder, "LB"), (std::vector<std::string>{"20:25", "30:25"}));
}

// A restart that keeps the model's wip table: its row of LA is older than
// the snapshot's, which alone brings LA back; W1, only in the wip table,
// still comes.
TEST(SnapshotRestartRunTest, WipRowsOfSnapshotLotsMakeNoSecondLot) {
  ScratchFolder folder;
  const FixtureRunResult run = runFixtureModel(
      "snapshot_restart_run", folder,
      {{"wip.csv",
        "FAB,LOT_ID,PRODUCT,ARRIVAL_TIME,LOT_SIZE,LOT_TYPE,START_PROCESS_TIME,STEP,SUB_STEP,"
        "PRIORITY,SCHEDULE_TIME,EXPECTED_RELEASE_TIME,EQPT_ID,REWORK_ROUTE,REWORK_RETURN_STEP,"
        "FAB_START_DATE,FAB_DUE_DATE,HOLD,HOLD_DURATION,ORIG_PLAN_FAB_OUT_DATE,"
        "CURR_PLAN_FAB_OUT_DATE\n"
        "FAB,LA,P,01/01/2024 21:00:00,25,Production,,10,,9999,,,,,,01/01/2024 21:00:00,"
        "10/01/2024 00:00:00,,,,\n"
        "FAB,W1,P,01/01/2024 22:00:00,25,Production,,30,,9999,,,,,,01/01/2024 20:00:00,"
        "10/01/2024 00:00:00,,,,\n"}});
  ASSERT_EQ(run.code, 0) << run.output;
  EXPECT_EQ(LotIds(folder), (std::vector<std::string>{"LA", "LB", "W1"}));
  EXPECT_EQ(stepsRunIn(folder, "LA"), (std::vector<std::string>{"20:25", "30:25"}));
  EXPECT_EQ(stepsRunIn(folder, "W1"), (std::vector<std::string>{"30:25"}));
}

// LA and LB were being loaded onto B1 together at 23:55 when the snapshot
// was taken, with a load time drawn from an exponential of 20 min: they
// are one batch, loaded once, and finish step 20 together, 600 min after
// their one process start.
TEST(SnapshotRestartRunTest, ABatchBeingLoadedResumesAsOneBatch) {
  ScratchFolder folder;
  const FixtureRunResult run = runFixtureModel(
      "snapshot_restart_run", folder,
      {{"equipment_info.csv",
        "FAB,EQPT_ID,LOCATION,CAPACITY,EQPT_TYPE,MAX_WAIT_MAX_BATCH_IN_MINS,"
        "MAX_WAIT_MIN_BATCH_IN_MINS,MIN_BATCH_SIZE,MAX_BATCH_SIZE,CONCURRENT_WAFERS,MODE_TYPE,"
        "LOAD_TIME,LOAD_TIME_DIST,UNLOAD_TIME,UNLOAD_TIME_DIST,BATCH_WAIT_BY_EARLIEST_ARRIVAL,"
        "RESUME_PTIME,BATCH_SIZE_TYPE\n"
        "FAB,A1,Fab,1,1,,,1,1,25,1,0,0,0,0,,1,0\n"
        "FAB,B1,Fab,2,1,0,0,25,50,25,1,20,2,0,0,,1,1\n"
        "FAB,C1,Fab,1,1,,,1,1,25,1,0,0,0,0,,1,0\n"},
       {"snapshot_wip.csv",
        "FAB,LOT_ID,FAB_START_DATE,PRODUCT,ROUTE,STEP,SUB_STEP,ALTERNATIVE_NO,EVENT_TIME,EVENT,"
        "ENTER_STEP_TIME,EQPT_ID,FAB_DUE_DATE,LOT_SIZE,LOT_TYPE,PRIORITY\n"
        "FAB,LA,01/01/2024 21:00:00,P,R,20,,,01/01/2024 23:55:00,START_LOAD,"
        "01/01/2024 22:00:00,B1,10/01/2024 00:00:00,25,Production,9999\n"
        "FAB,LB,01/01/2024 20:00:00,P,R,20,,,01/01/2024 23:55:00,START_LOAD,"
        "01/01/2024 21:00:00,B1,10/01/2024 00:00:00,25,Production,9999\n"}});
  ASSERT_EQ(run.code, 0) << run.output;
  EXPECT_EQ(run.output.find("requeue wip"), std::string::npos) << run.output;
  const std::map<std::string, std::string> ends = BatchEnds(folder);
  ASSERT_EQ(ends.size(), 2u);
  EXPECT_EQ(ends.at("LA"), ends.at("LB"));
  // 23:55 + 600 min at the least.
  EXPECT_GE(ends.at("LA"), "02/01/2024 09:55:00");
  EXPECT_EQ(stepsRunIn(folder, "LA"), (std::vector<std::string>{"20:25", "30:25"}));
  EXPECT_EQ(stepsRunIn(folder, "LB"), (std::vector<std::string>{"20:25", "30:25"}));
}

// A kanban of one lot over step 20. LA waits at 20, inside it, and holds
// its slot until it finishes there at 10:00 (600 min from the run's start
// on B1); LB, waiting at 10 for a slot, starts only then.
TEST(SnapshotRestartRunTest, AWaitingLotKeepsItsKanbanSlot) {
  ScratchFolder folder;
  const FixtureRunResult run = runFixtureModel(
      "snapshot_restart_run", folder,
      {{"VORTELIX.cfg",
        "TABLE_NAME,FILE_PATH\nmodel_config,model_config.csv\n"
        "simulator_output,simulator_output.csv\nproduct,product.csv\n"
        "wafer_start_schedule,wafer_start_schedule.csv\n"
        "equipmentgroup_info,equipmentgroup_info.csv\nequipment_info,equipment_info.csv\n"
        "equipment_equipmentgroup_mapping,equipment_equipmentgroup_mapping.csv\n"
        "equipment_dispatch,equipment_dispatch.csv\nequipment_time,equipment_time.csv\n"
        "process_flow,process_flow.csv\nwip,wip.csv\nsnapshot_wip,snapshot_wip.csv\n"
        "snapshot_eq,snapshot_eq.csv\nkanban_info,kanban_info.csv\n"},
       {"kanban_info.csv",
        "FAB,KANBAN_NAME,ROUTE,START_STEP,START_SUB_STEP,END_STEP,END_SUB_STEP,MAX_LOT,"
        "WIP_THRESHOLD_LOWER_LOT,WIP_THRESHOLD_LOWER_KANBAN,WIP_THRESHOLD_UPPER_LOT,"
        "WIP_THRESHOLD_UPPER_KANBAN\n"
        "FAB,K,R,10,,20,,1,,,,\n"},
       {"snapshot_wip.csv",
        "FAB,LOT_ID,FAB_START_DATE,PRODUCT,ROUTE,STEP,SUB_STEP,ALTERNATIVE_NO,EVENT_TIME,EVENT,"
        "ENTER_STEP_TIME,EQPT_ID,FAB_DUE_DATE,LOT_SIZE,LOT_TYPE,PRIORITY\n"
        "FAB,LA,01/01/2024 21:00:00,P,R,20,,,01/01/2024 23:00:00,ARRIVAL,"
        "01/01/2024 23:00:00,,10/01/2024 00:00:00,25,Production,9999\n"
        "FAB,LB,01/01/2024 20:00:00,P,R,10,,,01/01/2024 23:00:00,ARRIVAL,"
        "01/01/2024 23:00:00,,10/01/2024 00:00:00,25,Production,9999\n"}});
  ASSERT_EQ(run.code, 0) << run.output;
  EXPECT_EQ(BatchEnds(folder), (std::map<std::string, std::string>{
                                   {"LA", "02/01/2024 10:00:00"}, {"LB", "02/01/2024 21:00:00"}}));
  EXPECT_EQ(processStartsAt(folder, "10"),
            (std::map<std::string, std::string>{{"LB", "02/01/2024 10:00:00"}}));
}

// Rows whose step route R lacks: each lot left out is named on the console
// with its file, line and step; the other lots run as before.
TEST(SnapshotRestartRunTest, ARowOnAStepTheRouteLacksIsNamed) {
  ScratchFolder folder;
  const FixtureRunResult run = runFixtureModel(
      "snapshot_restart_run", folder,
      {{"snapshot_wip.csv",
        "FAB,LOT_ID,FAB_START_DATE,PRODUCT,ROUTE,STEP,SUB_STEP,ALTERNATIVE_NO,EVENT_TIME,EVENT,"
        "ENTER_STEP_TIME,EQPT_ID,FAB_DUE_DATE,LOT_SIZE,LOT_TYPE,PRIORITY\n"
        "FAB,LA,01/01/2024 21:00:00,P,R,20,,,01/01/2024 23:00:00,START_PROCESS,"
        "01/01/2024 22:00:00,B1,10/01/2024 00:00:00,25,Production,9999\n"
        "FAB,LB,01/01/2024 20:00:00,P,R,20,,,01/01/2024 21:00:00,START_PROCESS,"
        "01/01/2024 21:00:00,B1,10/01/2024 00:00:00,25,Production,9999\n"
        "FAB,LC,01/01/2024 20:00:00,P,RW,RW10,,,01/01/2024 23:00:00,ARRIVAL,"
        "01/01/2024 23:00:00,,10/01/2024 00:00:00,25,Production,9999\n"
        "FAB,LD,01/01/2024 20:00:00,P,R,30,x,,01/01/2024 23:00:00,ARRIVAL,"
        "01/01/2024 23:00:00,,10/01/2024 00:00:00,25,Production,9999\n"}});
  ASSERT_EQ(run.code, 0) << run.output;
  for (const char* line :
       {"snapshot_wip.csv line 4 column STEP : value RW10 names no step of route R, lot LC is "
        "left out of the run\n",
        "snapshot_wip.csv line 5 column STEP : value 30 with SUB_STEP x names no step of route "
        "R, lot LD is left out of the run\n"}) {
    EXPECT_NE(run.output.find(line), std::string::npos) << line << run.output;
  }
  EXPECT_EQ(LotIds(folder), (std::vector<std::string>{"LA", "LB"}));
}

}  // namespace

}  // namespace snapshot_restart_run_test
