// A whole run of tests/fixtures/litho_cluster_run: route R1 runs step 10 on
// PRE, steps 20, 30 and 40 in litho cluster LC1 (COAT, EXPOSE, DEVELOP; 20
// minutes each, interval 20 minutes) and step 50 on DEVELOP outside the
// cluster, which only the chain's wake-up lets DEVELOP dispatch. Three lots
// of 25 wafers, judged by stat_lotevent.csv and stat_lot.csv.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "FixtureRun.h"
#include "KernelTestSupport.h"

namespace litho_cluster_run_test {

namespace {

using Row = CsvRow;

class LithoClusterRunTest : public testing::Test {
 protected:
  void SetUp() override { run_ = runFixtureModel("litho_cluster_run", folder_); }

  // The lot's stat_lotevent.csv rows by step.
  std::map<std::string, Row> StepRows(const std::string& lot) const {
    std::map<std::string, Row> rows;
    for (const Row& row : csvRows(folder_.Read("stat_lotevent.csv"))) {
      if (row.at("LotID") == lot) rows[row.at("Step")] = row;
    }
    return rows;
  }

  ScratchFolder folder_;
  FixtureRunResult run_;
};

TEST_F(LithoClusterRunTest, EachClusterStepStartsWhenThePreviousOneCompletes) {
  ASSERT_EQ(run_.code, 0) << run_.output;
  for (const char* lot : {"L1", "L2", "L3"}) {
    SCOPED_TRACE(lot);
    std::map<std::string, Row> steps = StepRows(lot);
    ASSERT_EQ(steps.size(), 5u);
    for (const char* step : {"20", "30", "40"}) {
      EXPECT_EQ(steps[step].at("Equipment"),
                std::string(step) == "20" ? "COAT" : std::string(step) == "30" ? "EXPOSE"
                                                                               : "DEVELOP");
    }
    // No queueing, no load or unload and no travel inside the chain.
    EXPECT_EQ(steps["30"].at("StartProcessTime"), steps["20"].at("CompletedProcessTime"));
    EXPECT_EQ(steps["40"].at("StartProcessTime"), steps["30"].at("CompletedProcessTime"));
    EXPECT_EQ(steps["30"].at("ArrivalTime"), steps["20"].at("CompleteUnloadTime"));
    EXPECT_EQ(steps["50"].at("Equipment"), "DEVELOP");
  }
}

TEST_F(LithoClusterRunTest, EveryLotFinishes) {
  ASSERT_EQ(run_.code, 0) << run_.output;
  std::vector<std::string> finished;
  for (const Row& row : csvRows(folder_.Read("stat_lot.csv"))) {
    if (!row.at("CompleteTime").empty()) finished.push_back(row.at("LotID"));
  }
  EXPECT_EQ(finished, (std::vector<std::string>{"L1", "L2", "L3"}));
}

}  // namespace

}  // namespace litho_cluster_run_test
