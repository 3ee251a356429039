// Where a lot goes when it leaves an equipment: scrap, the next step through
// rework, branches and splits, the travel to the next group, the route's end,
// and data that would make a move decide forever.
#include <memory>
#include <string>
#include <vector>

#include "MachineTestSupport.h"
#include "control/MachineSet.h"
#include "kernel/RunStop.h"
#include "model/AlternativeOption.h"
#include "model/BankStepCondition.h"
#include "model/BranchOption.h"
#include "model/Distribution.h"
#include "model/Location.h"
#include "model/Product.h"
#include "model/ProductGroup.h"
#include "model/RandomVariable.h"
#include "model/SplitRule.h"

namespace machine_onward_move_test {

namespace {

// Calls a machine's scrap, split, bank and move methods directly and checks where the lot ends up.
// Tests lay out routes, steps, rules and travel times, call Build(), and then let BuiltMachine()
// act on lots from NewLot. Results are read from the lot itself, from the statistics records that
// RecordsOf filters by type, and from the scheduled events. Records pile up during a test, so
// their counts are cumulative unless the TraceManager is reset, while TakeEvents removes the
// events it returns.
class OnwardMoveTest : public MachineTest {
 protected:
  // A variable that always draws `value` and whose rate is `rate`.
  static RandomVariable* Constant(double value, double rate) {
    return Model().MakeDistribution("0", value, rate);
  }
  // Keeps the order of Records(), so back() is the latest record of that type.
  static std::vector<const StatRecord*> RecordsOf(StatEventType type) {
    std::vector<const StatRecord*> found;
    for (const StatRecord* record : Records()) {
      if (record->type_ == type) found.push_back(record);
    }
    return found;
  }
  Route* AddRoute(const std::string& name) {
    auto* route = new Route(name, fab_);
    Model().AddRoute(route);
    Model().AppendToList(route);
    return route;
  }
  // With `append` false the model knows the step but the route's own sequence does not contain it.
  // The branch and alternative tests use this for targets that should be reached through an
  // option's first step only.
  Step* AddStepTo(Route* route, const std::string& name, bool append = true) {
    auto* step = new Step(name, route);
    step->SetStepType(Step::kInRoute);
    step->SetEquipmentGroup(group_);
    step->SetStage(Model().FindOrAddStage("STAGE_A"));
    Model().AddStep(step);
    if (append) route->AddStep(step);
    return step;
  }
  // The one arrival the move scheduled.
  static SimEvent* OnlyArrival() {
    // Uses EXPECT because ASSERT cannot be used in a function that returns a value. Callers
    // therefore check for null before they read the event.
    std::vector<SimEvent*> arrivals = TakeEvents(LOT_TO_MACHSET_EVENT);
    EXPECT_EQ(arrivals.size(), 1u);
    return arrivals.empty() ? nullptr : arrivals.front();
  }
};

TEST_F(OnwardMoveTest, ScrapDrawScrapsTheStepSizeWithoutRateAndOnSuccessOfTheRate) {
  struct Case {
    const char* name;
    bool with_rate;
    double draw;  // what the rate variable draws (rate 1)
    int size;
    int left;  // wafers after the draw; -1: no scrap record at all
  };
  // The "neither" case still writes a scrap record, of 25 - 25 = 0 wafers, whereas a rate that
  // fails writes none.
  const Case cases[] = {
      {"size without rate", false, 0, 3, 22},
      {"neither", false, 0, 0, 25},
      {"rate holds", true, 1.0, 2, 23},
      {"rate fails", true, 0.0, 2, -1},
  };
  Build();
  Machine& machine = BuiltMachine();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    step1_->SetScrap(c.with_rate ? Constant(c.draw, 1.0) : nullptr, c.size);
    // Records of earlier cases are still there, so each case is judged by the increase over this
    // count.
    const size_t before = RecordsOf(StatEventType::LOT_SCRAP_EVENT).size();
    Lot* lot = NewLot("L", step1_);
    machine.DrawStepScrap(lot);
    const auto scraps = RecordsOf(StatEventType::LOT_SCRAP_EVENT);
    if (c.left < 0) {
      EXPECT_EQ(scraps.size(), before);
      EXPECT_EQ(lot->GetQuantity(), 25);
      continue;
    }
    ASSERT_EQ(scraps.size(), before + 1);
    EXPECT_EQ(scraps.back()->wafer_qty_, 25 - c.left);
    EXPECT_EQ(lot->GetQuantity(), c.left);
    EXPECT_EQ(lot->GetWaferCount(), c.left);
  }
  // The product's counter sums over the lots: 3 + 0 + 2 from the draws that scrap, and nothing
  // from the rate that fails.
  EXPECT_EQ(FactoryState::Get()->GetProductScrap(0), 5);
}

TEST_F(OnwardMoveTest, ReplacementReleaseCountsTheScrapDownAndRefusesAThresholdOfZero) {
  Model().GetModelConfig()->SetRestartScrapLot(true);
  Product* product = Model().GetProduct(0);
  product->SetScrapReleaseThreshold(3);
  product->SetScrapReleaseQuantity(2);
  Build();
  Machine& machine = BuiltMachine();
  // Each release takes the quantity of 2 off the count while it is at least the threshold of 3.
  // The 3 left after the first release still triggers another, which shows that reaching the
  // threshold is enough; the final 1 is below it.
  machine.ScrapWafers(NewLot("L1", step1_), 5);  // 5 -> 3 -> 1
  EXPECT_EQ(FactoryState::Get()->GetProductScrap(0), 1);

  product->SetScrapReleaseThreshold(0);
  // The capture has to start before the call that prints. EXPECT_THROW does not leave the test
  // when it fails, so GetCapturedStdout below ends the capture in either case.
  testing::internal::CaptureStdout();
  EXPECT_THROW(machine.ScrapWafers(NewLot("L2", step1_), 1), RunStop);
  EXPECT_NE(testing::internal::GetCapturedStdout().find("SCRAP_RELEASE_THRESHOLD"),
            std::string::npos);
}

TEST_F(OnwardMoveTest, MoveSendsTheLotToTheNextGroupAfterItsTravelTime) {
  auto* here = new Location("BAY1");
  auto* there = new Location("BAY2");
  Model().AddLocation(here);
  Model().AddLocation(there);
  equipment_->SetLocation(here);
  auto* group2 = new EquipmentGroup(there, fab_, "G2");
  Model().AddEquipmentGroup(group2);
  Model().AppendToList(group2);
  step2_->SetEquipmentGroup(group2);
  // The time is stored for the pair of locations, from the equipment's bay to the bay of the next
  // step's group.
  Model().SetTravelTime(here, there, Constant(90.7, 90.7));
  ManufManager& manager = Build();
  Machine& machine = BuiltMachine();
  Lot* lot = NewLot("L", step1_);

  // False means that the lot stays in the fab; true, as in the next tests, that it leaves.
  EXPECT_FALSE(machine.MoveLotToNextStep(lot, kStart + 100));
  SimEvent* arrival = OnlyArrival();
  ASSERT_NE(arrival, nullptr);
  EXPECT_EQ(arrival->time, kStart + 100 + 90);  // truncated to whole seconds
  // The event is addressed to the machine set built for the group, not to the group's own id.
  EXPECT_EQ(arrival->targetId, manager.GetMachineSet(group2->GetId())->getId());
  EXPECT_EQ(arrival->as<LotToMachSetData>().lot, lot);
  EXPECT_EQ(arrival->as<LotToMachSetData>().holdDuration, 0);
  EXPECT_EQ(lot->GetStepId(), step2_->GetId());
  EXPECT_EQ(RecordsOf(StatEventType::START_TRAVELLING_EVENT).size(), 1u);
}

TEST_F(OnwardMoveTest, LotLeavesAfterItsLastStepOrWithoutWafers) {
  Build();
  Machine& machine = BuiltMachine();
  Lot* last = NewLot("L1", step2_);
  EXPECT_TRUE(machine.MoveLotToNextStep(last, kStart));
  EXPECT_EQ(RecordsOf(StatEventType::LOT_COMPLETE_ROUTE_EVENT).size(), 1u);

  Lot* empty = NewLot("L2", step1_);
  // Takes all 25 wafers. The lot still has step2_ ahead of it, so only its emptiness can make it
  // leave.
  empty->TakeWafers(25);
  EXPECT_TRUE(machine.MoveLotToNextStep(empty, kStart));
  // Nothing was taken before this, so it covers both lots: neither way of leaving schedules an
  // arrival.
  EXPECT_TRUE(TakeEvents(LOT_TO_MACHSET_EVENT).empty());
}

TEST_F(OnwardMoveTest, LotLeavesAfterItsEndStep) {
  // As the flow reader builds them, each route step is a member of the head
  // step of its name.
  for (Step* step : {step1_, step2_}) {
    auto* head = new Step(step->GetName(), route_);
    Model().AddStep(head);
    step->SetGroupStep(head);
  }
  Build();
  Machine& machine = BuiltMachine();
  struct Case {
    const char* lot;
    const Step* end;
    bool leaves;
  };
  // Both lots stand at step1_ and have completed it; only their end step differs.
  for (const Case& c : {Case{"AT_END", step1_, true}, Case{"BEFORE_END", step2_, false}}) {
    Lot* lot = NewLot(c.lot, step1_);
    lot->SetEndStepId(c.end->GetId());
    lot->RecordCompletion(equipment_->GetId(), kStart);
    EXPECT_EQ(machine.MoveLotToNextStep(lot, kStart), c.leaves) << c.lot;
    TakeEvents(LOT_TO_MACHSET_EVENT);
  }
}

TEST_F(OnwardMoveTest, ReworkReturnsToTheReturnStepItselfAndATriggerPassesTheSecondTime) {
  Route* rework = AddRoute("RW");
  Step* rework_step = AddStepTo(rework, "RW1");
  // A draw of 1.0 at rate 1.0 makes the rework certain. The last two arguments are the route and
  // step to return to.
  step1_->SetRework(Constant(1.0, 1.0), rework, rework_step, route_, step2_);
  Build();
  Machine& machine = BuiltMachine();
  Lot* lot = NewLot("L", step1_);

  machine.MoveLotToNextStep(lot, kStart);
  EXPECT_EQ(lot->GetStepId(), rework_step->GetId());
  EXPECT_EQ(lot->GetReworkDepth(), 1);
  EXPECT_EQ(RecordsOf(StatEventType::LOT_REWORK_EVENT).size(), 1u);

  // The rework route has a single step, so this move runs off its end. The lot lands on step2_
  // itself; going on to the step after the return step would take it off the main route, which
  // ends there.
  machine.MoveLotToNextStep(lot, kStart + 10);  // the rework route ends
  EXPECT_EQ(lot->GetStepId(), step2_->GetId());
  EXPECT_EQ(lot->GetReworkDepth(), 0);
  EXPECT_EQ(lot->GetBackFromRework(), 1);
  EXPECT_EQ(RecordsOf(StatEventType::LOT_PAST_REWORK_TRIGGER_EVENT).size(), 1u);

  // Puts the lot back on the trigger, whose rate would still send it to rework if the earlier
  // return did not count.
  machine.SetLotStep(lot, step1_);
  machine.MoveLotToNextStep(lot, kStart + 20);  // the trigger step again: no second rework
  EXPECT_EQ(lot->GetStepId(), step2_->GetId());
  EXPECT_EQ(RecordsOf(StatEventType::LOT_REWORK_EVENT).size(), 1u);
  EXPECT_EQ(RecordsOf(StatEventType::LOT_PAST_REWORK_TRIGGER_EVENT).size(), 2u);
  // One arrival for each of the three moves: to the rework step, back to step2_, and to step2_
  // again.
  EXPECT_EQ(TakeEvents(LOT_TO_MACHSET_EVENT).size(), 3u);
}

TEST_F(OnwardMoveTest, TemporarySplitRunsTheSampleThenTheRestWithoutTravelAndMerges) {
  Step* step3 = AddStep("S3", "STAGE_B");
  Step* step4 = AddStep("S4", "STAGE_B");
  // The last argument is the merge step; the permanent split further down passes null there.
  auto* rule = new SplitRule(nullptr, 5, step1_, step3);
  Model().AddSplitRule(rule);
  step1_->SetSplitRule(rule);
  auto* bay = new Location("BAY");
  auto* merge_bay = new Location("BAY3");
  Model().AddLocation(bay);
  Model().AddLocation(merge_bay);
  equipment_->SetLocation(bay);
  auto* merge_group = new EquipmentGroup(merge_bay, fab_, "G3");
  Model().AddEquipmentGroup(merge_group);
  Model().AppendToList(merge_group);
  step3->SetEquipmentGroup(merge_group);
  Model().SetTravelTime(bay, merge_bay, Constant(60, 60));
  Build();
  Machine& machine = BuiltMachine();
  Lot* lot = NewLot("L", step1_);

  // The same Lot object now stands for the sample of 5, while the other 20 wait for it to get
  // through the merge step.
  machine.SplitLot(lot);
  EXPECT_EQ(lot->GetQuantity(), 5);
  EXPECT_EQ(RecordsOf(StatEventType::LOT_SPLIT_EVENT).size(), 1u);
  machine.MoveLotToNextStep(lot, kStart);  // the 5 wafers go on to S2
  EXPECT_EQ(lot->GetStepId(), step2_->GetId());
  EXPECT_EQ(lot->GetQuantity(), 5);
  TakeEvents(LOT_TO_MACHSET_EVENT);

  machine.MoveLotToNextStep(lot, kStart + 50);  // the sample runs the merge step too
  EXPECT_EQ(lot->GetStepId(), step3->GetId());
  EXPECT_EQ(lot->GetQuantity(), 5);
  SimEvent* sample = OnlyArrival();
  ASSERT_NE(sample, nullptr);
  EXPECT_EQ(sample->time, kStart + 50 + 60);

  // The sample has finished the merge step, so the Lot switches from the 5 wafers to the 20 and
  // stays at step3. The marker set here shows that a merge is still due.
  machine.MoveLotToNextStep(lot, kStart + 100);  // the other 20 go to the merge step
  EXPECT_EQ(lot->GetStepId(), step3->GetId());
  EXPECT_EQ(lot->GetQuantity(), 20);
  EXPECT_NE(lot->GetMergeMarker(), 0);
  SimEvent* back = OnlyArrival();
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(back->time, kStart + 100);  // no travel
  EXPECT_EQ(RecordsOf(StatEventType::LOT_TRIGGER_EVENT).size(), 1u);
  // Three moves have scheduled an arrival but only two count as travel, since the remaining wafers
  // are put at the merge step at once.
  EXPECT_EQ(RecordsOf(StatEventType::START_TRAVELLING_EVENT).size(), 2u);

  // The remaining wafers finish the merge step: 5 + 20 = 25, and the whole lot goes on.
  machine.MoveLotToNextStep(lot, kStart + 200);  // through the merge step: whole again
  EXPECT_EQ(lot->GetQuantity(), 25);
  EXPECT_EQ(RecordsOf(StatEventType::LOT_MERGE_EVENT).size(), 1u);
  EXPECT_EQ(lot->GetStepId(), step4->GetId());
}

// A lot is banked before a bank step only while it has wafers: one scrapped
// to none leaves through the move instead, or it would hold its kanban slots
// and its place in the WIP until the bank end.
TEST_F(OnwardMoveTest, OnlyALotWithWafersIsBankedBeforeABankStep) {
  Model().SetOption(OPTION_BANK_STEP, true);
  auto* condition = new BankStepCondition(step2_, kDay, 2 * kDay);
  Model().AddBankStepCondition(condition);
  Model().SetBankStepCondition(step2_, condition);
  Build();
  Machine& machine = BuiltMachine();
  struct Case {
    const char* lot;
    int scrapped;
    bool banked;
  };
  for (const Case& c : {Case{"WHOLE", 0, true}, Case{"PART", 24, true}, Case{"EMPTY", 25, false}}) {
    SCOPED_TRACE(c.lot);
    // Drops the records of the previous lot, so that the counts below are 0 or 1 for this lot
    // alone.
    TraceManager::GetInstance().Reset();
    Lot* lot = NewLot(c.lot, step1_);
    // Scrapping 24 leaves a single wafer, the smallest lot that is still banked.
    lot->TakeWafers(c.scrapped);
    EXPECT_EQ(machine.BankLot(lot, kStart), c.banked);
    EXPECT_EQ(RecordsOf(StatEventType::LOT_START_BANK_EVENT).size(), c.banked ? 1u : 0u);
    const std::vector<SimEvent*> bank_ends = TakeEvents(LOT_END_BANK_EVENT);
    ASSERT_EQ(bank_ends.size(), c.banked ? 1u : 0u);
    if (c.banked) {
      // The lot is due 10 days after the start, and the second duration of the condition is taken
      // off: the bank ends on day 8.
      EXPECT_EQ(bank_ends[0]->time, kStart + 10 * kDay - 2 * kDay);
      continue;
    }
    // The move, which consults the bank too, lets the empty lot leave.
    EXPECT_TRUE(machine.MoveLotToNextStep(lot, kStart));
    EXPECT_TRUE(RecordsOf(StatEventType::LOT_START_BANK_EVENT).empty());
    EXPECT_TRUE(TakeEvents(LOT_END_BANK_EVENT).empty());
  }
}

// A permanently split-off lot enters the statistics through its split record,
// which carries its product's groups.
TEST_F(OnwardMoveTest, PermanentSplitRecordCarriesTheProductsGroups) {
  auto* logic = new ProductGroup("LOGIC", 0);
  auto* fast = new ProductGroup("FAST", 1);
  Model().AddProductGroup(logic);
  Model().AddProductGroup(fast);
  auto* product = new Product("PG_PRODUCT", logic, fast, 0);
  Model().AddProduct(product);
  // Without a merge step the split is permanent.
  auto* rule = new SplitRule(nullptr, 5, step1_, nullptr);
  Model().AddSplitRule(rule);
  step1_->SetSplitRule(rule);
  Build();
  Machine& machine = BuiltMachine();
  Lot* lot = NewLot("L", step1_);
  lot->SetProductId(product->GetId());
  // SplitLot takes no time, so the record's time has to come from this clock.
  machine.SetSimTime(kStart + 100);
  TraceManager::GetInstance().Reset();

  machine.SplitLot(lot);
  const std::vector<const StatRecord*> splits =
      RecordsOf(StatEventType::PERMANENT_LOT_SPLIT_EVENT);
  ASSERT_EQ(splits.size(), 1u);
  const StatRecord& split = *splits[0];
  // Here the lot keeps the larger part and the 5 wafers go to a new lot, the reverse of the
  // temporary split.
  EXPECT_EQ(lot->GetQuantity(), 20);
  EXPECT_NE(split.lot_id_, lot->GetId());
  EXPECT_EQ(split.parent_lot_id_, lot->GetId());
  EXPECT_EQ(split.wafer_qty_, 5);
  EXPECT_EQ(split.product_id_, product->GetId());
  EXPECT_EQ(split.product_group_id_, logic->GetId());
  EXPECT_EQ(split.product_group_2_id_, fast->GetId());
  EXPECT_EQ(split.time_, kStart + 100);
}

TEST_F(OnwardMoveTest, BranchOptionDrawAboveItsRateGoesToTheStepAfterTheBranch) {
  struct Case {
    double rate;
    bool to_option;
  };
  Route* route = AddRoute("RB");
  Step* before = AddStepTo(route, "B0");
  Step* branch = AddStepTo(route, "BR");
  branch->SetStepType(Step::kBranchGroup);
  Step* after = AddStepTo(route, "B9");
  // Left out of the route's sequence B0, BR, B9, so reaching it proves that the option was taken.
  Step* target = AddStepTo(route, "BT", false);
  auto* option = new BranchOption("O1", route);
  Model().AppendToList(option);
  option->SetFirstStep(target);
  auto bins = std::make_shared<CustomVariable>("BR");
  bins->AddBin(1.0, option->GetId(), option->GetId());
  bins->Cumulate();
  RandomVariable* choice = Model().AddRandomVariable(bins);
  option->SetChoice(choice);
  branch->AddBranchGroup(option);
  Build();
  Machine& machine = BuiltMachine();
  for (const Case& c : {Case{0.0, false}, Case{1.0, true}}) {
    // The nominal value serves as the option's rate. At 0.0 the draw lies above it and the search
    // goes past the branch to B9; at 1.0 the option's first step is taken.
    choice->SetNominalValue(c.rate);
    EXPECT_EQ(machine.FindNextStep(route, before, "L"), c.to_option ? target : after)
        << "rate " << c.rate;
  }
}

TEST_F(OnwardMoveTest, AlternativeGroupTakesOneOptionByTheGroupsRateTotalOrAllWithoutOne) {
  // Option X holds the whole bin range, option Y a bin of rate 0: with a
  // positive total only X can be drawn, whatever Y's own rate.
  struct Case {
    double total;
    bool both;
  };
  Route* route = AddRoute("RA");
  Step* group_step = AddStepTo(route, "AG");
  group_step->SetStepType(Step::kAlternativeGroup);
  Step* x_first = AddStepTo(route, "AX", false);
  Step* y_first = AddStepTo(route, "AY", false);
  auto* x = new AlternativeOption("X", route);
  auto* y = new AlternativeOption("Y", route);
  Model().AppendToList(x);
  Model().AppendToList(y);
  x->SetFirstStep(x_first);
  y->SetFirstStep(y_first);
  auto bins = std::make_shared<CustomVariable>("AG");
  bins->AddBin(1.0, x->GetId(), x->GetId());
  bins->AddBin(0.0, y->GetId(), y->GetId());
  bins->Cumulate();
  RandomVariable* choice = Model().AddRandomVariable(bins);
  x->SetChoice(choice);
  // Both options share one variable, so its nominal value is the total for the group.
  y->SetChoice(choice);
  group_step->AddAlternativeGroup(x);
  group_step->AddAlternativeGroup(y);
  Build();
  Machine& machine = BuiltMachine();
  // A negative total behaves like zero: both options are taken, in the order they were added.
  for (const Case& c : {Case{1.0, false}, Case{0.0, true}, Case{-1.0, true}}) {
    choice->SetNominalValue(c.total);
    // The choice is random, so it is repeated to give a wrong draw of Y twenty chances to show.
    for (int draw = 0; draw < 20; ++draw) {
      std::vector<const Step*> steps;
      machine.ExpandAlternatives(route, group_step, steps);
      const std::vector<const Step*> expected =
          c.both ? std::vector<const Step*>{x_first, y_first} : std::vector<const Step*>{x_first};
      ASSERT_EQ(steps, expected) << "total " << c.total;
    }
  }
}

TEST_F(OnwardMoveTest, DataThatWouldDecideForeverEndsTheRunInsteadOfHanging) {
  Route* route = AddRoute("RB");
  Step* before = AddStepTo(route, "B0");
  Step* branch = AddStepTo(route, "BR");
  branch->SetStepType(Step::kBranchGroup);  // a branch step without options
  Build();
  testing::internal::CaptureStdout();
  // The search from B0 meets the empty branch step, and must stop with a message rather than look
  // for an option again and again.
  EXPECT_THROW(BuiltMachine().FindNextStep(route, before, "L"), RunStop);
  EXPECT_NE(testing::internal::GetCapturedStdout().find("has no options"), std::string::npos);
}

}  // namespace

}  // namespace machine_onward_move_test
