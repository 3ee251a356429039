// Whole runs of tests/fixtures/rejoin_queue_lot_stats_run: lot L1 runs step
// 10 (5 min load, 20 min process) and step 20 (5 min load, 60 min process)
// on the one tool T1, with a 30 min travel between them, no unload time and
// no holds. An unscheduled down of T1 at 01:30 (repaired at 02:00) sends L1
// back to its queue in the middle of step 20's processing, which arrived at
// 00:55 and loaded until 01:00. Whatever the lot spent at step 20 before
// that must stay in its stat_lot totals: the travel as travel, the finished
// load as load, the undone work and the wait for the repair as queue, so
// that the totals add up to the lot's cycle time.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "FixtureRun.h"

namespace rejoin_queue_lot_stats_run_test {

namespace {

// Minutes of a stat_lot cell.
double minutes(const CsvRow& row, const char* column) { return std::stod(row.at(column)); }

TEST(RejoinQueueLotStatsRunTest, InterruptedStepKeepsItsTimesInTheLotTotals) {
  struct Case {
    const char* name;
    const char* down_unschedule;  // null: the fixture's down at 01:30
    const char* model_config;     // null: the fixture's end at 06:00
    bool completed;
    double queue;  // minutes
    double load;
    double process;
    double cycle;
  };
  const char* const kDownDuringLoad =
      "EQPT_ID,CHAMBER,START_TIME,END_TIME,MTTF_IN_MINS,MTTR_IN_MINS,MTTF_DIST,MTTR_DIST,"
      "OP_GROUP,OP_DOWN_FRACTION,OP_DOWN_QTY,DOWN_TYPE,REMARK\n"
      "T1,,01/01/2024 00:00:00,01/01/2024 01:45:00,57,30,0,0,,,,UD,bd\n";
  const char* const kLongRepair =
      "EQPT_ID,CHAMBER,START_TIME,END_TIME,MTTF_IN_MINS,MTTR_IN_MINS,MTTF_DIST,MTTR_DIST,"
      "OP_GROUP,OP_DOWN_FRACTION,OP_DOWN_QTY,DOWN_TYPE,REMARK\n"
      "T1,,01/01/2024 00:00:00,01/01/2024 01:45:00,90,60,0,0,,,,UD,bd\n";
  const char* const kEndWhileDown =
      "PARAMETER,VALUE\n"
      "START_TIME,01/01/2024 00:00:00\n"
      "END_TIME,01/01/2024 02:15:00\n"
      "REPORT_INTERVAL_HOUR,1\n"
      "RANDOM_SEED,7\n"
      "START_PRINT_TRACE,01/01/2024 00:00:00\n"
      "END_PRINT_TRACE,01/01/2024 00:00:00\n"
      "REPORT_START_TIME,01/01/2024 00:00:00\n"
      "STATISTICS_RESET,0\n"
      "DISPATCH_DLL,\"\"\n";
  const Case cases[] = {
      // 30 min of processing undone and 30 min waiting for the repair; the
      // tool resumes the other half of the processing after a second load.
      {"down during processing", nullptr, nullptr, true, 60, 15, 50, 155},
      // The load cut short at 00:57 after 2 min counts as queue, as does the
      // wait until 01:27; the whole processing follows a second load.
      {"down during the load", kDownDuringLoad, nullptr, true, 32, 10, 80, 152},
      // Repaired only at 02:30, after the run's last event (the report
      // period end at 02:00): the lot's row is written while it waits again,
      // with the step's travel, load and queue so far.
      {"run ends while the lot waits again", kLongRepair, kEndWhileDown, false, 60, 10, 20, 120},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchFolder folder;
    const FixtureRunResult run =
        runFixtureModel("rejoin_queue_lot_stats_run", folder,
                        {{"down_unschedule.csv", c.down_unschedule},
                         {"model_config.csv", c.model_config}});
    ASSERT_EQ(run.code, 0) << run.output;
    const CsvRow lot = lotRowIn(folder, "L1");
    ASSERT_FALSE(lot.empty());
    EXPECT_EQ(lot.at("CompleteTime").empty(), !c.completed);
    EXPECT_DOUBLE_EQ(minutes(lot, "TotalTravelTime"), 30);
    EXPECT_DOUBLE_EQ(minutes(lot, "TotalQueueTime"), c.queue);
    EXPECT_DOUBLE_EQ(minutes(lot, "TotalLoad/UnloadTime"), c.load);
    EXPECT_DOUBLE_EQ(minutes(lot, "TotalProcTime"), c.process);
    EXPECT_DOUBLE_EQ(minutes(lot, "TotalHoldTime"), 0);
    EXPECT_DOUBLE_EQ(minutes(lot, "TotalCycleTime"), c.cycle);
    // The group counts the travel once, though the lot loaded twice.
    const std::vector<CsvRow> groups = csvRows(folder.Read("stat_eqptgroup.csv"));
    ASSERT_FALSE(groups.empty());
    EXPECT_DOUBLE_EQ(minutes(groups.back(), "TotalTravelTime"), 30);
    EXPECT_DOUBLE_EQ(minutes(lot, "TotalTravelTime") + minutes(lot, "TotalQueueTime") +
                         minutes(lot, "TotalLoad/UnloadTime") + minutes(lot, "TotalProcTime") +
                         minutes(lot, "TotalHoldTime"),
                     minutes(lot, "TotalCycleTime"));
  }
}

}  // namespace

}  // namespace rejoin_queue_lot_stats_run_test
