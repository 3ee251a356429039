// A whole run of tests/fixtures/temporary_split_run, hourly reports: lot L1
// of 25 wafers splits at step 20 (recipe RB, work centre WB), keeping 5.
// Those 5 run steps 30 and 40 (RD, work centre WD); from 02:35 the 20 held
// aside run step 40 as the lot, merge with the rest and leave the fab at
// 02:45. The held-aside wafers must leave RB and WB when they are sent to
// step 40 and be counted at RD and WD, with the statistics reset at every
// report and without.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../kernel/FixtureRun.h"
#include "ScratchFolder.h"

namespace temporary_split_run_test {

namespace {

// The row of the period whose name column holds name; an empty row and a
// test failure when there is none.
CsvRow RowOf(const std::vector<CsvRow>& rows, const std::string& period,
             const std::string& nameColumn, const std::string& name) {
  for (const CsvRow& row : rows) {
    if (row.at("PeriodNumber") == period && row.at(nameColumn) == name) return row;
  }
  ADD_FAILURE() << "no row of " << name << " in period " << period;
  return {};
}

// "start lots/wafers end lots/wafers avg lots/wafers" of a recipe or work
// centre row.
std::string WipOf(const CsvRow& row) {
  if (row.empty()) return "";
  return "start " + row.at("StartWIPLots") + "/" + row.at("StartWIPWafers") + " end " +
         row.at("EndWIPLots") + "/" + row.at("EndWIPWafers") + " avg " + row.at("AvgWIPLots") +
         "/" + row.at("AvgWIPWafers");
}

std::string CompletedOf(const CsvRow& row) {
  if (row.empty()) return "";
  return row.at("CompletedLots") + "/" + row.at("CompletedWafers");
}

TEST(TemporarySplitRunTest, HeldAsideWafersLeaveTheSplitStepAndArriveAtTheMergeStep) {
  struct Case {
    const char* name;
    const char* modelConfig;  // null: the fixture's, with the reset on
    // Period 3, the first report after the lot left: RB and WB.
    std::string splitStepWip;
  };
  const std::vector<Case> cases = {
      {"reset at every report", nullptr, "start 0/0 end 0/0 avg 0.00/0.00"},
      // The period runs from the start: the averages keep the whole run.
      {"no reset",
       "PARAMETER,VALUE\n"
       "START_PRINT_TRACE,01/01/2024 00:00:00\n"
       "END_PRINT_TRACE,01/01/2024 00:00:00\n"
       "DISPATCH_DLL,\"\"\n"
       "START_TIME,01/01/2024 00:00:00\n"
       "END_TIME,01/01/2024 04:00:00\n"
       "REPORT_INTERVAL_HOUR,1\n"
       "RANDOM_SEED,7\n"
       "REPORT_START_TIME,01/01/2024 00:00:00\n"
       "STATISTICS_RESET,0\n",
       ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchFolder folder;
    const FixtureRunResult run =
        runFixtureModel("temporary_split_run", folder, {{"model_config.csv", c.modelConfig}});
    ASSERT_EQ(run.code, 0) << run.output;
    // No figure went below zero on the way.
    EXPECT_EQ(run.output.find("Trace Management"), std::string::npos) << run.output;
    const std::vector<CsvRow> recipes = csvRows(folder.Read("stat_recipe.csv"));
    const std::vector<CsvRow> centres = csvRows(folder.Read("stat_workcenter_0.csv"));

    const CsvRow rb = RowOf(recipes, "3", "RecipeName", "RB");
    const CsvRow wb = RowOf(centres, "3", "VariableName", "WB");
    if (!c.splitStepWip.empty()) {
      EXPECT_EQ(WipOf(rb), c.splitStepWip);
      EXPECT_EQ(WipOf(wb), c.splitStepWip);
    }
    for (const CsvRow* row : {&rb, &wb}) {
      if (row->empty()) continue;
      EXPECT_EQ(row->at("EndWIPLots") + "/" + row->at("EndWIPWafers"), "0/0");
    }

    // Both parts ran step 40 in period 2: the 5 from 02:25, the 20 from
    // 02:35, each arriving there.
    const std::string mergePeriod = c.modelConfig == nullptr ? "2" : "3";
    const CsvRow rd = RowOf(recipes, mergePeriod, "RecipeName", "RD");
    const CsvRow wd = RowOf(centres, mergePeriod, "VariableName", "WD");
    EXPECT_EQ(CompletedOf(wd), "2/25");
    EXPECT_EQ(CompletedOf(rd), "2/25");
    for (const CsvRow* row : {&rd, &wd}) {
      if (row->empty()) continue;
      EXPECT_EQ(row->at("ArrivalLots") + "/" + row->at("ArrivalWafers"), "2/25");
      EXPECT_EQ(row->at("EndWIPLots") + "/" + row->at("EndWIPWafers"), "0/0");
    }
  }
}

}  // namespace

}  // namespace temporary_split_run_test
