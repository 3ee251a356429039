// A whole run of tests/fixtures/late_wip_start_run: daily reports from
// 01/01/2024 00:00 (STATISTICS_RESET 1), and three start-of-run lots of
// product P whose FAB_START_DATE and ARRIVAL_TIME both lie in the run, at
// 02/01/2024 12:00. Route R: S10 on E1 (recipe RC1, group G1), S20 on E2
// (RC2, G2), one hour each, both in work centre WC with statistic value V;
// time window TW runs from S10 to S20.
//   LW  waiting at S10:           S10 12-13, S20 14-15, leaves at 15:00
//   LP  in process at S20 on E2:  leaves at 13:00
//   LH  held at S20 for an hour:  S20 13-14, leaves at 14:00
// Judged by the period files and stat_rolling_fab.csv.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../stats/ScratchFolder.h"
#include "FixtureRun.h"
#include "KernelTestSupport.h"

namespace late_wip_start_run_test {

namespace {

TEST(LateWipStartRunTest, LotsCountAsWipOnlyFromTheirStartInEveryCollector) {
  ScratchFolder folder;
  const FixtureRunResult run = runFixtureModel("late_wip_start_run", folder);
  ASSERT_EQ(run.code, 0) << run.output;
  struct Case {
    const char* file;
    const char* name_column;
    const char* name;
    const char* period;
    const char* lots;    // AvgWIPLots
    const char* wafers;  // AvgWIPWafers
  };
  // Day 1 holds no lot. Day 2: the fab holds LP 1 h, LH 2 h and LW 3 h,
  // 6 lot-hours of 24; RC2 and G2 hold LP 1 h, LH 2 h and LW 2 h; RC1 and G1
  // LW's hour at S10; TW holds LH until its start at S20 (1 h) and LW from
  // the end of S10 until its start at S20 (1 h).
  const Case cases[] = {
      {"stat_fab.csv", "Fab", "FAB", "0", "0.00", "0.00"},
      {"stat_fab.csv", "Fab", "FAB", "1", "0.25", "6.25"},
      {"stat_lottype.csv", "LotType", "Prod", "0", "0.00", "0.00"},
      {"stat_lottype.csv", "LotType", "Prod", "1", "0.25", "6.25"},
      {"stat_product.csv", "ProductName", "P", "0", "0.00", "0.00"},
      {"stat_product.csv", "ProductName", "P", "1", "0.25", "6.25"},
      {"stat_product_lottype.csv", "ProductName", "P", "0", "0.00", "0.00"},
      {"stat_product_lottype.csv", "ProductName", "P", "1", "0.25", "6.25"},
      {"stat_workcenter_0.csv", "VariableName", "WC", "0", "0.00", "0.00"},
      {"stat_workcenter_0.csv", "VariableName", "WC", "1", "0.25", "6.25"},
      {"stat_variable_1_0.csv", "VariableName", "V", "0", "0.00", "0.00"},
      {"stat_variable_1_0.csv", "VariableName", "V", "1", "0.25", "6.25"},
      {"stat_recipe.csv", "RecipeName", "RC2", "0", "0.00", "0.00"},
      {"stat_recipe.csv", "RecipeName", "RC1", "1", "0.04", "1.04"},
      {"stat_recipe.csv", "RecipeName", "RC2", "1", "0.21", "5.21"},
      {"stat_eqptgroup.csv", "EquipmentGroup", "G2", "0", "0.00", "0.00"},
      {"stat_eqptgroup.csv", "EquipmentGroup", "G1", "1", "0.04", "1.04"},
      {"stat_eqptgroup.csv", "EquipmentGroup", "G2", "1", "0.21", "5.21"},
      {"stat_timewindow.csv", "TimeWindow", "TW", "0", "0.00", "0.00"},
      {"stat_timewindow.csv", "TimeWindow", "TW", "1", "0.08", "2.08"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.file) + " " + c.name + " period " + c.period);
    const CsvRow row = periodRowIn(csvRows(folder.Read(c.file)), c.period, c.name_column, c.name);
    EXPECT_EQ(row.at("AvgWIPLots"), c.lots);
    EXPECT_EQ(row.at("AvgWIPWafers"), c.wafers);
  }
  // LH's hour on hold, 25 wafers, counts on day 2 only.
  for (const char* file :
       {"stat_fab.csv", "stat_lottype.csv", "stat_product.csv", "stat_product_lottype.csv"}) {
    SCOPED_TRACE(file);
    const std::vector<CsvRow> rows = csvRows(folder.Read(file));
    ASSERT_GE(rows.size(), 2u);
    EXPECT_EQ(rows[0].at("AvgWIPWafersHold"), "0.00");
    EXPECT_EQ(rows[1].at("AvgWIPWafersHold"), "1.04");
  }
  // LH waits in TW at the end of day 1 but has not entered it yet.
  const CsvRow window =
      periodRowIn(csvRows(folder.Read("stat_timewindow.csv")), "0", "TimeWindow", "TW");
  EXPECT_EQ(window.at("TotalCycleTimeWaiting"), "0.00");
}

// REPORT_START_TIME half a day before START_TIME: the report and hourly
// ticks keep the grid laid from it but start with the run, so no period and
// no rolling window ends before the run began.
TEST(LateWipStartRunTest, ReportStartBeforeTheRunTicksOnlyWithinIt) {
  ScratchFolder folder;
  const FixtureRunResult run = runFixtureModel(
      "late_wip_start_run", folder,
      {{"model_config.csv",
        "PARAMETER,VALUE\n"
        "START_TIME,01/01/2024 00:00:00\n"
        "END_TIME,04/01/2024 00:00:00\n"
        "REPORT_INTERVAL_HOUR,24\n"
        "RANDOM_SEED,7\n"
        "START_PRINT_TRACE,01/01/2024 00:00:00\n"
        "END_PRINT_TRACE,01/01/2024 00:00:00\n"
        "REPORT_START_TIME,31/12/2023 12:00:00\n"
        "STATISTICS_RESET,1\n"
        "DISPATCH_DLL,\"\"\n"}});
  ASSERT_EQ(run.code, 0) << run.output;

  const std::vector<CsvRow> rolling = csvRows(folder.Read("stat_rolling_fab.csv"));
  // One row an hour over the three days, the first at 01:00.
  ASSERT_EQ(rolling.size(), 72u);
  EXPECT_EQ(rolling.front().at("PeriodStartTime"), "01/01/2024 00:00:00");
  EXPECT_EQ(rolling.front().at("PeriodEndTime"), "01/01/2024 01:00:00");
  for (const CsvRow& row : rolling) {
    EXPECT_LT(timeKey(row.at("PeriodStartTime")), timeKey(row.at("PeriodEndTime")))
        << row.at("PeriodStartTime") << " " << row.at("PeriodEndTime");
  }

  std::vector<std::string> periods;
  for (const CsvRow& row : csvRows(folder.Read("stat_fab.csv"))) {
    periods.push_back(row.at("PeriodStartTime") + "-" + row.at("PeriodEndTime"));
  }
  EXPECT_EQ(periods, (std::vector<std::string>{"01/01/2024 00:00:00-01/01/2024 12:00:00",
                                               "01/01/2024 12:00:00-02/01/2024 12:00:00",
                                               "02/01/2024 12:00:00-03/01/2024 12:00:00",
                                               "03/01/2024 12:00:00-04/01/2024 00:00:00"}));
}

}  // namespace

}  // namespace late_wip_start_run_test
