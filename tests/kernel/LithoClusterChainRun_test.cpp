// Whole runs of small litho-cluster models (COAT, EXPOSE, DEVELOP chained as
// steps 20, 30 and 40; step 50 on DEVELOP outside the chain) for what a
// chain does as a lot ends a step, gives back a reticle or wakes its
// members, judged by stat_lotevent.csv, stat_lot.csv and the console.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "FixtureRun.h"
#include "KernelTestSupport.h"

namespace litho_cluster_chain_run_test {

namespace {

// The lot's stat_lotevent.csv row of the step; a test failure when none.
CsvRow StepRowIn(const ScratchFolder& folder, const std::string& lot, const std::string& step) {
  for (const CsvRow& row : csvRows(folder.Read("stat_lotevent.csv"))) {
    if (row.at("LotID") == lot && row.at("Step") == step) return row;
  }
  ADD_FAILURE() << "no step " << step << " for " << lot;
  return {};
}

// The product's stat_product.csv row of the whole run (the last period).
CsvRow ProductRowIn(const ScratchFolder& folder, const std::string& product) {
  CsvRow last;
  for (const CsvRow& row : csvRows(folder.Read("stat_product.csv"))) {
    if (row.at("ProductName") == product) last = row;
  }
  if (last.empty()) ADD_FAILURE() << "no row for " << product;
  return last;
}

// litho_cluster_step_end: four lots of 25 wafers, one product and route
// each.
//   SAMPLED: step 20 samples 5 wafers.
//   SCRAPPED: steps 30 and 40 scrap 3 wafers each.
//   BOTH: step 20 samples 5 wafers, step 30 scraps 2 of them.
//   BANKED: due on the 20th; a bank before step 50 holds a lot more than a
//   day ahead of its due date until 18 days before it (the 2nd).
// The quantity comes back and the scrap is drawn as on unit tools: the
// chain runs its places with the sampled quantity only.
TEST(LithoClusterChainRunTest, LotsEndChainStepsWithScrapRestoredQuantityAndBank) {
  ScratchFolder folder;
  const FixtureRunResult run = runFixtureModel("litho_cluster_step_end", folder);
  ASSERT_EQ(run.code, 0) << run.output;

  struct Case {
    const char* lot;
    const char* product;
    std::vector<std::string> steps;  // step:wafers in process
    const char* wafers_left;
    const char* scrapped;
    const char* wafers_processed;  // over all steps
  };
  const Case cases[] = {
      {"SAMPLED", "P1", {"10:25", "20:5", "30:5", "40:5", "50:25"}, "25", "0", "65"},
      {"SCRAPPED", "P2", {"10:25", "20:25", "30:25", "40:22", "50:19"}, "19", "6", "116"},
      {"BOTH", "P3", {"10:25", "20:5", "30:5", "40:3", "50:23"}, "23", "2", "61"},
      {"BANKED", "P4", {"10:25", "20:25", "30:25", "40:25", "50:25"}, "25", "0", "125"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.lot);
    EXPECT_EQ(stepsRunIn(folder, c.lot), c.steps);
    const CsvRow lot = lotRowIn(folder, c.lot);
    EXPECT_FALSE(lot.at("CompleteTime").empty());
    EXPECT_EQ(lot.at("CurrWaferQty"), c.wafers_left);
    const CsvRow product = ProductRowIn(folder, c.product);
    EXPECT_EQ(product.at("ScrappedWafers"), c.scrapped);
    EXPECT_EQ(product.at("CompletedMainProcessWafersNonOpt"), c.wafers_processed);
  }

  // The banked lot reaches step 50 when its bank ends, the others at once.
  EXPECT_EQ(StepRowIn(folder, "BANKED", "50").at("ArrivalTime"), "02/01/2024 00:00:00");
  EXPECT_EQ(StepRowIn(folder, "SAMPLED", "50").at("ArrivalTime"),
            StepRowIn(folder, "SAMPLED", "40").at("CompleteUnloadTime"));
}

// litho_cluster_reticle_return: two clusters on their own groups, and one
// reticle (quantity 1) for the expose recipe of both routes. L1 takes it at
// 00:32 in LC1; L2, ready for LC2 at the same time, waits for it. Nothing
// but the reticle's return wakes LC2.
TEST(LithoClusterChainRunTest, AReticleGivenBackByAChainWakesTheLotsWaitingForIt) {
  ScratchFolder folder;
  const FixtureRunResult run = runFixtureModel("litho_cluster_reticle_return", folder);
  ASSERT_EQ(run.code, 0) << run.output;

  EXPECT_EQ(StepRowIn(folder, "L1", "30").at("CompletedProcessTime"), "01/01/2024 01:12:00");
  EXPECT_EQ(StepRowIn(folder, "L2", "20").at("StartProcessTime"), "01/01/2024 01:12:00");
  EXPECT_FALSE(lotRowIn(folder, "L2").at("CompleteTime").empty());
}

// litho_cluster_member_wake: A1 (an hour on COAT, outside the chain) and B1
// (on DEVELOP, outside the chain) arrive at 00:00 at tools without load or
// unload time. Each idle member is woken for its own lots in the same
// instant, so B1 does not wait for COAT's next event.
TEST(LithoClusterChainRunTest, EveryIdleMemberIsWokenForLotsOfOtherSteps) {
  ScratchFolder folder;
  const FixtureRunResult run = runFixtureModel("litho_cluster_member_wake", folder);
  ASSERT_EQ(run.code, 0) << run.output;

  EXPECT_EQ(StepRowIn(folder, "A1", "10").at("StartProcessTime"), "01/01/2024 00:00:00");
  EXPECT_EQ(StepRowIn(folder, "B1", "10").at("StartProcessTime"), "01/01/2024 00:00:00");
}

}  // namespace

}  // namespace litho_cluster_chain_run_test
