// A whole run of tests/fixtures/wip_rework_run: five lots of product P
// (route R: S10, S20, S30) stand in rework route RW (W1, W2) when the run
// starts, each in another state or with another return step:
//   RA  waiting at W1, returns to S20
//   RB  waiting at W2, no return step
//   RC  in process at W1 on E3c, returns to S30
//   RD  held at W1 for 60 minutes, returns to S30
//   RE  waiting at W2, return step S99, which route R does not have
// Judged by stat_lot.csv, stat_lotevent.csv and wip.warning.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../stats/ScratchFolder.h"
#include "FixtureRun.h"
#include "KernelTestSupport.h"

namespace wip_rework_run_test {

namespace {

class WipReworkRunTest : public testing::Test {
 protected:
  void SetUp() override {
    const FixtureRunResult run = runFixtureModel("wip_rework_run", folder_);
    code_ = run.code;
    output_ = run.output;
  }

  ScratchFolder folder_;
  int code_ = -1;
  std::string output_;
};

TEST_F(WipReworkRunTest, EveryLotRunsItsReworkAndCountsItWhateverItsState) {
  ASSERT_EQ(code_, 0) << output_;
  struct Case {
    const char* lot;
    std::vector<std::string> steps;
  };
  // The rework's start and its way back count one each, for a held lot as
  // for a waiting or processing one.
  const Case cases[] = {
      {"RA", {"W1:25", "W2:25", "S20:25", "S30:25"}},
      {"RB", {"W2:25", "S10:25", "S20:25", "S30:25"}},
      {"RC", {"W1:25", "W2:25", "S30:25"}},
      {"RD", {"W1:25", "W2:25", "S30:25"}},
      // A return step the route lacks: back to the route's first step.
      {"RE", {"W2:25", "S10:25", "S20:25", "S30:25"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.lot);
    EXPECT_EQ(stepsRunIn(folder_, c.lot), c.steps);
    const CsvRow lot = lotRowIn(folder_, c.lot);
    EXPECT_FALSE(lot.at("CompleteTime").empty());
    EXPECT_EQ(lot.at("ReworkCount"), "2");
  }
}

TEST_F(WipReworkRunTest, ReturnStepTheRouteLacksIsTheOnlyWarning) {
  ASSERT_EQ(code_, 0) << output_;
  ASSERT_TRUE(folder_.Exists("wip.warning"));
  // The file as the configuration names it.
  EXPECT_EQ(folder_.Read("wip.warning"),
            "\nwip.csv line 6 column REWORK_RETURN_STEP : value S99 names no step of route R, "
            "the lot returns to the route's first step after its rework\n");
}

}  // namespace

}  // namespace wip_rework_run_test
