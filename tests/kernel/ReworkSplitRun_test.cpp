// A whole run of tests/fixtures/rework_split_run, whose process flow splits
// and reworks: product SPLIT (route 10, 20, 30, 40) splits 5 wafers off at
// step 10 with certainty and merges them back at step 30; product REWORK
// (route 10, 20, 30, 40) sends every lot from step 30 back to step 20 with
// certainty. One lot of 25 wafers of each, judged by stat_lot.csv and
// stat_lotevent.csv.
#include <gtest/gtest.h>

#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "../stats/ScratchFolder.h"
#include "FixtureRun.h"
#include "KernelTestSupport.h"

namespace rework_split_run_test {

namespace {

using Row = CsvRow;

class ReworkSplitRunTest : public testing::Test {
 protected:
  void SetUp() override {
    const FixtureRunResult run = runFixtureModel("rework_split_run", folder_);
    code_ = run.code;
    output_ = run.output;
  }

  Row LotRow(const std::string& lot) const { return lotRowIn(folder_, lot); }
  std::vector<std::string> StepsRun(const std::string& lot) const {
    return stepsRunIn(folder_, lot);
  }

  ScratchFolder folder_;
  int code_ = -1;
  std::string output_;
};

TEST_F(ReworkSplitRunTest, SplitPartRunsToTheMergeStepAndTheLotIsWholeAgainAfterIt) {
  ASSERT_EQ(code_, 0) << output_;
  // The 5 split-off wafers run ahead to the merge step; the 20 held aside
  // then run it too before the lot goes on whole.
  EXPECT_EQ(StepsRun("SPLIT_1"),
            (std::vector<std::string>{"10:5", "20:5", "30:5", "30:20", "40:25"}));
  const Row lot = LotRow("SPLIT_1");
  EXPECT_FALSE(lot.at("CompleteTime").empty());
  EXPECT_EQ(lot.at("SplitCount"), "1");
  EXPECT_EQ(lot.at("CurrWaferQty"), "25");
}

TEST_F(ReworkSplitRunTest, ReworkSendsTheLotBackOnceAndTheTriggerPassesTheSecondTime) {
  ASSERT_EQ(code_, 0) << output_;
  EXPECT_EQ(StepsRun("REWORK_1"),
            (std::vector<std::string>{"10:25", "20:25", "30:25", "20:25", "30:25", "40:25"}));
  const Row lot = LotRow("REWORK_1");
  EXPECT_FALSE(lot.at("CompleteTime").empty());
  EXPECT_EQ(lot.at("ReworkCount"), "2");
}

}  // namespace

}  // namespace rework_split_run_test
