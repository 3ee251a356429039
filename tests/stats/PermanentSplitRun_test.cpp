// A whole run of tests/fixtures/permanent_split_stats_run, hourly reports
// with the reset: lot L1 of 25 wafers arrives at step 10 (recipe RA, work
// centre WA, group G1 with one tool) at 00:40, where 5 of its wafers split
// off for good as L1_0. L1 runs its 20 until 01:30; L1_0 waits for the tool
// and runs from 01:30 to 02:20. L9 (5 wafers) arrives at 04:10 and runs
// until 05:00. The split-off wafers are 25 of a lot until the split and a
// lot of their own after it: never counted twice, never left behind.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../kernel/FixtureRun.h"
#include "ScratchFolder.h"

namespace permanent_split_run_test {

namespace {

// "arrived a, started s, completed c, end WIP lots/wafers, avg WIP wafers".
std::string FlowOf(const CsvRow& row) {
  if (row.empty()) return "";
  auto cell = [&row](const char* column) {
    const auto found = row.find(column);
    return found != row.end() ? found->second : std::string("-");
  };
  return "arrived " + cell("ArrivalWafers") + ", started " + cell("StartedWafers") +
         ", completed " + cell("CompletedWafers") + ", end " + cell("EndWIPLots") + "/" +
         cell("EndWIPWafers") + ", avg " + cell("AvgWIPWafers");
}

TEST(PermanentSplitRunTest, SplitOffWafersLeaveTheParentAtTheGroupRecipeAndWorkCentre) {
  ScratchFolder folder;
  const FixtureRunResult run = runFixtureModel("permanent_split_stats_run", folder);
  ASSERT_EQ(run.code, 0) << run.output;
  EXPECT_EQ(run.output.find("Trace Management"), std::string::npos) << run.output;
  const std::vector<CsvRow> centres = csvRows(folder.Read("stat_workcenter_0.csv"));
  const std::vector<CsvRow> groups = csvRows(folder.Read("stat_eqptgroup.csv"));
  const std::vector<CsvRow> recipes = csvRows(folder.Read("stat_recipe.csv"));

  // Period 0: 25 wafers from 00:40 (20 in L1, 5 in L1_0), L1's 20 started.
  // Period 1: L1 completes its 20, L1_0 starts its 5. Period 2: L1_0
  // completes; nothing is left. Period 4: L9 alone.
  struct Case {
    const char* period;
    std::string flow;
  };
  const std::vector<Case> centreAndGroup = {
      {"0", "arrived 25, started 20, completed 0, end 2/25, avg 8.33"},
      {"1", "arrived 0, started 5, completed 20, end 1/5, avg 15.01"},
      {"2", "arrived 0, started 0, completed 5, end 0/0, avg 1.67"},
      {"3", "arrived 0, started 0, completed 0, end 0/0, avg 0.00"},
      {"4", "arrived 5, started 5, completed 0, end 1/5, avg 4.17"},
  };
  for (const Case& c : centreAndGroup) {
    SCOPED_TRACE(std::string("period ") + c.period);
    EXPECT_EQ(FlowOf(periodRowIn(centres, c.period, "VariableName", "WA")), c.flow);
    EXPECT_EQ(FlowOf(periodRowIn(groups, c.period, "EquipmentGroup", "G1")), c.flow);
  }
  // The recipe file has no start columns.
  const std::vector<Case> recipe = {
      {"0", "arrived 25, started -, completed 0, end 2/25, avg 8.33"},
      {"1", "arrived 0, started -, completed 20, end 1/5, avg 15.01"},
      {"2", "arrived 0, started -, completed 5, end 0/0, avg 1.67"},
      {"3", "arrived 0, started -, completed 0, end 0/0, avg 0.00"},
      {"4", "arrived 5, started -, completed 0, end 1/5, avg 4.17"},
  };
  for (const Case& c : recipe) {
    SCOPED_TRACE(std::string("period ") + c.period);
    EXPECT_EQ(FlowOf(periodRowIn(recipes, c.period, "RecipeName", "RA")), c.flow);
  }
}

}  // namespace

}  // namespace permanent_split_run_test
