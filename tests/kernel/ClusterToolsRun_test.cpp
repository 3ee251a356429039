// A whole run of tests/fixtures/cluster_tools_run: route R1 runs step 10 on
// the unit tool PRE, steps 20 and 40 on the cluster tool CT1 (three
// chambers, two or three operating modes per recipe) and step 30 on the
// batch cluster tool BCT1 (two chambers, batches of up to three lots).
// Eighteen lots start over the first half of the six-day run; two more are
// in process when it starts, W_CT on CT1 (its last step) and W_BCT on BCT1.
// Chamber CT1_C has a scheduled down on the first morning and CT1_A a
// failure rule (a day up, an hour down).
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "FixtureRun.h"
#include "KernelTestSupport.h"

namespace cluster_tools_run_test {

namespace {

TEST(ClusterToolsRunTest, EveryLotPassesBothToolsAndFinishes) {
  ScratchFolder folder;
  const FixtureRunResult run = runFixtureModel("cluster_tools_run", folder);
  ASSERT_EQ(run.code, 0) << run.output;

  // The step completions of each lot, by step.
  std::map<std::string, std::map<std::string, std::string>> equipment_of;  // lot -> step -> eqpt
  std::set<std::string> batch_step_starts;
  for (const CsvRow& row : csvRows(folder.Read("stat_lotevent.csv"))) {
    equipment_of[row.at("LotID")][row.at("Step")] = row.at("Equipment");
    if (row.at("Step") == "30") batch_step_starts.insert(row.at("StartProcessTime"));
  }
  ASSERT_EQ(equipment_of.size(), 20u);
  for (const auto& [lot, steps] : equipment_of) {
    SCOPED_TRACE(lot);
    if (lot == "W_CT") {
      EXPECT_EQ(steps, (std::map<std::string, std::string>{{"40", "CT1"}}));
    } else if (lot == "W_BCT") {
      EXPECT_EQ(steps, (std::map<std::string, std::string>{{"30", "BCT1"}, {"40", "CT1"}}));
    } else {
      EXPECT_EQ(steps, (std::map<std::string, std::string>{
                           {"10", "PRE"}, {"20", "CT1"}, {"30", "BCT1"}, {"40", "CT1"}}));
    }
  }
  // The batch cluster tool ran some lots together.
  EXPECT_LT(batch_step_starts.size(), 18u);

  std::set<std::string> finished;
  for (const CsvRow& row : csvRows(folder.Read("stat_lot.csv"))) {
    if (!row.at("CompleteTime").empty()) finished.insert(row.at("LotID"));
  }
  EXPECT_EQ(finished.size(), 20u);

  // The start-of-run lot counts on CT1, which saw both kinds of down.
  bool saw_ct1 = false;
  for (const CsvRow& row : csvRows(folder.Read("stat_eqpt.csv"))) {
    if (row.at("Equipment") != "CT1") continue;
    saw_ct1 = true;
    EXPECT_EQ(row.at("StartWIPLots"), "1");
    if (row.at("PeriodNumber") == "5") {
      EXPECT_GT(std::stod(row.at("TotalSDTime")), 0.0);
      EXPECT_GT(std::stod(row.at("TotalUDTime")), 0.0);
      // CT1_A fails about once a day for an hour: its repairs start while
      // the tool is idle too, so the down time stays far below a day.
      EXPECT_LT(std::stod(row.at("TotalUDTime")), 600.0);
    }
  }
  EXPECT_TRUE(saw_ct1);
}

TEST(ClusterToolsRunTest, TwoRunsWithOneSeedWriteTheSameFiles) {
  ScratchFolder first;
  ScratchFolder second;
  ASSERT_EQ(runFixtureModel("cluster_tools_run", first).code, 0);
  ASSERT_EQ(runFixtureModel("cluster_tools_run", second).code, 0);
  int compared = 0;
  for (const auto& entry : std::filesystem::directory_iterator(first.Path())) {
    const std::string name = entry.path().filename().string();
    if (name.rfind("stat_", 0) != 0) continue;
    SCOPED_TRACE(name);
    EXPECT_EQ(first.Read(name), second.Read(name));
    ++compared;
  }
  EXPECT_GT(compared, 0);
}

}  // namespace

}  // namespace cluster_tools_run_test
