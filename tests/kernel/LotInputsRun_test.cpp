// A whole run of tests/fixtures/lot_inputs_run: product P (steps 10, 20, 30,
// 40) released at a rate (RATE: every 60 minutes, two lots each time, for
// the first day) and by schedule (SKIP_1, PLAIN_1), plus the WIP lot W_1.
// Lot attributes make SKIP_1 skip step 20 and run the RATE lots at step 30
// with 5 wafers; planned scrap takes 5 wafers of W_1 at step 30 and 3 of
// PLAIN_1 at step 20 (the plan for RATE, a rate entry, is dropped). Judged by
// stat_lot.csv and stat_lotevent.csv.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "../stats/ScratchFolder.h"
#include "FixtureRun.h"
#include "KernelTestSupport.h"

namespace lot_inputs_run_test {

namespace {

using Row = CsvRow;

class LotInputsRunTest : public testing::Test {
 protected:
  void SetUp() override {
    const FixtureRunResult run = runFixtureModel("lot_inputs_run", folder_);
    code_ = run.code;
    output_ = run.output;
  }

  std::vector<Row> LotRows() const { return csvRows(folder_.Read("stat_lot.csv")); }
  Row LotRow(const std::string& lot) const { return lotRowIn(folder_, lot); }
  std::vector<std::string> StepsRun(const std::string& lot) const {
    return stepsRunIn(folder_, lot);
  }

  ScratchFolder folder_;
  int code_ = -1;
  std::string output_;
};

TEST_F(LotInputsRunTest, RateEntryReleasesItsRepeatsAtEveryInstantOfItsSpan) {
  ASSERT_EQ(code_, 0) << output_;
  std::set<std::string> names;
  std::set<std::string> instants;
  for (const Row& row : LotRows()) {
    const std::string& name = row.at("LotID");
    if (name.rfind("RATE;", 0) != 0) continue;
    names.insert(name);
    instants.insert(row.at("FabStartTime"));
  }
  EXPECT_EQ(names.size(), 48u);
  EXPECT_EQ(instants.size(), 24u);
}

TEST_F(LotInputsRunTest, LotAttributesGiveTheirLotsTheirOwnSampling) {
  ASSERT_EQ(code_, 0) << output_;
  // SKIP_1's attribute samples step 20 out; PLAIN_1, of the same product,
  // runs it (3 wafers scrapped there as planned).
  EXPECT_EQ(StepsRun("SKIP_1"), (std::vector<std::string>{"10:25", "30:25", "40:25"}));
  EXPECT_EQ(StepsRun("PLAIN_1"), (std::vector<std::string>{"10:25", "20:25", "30:22", "40:22"}));
  // A rate lot answers under its entry's name for both rate and size.
  for (const Row& row : LotRows()) {
    const std::string& name = row.at("LotID");
    if (name.rfind("RATE;", 0) != 0 || row.at("CompleteTime").empty()) continue;
    EXPECT_EQ(StepsRun(name), (std::vector<std::string>{"10:25", "20:25", "30:5", "40:25"}))
        << name;
  }
}

TEST_F(LotInputsRunTest, PlannedScrapLeavesTheLotShort) {
  ASSERT_EQ(code_, 0) << output_;
  const Row wip = LotRow("W_1");
  EXPECT_EQ(wip.at("StartWaferQty"), "25");
  EXPECT_EQ(wip.at("CurrWaferQty"), "20");
  const Row plain = LotRow("PLAIN_1");
  EXPECT_EQ(plain.at("CurrWaferQty"), "22");
  for (const Row& row : LotRows()) {
    if (row.at("LotID").rfind("RATE;", 0) == 0) {
      EXPECT_EQ(row.at("CurrWaferQty"), "25") << row.at("LotID");
    }
  }
}

}  // namespace

}  // namespace lot_inputs_run_test
