// The target_lot_scrap table on a route whose first step is an alternative
// group: which entry gets the plan, the first quantity staying, group steps
// ending at their last member, and the file without SUB_STEP.
#include "input/TargetLotScrapReader.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ProcessFlowTestSupport.h"
#include "model/Product.h"
#include "model/StepFinder.h"
#include "model/WaferStart.h"
#include "model/WipLot.h"

namespace target_lot_scrap_reader_test {

namespace {

class TargetLotScrapReaderTest : public ProcessFlowTest {
 protected:
  void SetUp() override {
    ProcessFlowTest::SetUp();
    AddFlow("process_flow.csv",
            Header({"ROUTE", "STEP", "SUB_STEP", "ALTERNATIVE_NO", "EQPT_GROUP_NAME"}) +
                "\nR1,A,a1,1,G1\nR1,A,a2,2,G2\nR1,B,,,G1\nR1,C,,,G2\n");
    ASSERT_EQ(ReadFlow().code, -1);
    route_ = RouteNamed("R1");
    product_ = new Product("P", nullptr, nullptr, 0);
    Model().AddProduct(product_);
    step_b_ = FindStep(route_, "B", kNoSubStep);
    step_c_ = FindStep(route_, "C", kNoSubStep);
    wip_ = AddWip("BOTH");
    AddWip("W");
    scheduled_both_ = AddStart("BOTH");
    scheduled_ = AddStart("S");
  }
  WipLot* AddWip(const std::string& name) {
    auto* row = new WipLot(fab_, name, product_, 0, 0, 0, 25, step_b_, WipLotState::Waiting);
    Model().AddWipLot(row);
    return row;
  }
  WaferStart* AddStart(const std::string& name) {
    auto* entry = new WaferStart(fab_, name, "PROD", 0, 0, 25, 9999);
    Model().AddWaferStart(entry);
    return entry;
  }
  static RunResult ReadScrap() { return Run([] { TargetLotScrapReader::Read(Model()); }); }

  Route* route_ = nullptr;
  Product* product_ = nullptr;
  Step* step_b_ = nullptr;
  Step* step_c_ = nullptr;
  WipLot* wip_ = nullptr;
  WaferStart* scheduled_both_ = nullptr;
  WaferStart* scheduled_ = nullptr;
};

TEST_F(TargetLotScrapReaderTest, PlansGoToTheWipEntryElseTheScheduledStart) {
  AddTable(TABLE_TARGET_LOT_SCRAP, "t.csv",
           "FAB,LOT_ID,ROUTE,STEP,SUB_STEP,QTY\n"
           "FAB,BOTH,R1,C,,5\n"     // a WIP lot and a scheduled start: WIP only
           "FAB,BOTH,R1,B,,2\n"     // a second step, kept in row order
           "FAB,BOTH,R1,C,,9\n"     // the first quantity of (lot, step) stays
           "FAB,S,R1,C,,3\n"
           "FAB,S,R1,B,,-4\n"       // stored as it reads
           "FAB,RATE,R1,C,,1\n"     // neither table: dropped
           "FAB,W,R1,A,,6\n"        // group step without sub-step: last member
           "FAB,W,R1,A,a1,7\n"
           ",W,R1,C,,1\n"           // empty fab
           "NOFAB,W,R1,C,,1\n"
           "FAB,W,,C,,1\n"          // empty route or step
           "FAB,W,R1,,,1\n"
           "FAB,W,R9,C,,1\n"        // unknown route or step
           "FAB,W,R1,Z,,1\n");
  const RunResult result = ReadScrap();
  EXPECT_EQ(result.code, -1);
  EXPECT_EQ(result.output, "");

  EXPECT_EQ(wip_->GetTargetScrapSteps(), (std::vector<Step*>{step_c_, step_b_}));
  EXPECT_EQ(wip_->GetTargetScrap(step_c_), 5);
  EXPECT_EQ(wip_->GetTargetScrap(step_b_), 2);
  EXPECT_TRUE(scheduled_both_->GetTargetScrapSteps().empty());
  EXPECT_EQ(scheduled_->GetTargetScrapSteps(), (std::vector<Step*>{step_c_, step_b_}));
  EXPECT_EQ(scheduled_->GetTargetScrap(step_c_), 3);
  EXPECT_EQ(scheduled_->GetTargetScrap(step_b_), -4);

  WipLot* w = Model().FindWipLot("W");
  Step* a1 = FindStep(route_, "A", "a1");
  Step* a2 = FindStep(route_, "A", "a2");
  ASSERT_NE(a1, a2);
  EXPECT_EQ(w->GetTargetScrapSteps(), (std::vector<Step*>{a2, a1}));
  EXPECT_EQ(w->GetTargetScrap(a2), 6);
  EXPECT_EQ(w->GetTargetScrap(a1), 7);
}

TEST_F(TargetLotScrapReaderTest, AFileWithoutSubStepWarnsOnceAndKeepsItsRows) {
  AddTable(TABLE_TARGET_LOT_SCRAP, "t.csv",
           "FAB,LOT_ID,ROUTE,STEP,QTY\nFAB,W,R1,C,4\nFAB,W,R1,B,1\n");
  const RunResult result = ReadScrap();
  EXPECT_EQ(result.code, -1);
  EXPECT_EQ(result.output, "SUB_STEP not found : warning\n");
  WipLot* w = Model().FindWipLot("W");
  EXPECT_EQ(w->GetTargetScrapSteps(), (std::vector<Step*>{step_c_, step_b_}));
}

TEST_F(TargetLotScrapReaderTest, MissingMandatoryColumnStopsTheRun) {
  AddTable(TABLE_TARGET_LOT_SCRAP, "t.csv", "FAB,LOT_ID,ROUTE,STEP,SUB_STEP\n");
  const RunResult result = ReadScrap();
  EXPECT_EQ(result.code, 2);
  EXPECT_EQ(result.output, MissingColumnStop(Folder() + "/t.csv", "QTY"));
}

}  // namespace

}  // namespace target_lot_scrap_reader_test
