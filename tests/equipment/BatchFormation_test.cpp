// Batch formation on a batch tool: the start rule, the readiness pre-check,
// building by batch setup (sizes, families, order of members) and the
// batches the external agent decides.
#include <algorithm>
#include <string>
#include <vector>

#include "BatchTestSupport.h"
#include "model/OperatorGroup.h"
#include "model/RecipeGroup.h"
#include "model/Shift.h"

namespace batch_formation_test {

namespace {

using BatchFormationTest = BatchTest;

TEST_F(BatchFormationTest, BelowTheMinimumABatchFormsOnlyOnceTheMinimumWaitHasPassed) {
  // The arguments are the minimum, the maximum, the wait for the maximum and the wait for the
  // minimum, with both waits in seconds. Two lots stay below the minimum of 3, so only the 600 s
  // wait can release them.
  SetBatchSizes(3, 5, kDay, 600);
  Build();
  Lot* first = QueueBatchLot("A", kStart + 100);
  Lot* second = QueueBatchLot("B", kStart + 200);
  BatchProcessor& tool = Tool();

  // The wait runs from the earliest arrival, kStart + 100, so 599 s have passed here and 600 s at
  // the next dispatch. B has waited only 500 s by then and still goes along.
  DispatchAt(kStart + 699);
  EXPECT_EQ(tool.CountBatches(), 0);
  EXPECT_EQ(FactoryState::Get()->CountLotQueue(equipment_), 2);

  DispatchAt(kStart + 700);
  ASSERT_EQ(tool.CountBatches(), 1);
  EXPECT_EQ(OnlyBatchMembers(), (std::vector<Lot*>{first, second}));
  EXPECT_EQ(FactoryState::Get()->CountLotQueue(equipment_), 0);
  EXPECT_FALSE(tool.HasFreeCapacity());
  EXPECT_EQ(manager_->GetEquipmentState(equipment_), EQUIPMENT_BUSY);
}

TEST_F(BatchFormationTest, WaferCountedBatchesFillToTheMarginAndSkipLotsThatOverflow) {
  struct Case {
    std::vector<int> wafers;  // queued lots, in rank order
    std::vector<int> members;  // indexes of the expected members
  };
  const Case cases[] = {
      {{25, 25, 25, 30, 25}, {0, 1, 2, 4}},  // 30 would make 105 > 100 at 75
      {{20, 20, 20, 20}, {0, 1, 2, 3}},      // 80 < 90, but 4 lots reach 100 / 25
      {{100}, {0}},                          // one large lot is a batch by itself
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.wafers));
    // Each case needs a fixture of its own, or the lots and the busy tool of the case before would
    // take part. The sizes and the margin are set before Build in every round.
    TearDown();
    SetUp();
    equipment_->SetBatchSizeType(1);
    // A margin of 0.1 lowers the full mark from 100 to 90 wafers. The fill limit stays at 100,
    // which is why the first case can still go from 75 to 100.
    equipment_->SetBatchFormMargin(0.1);
    // With both waits at a day and the lots only 10 s old at the dispatch, a batch can start here
    // only by counting as full.
    SetBatchSizes(1, 100, kDay, kDay);
    Build();
    std::vector<Lot*> queued;
    for (size_t i = 0; i < c.wafers.size(); ++i) {
      queued.push_back(QueueBatchLot("L" + std::to_string(i), kStart + 10, c.wafers[i]));
    }
    DispatchAt(kStart + 20);
    std::vector<Lot*> want;
    for (int index : c.members) want.push_back(queued[static_cast<size_t>(index)]);
    EXPECT_EQ(OnlyBatchMembers(), want);
  }
}

TEST_F(BatchFormationTest, TwoLotsOfOneFamilyNeverShareABatchAndMembersComeInLotIdOrder) {
  SetBatchSizes(1, 5, 0, 0);
  ManufManager& manager = Build();
  Tool().SetSimTime(kStart + 10);
  Lot* parent = NewLot("P", step1_);
  PlaceLot(parent, step1_, kStart, 25);
  // The children are created before X and Y, so their ids are lower. The expected order of members
  // below depends on this.
  Lot* child_a = manager.CreateChildLot(parent, step1_);
  Lot* child_b = manager.CreateChildLot(parent, step1_);
  Lot* other = QueueBatchLot("X", kStart);
  Lot* last = QueueBatchLot("Y", kStart);

  // Rank order: last, child_b, other, child_a; the second child is skipped.
  Batch batch;
  batch.Reset(equipment_, Model().GetEndTime());
  batch.SetBatchSetup(batch_setup_);
  // The candidates are passed in directly, so the test sets the rank order itself. Y ranks first
  // but ends up last among the members, because rank decides who joins and the lot id decides the
  // order inside the batch.
  Tool().BuildBatchBySetup(batch, {last, child_b, other, child_a});
  ASSERT_TRUE(batch.IsReady());
  EXPECT_EQ(LotIds(batch.ViewLots()),
            (std::vector<int>{child_b->GetId(), other->GetId(), last->GetId()}));
  EXPECT_LT(child_b->GetId(), other->GetId());
  EXPECT_EQ(batch.GetEarliestArrival(), kStart);
}

// The factor cuts candidates from the front of the rank order: 0.5 over four leaves out 0 and 1.
// The last candidate is exempt, so a low factor cannot leave the batch empty.
TEST_F(BatchFormationTest, OperatorFactorLeavesOutTheFirstCandidatesButNeverTheLast) {
  // Loading operators whose compliance in the running shift is `factor`.
  const struct {
    const char* name;
    double factor;
    int lots;
    std::vector<int> members;  // indexes of the candidates
  } cases[] = {
      {"0.5 over 4 candidates: the last two", 0.5, 4, {2, 3}},
      {"0.5 over a lone candidate: it joins, being the last", 0.5, 1, {0}},
      {"0.2 over 2 candidates: the last", 0.2, 2, {1}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TearDown();
    SetUp();
    const auto [operators, shift] = AddLoadOperators(c.factor);
    SetBatchSizes(1, 5, 0, 0);
    ManufManager& manager = Build();
    // The compliance counts through the running shift, so the shift has to be started with these
    // operators before the batch is built.
    manager.StartShift(shift, operators, 5);
    Tool().SetSimTime(kStart + 10);
    std::vector<Lot*> candidates;
    for (int i = 0; i < c.lots; ++i) candidates.push_back(QueueBatchLot("L" + std::to_string(i), kStart));

    Batch batch;
    batch.Reset(equipment_, Model().GetEndTime());
    batch.SetBatchSetup(batch_setup_);
    Tool().BuildBatchBySetup(batch, candidates);
    std::vector<Lot*> want;
    for (int index : c.members) want.push_back(candidates[static_cast<size_t>(index)]);
    EXPECT_EQ(batch.ViewLots(), want);
    EXPECT_TRUE(batch.IsReady());
  }
}

TEST_F(BatchFormationTest, OnlyLotsOfTheBatchSetupJoinAndAFullBatchStopsTheSearch) {
  SetBatchSizes(1, 2, kDay, kDay);
  BatchSetup* other_setup = Model().FindOrAddBatchSetup("BS2");
  // Lots queued at step2_ now belong to BS2, while the batch below is built for batch_setup_.
  step2_->SetBatchSetup(other_setup);
  Build();
  Tool().SetSimTime(kStart + 10);
  Lot* a = QueueBatchLot("A", kStart);
  Lot* foreign = QueueBatchLot("F", kStart, 25, step2_);
  Lot* b = QueueBatchLot("B", kStart);
  Lot* c = QueueBatchLot("C", kStart);

  Batch batch;
  batch.Reset(equipment_, Model().GetEndTime());
  batch.SetBatchSetup(batch_setup_);
  // The foreign lot is passed over without using up a place: a joins, F is skipped, b brings the
  // batch to its maximum of 2, and c is not taken although it would match.
  Tool().BuildBatchBySetup(batch, {a, foreign, b, c});
  EXPECT_TRUE(batch.IsReady());
  EXPECT_EQ(batch.ViewLots(), (std::vector<Lot*>{a, b}));
}

TEST_F(BatchFormationTest, StartRuleFlags) {
  struct Case {
    const char* what;
    int min, max;
    double margin;
    int size_type;
    int64_t timeout;
    // Quantity is in wafers and lots is a count. Size type 0 compares the lot count with the
    // maximum, so 4 lots are full at 5 with margin 0.2. Size type 1 compares the wafers, but
    // enough lots also count as full.
    int quantity, lots;
    int64_t waited;  // now - earliest arrival
    // The two wait flags exclude each other: waited_max needs the minimum to be reached and
    // waited_min needs it to be missed. Three lots that waited 1200 s therefore set only
    // waited_max, though 600 s have passed as well.
    bool full, waited_max, waited_min;
  };
  const Case cases[] = {
      {"below the minimum, not waited", 3, 5, 0, 0, Equipment::kUnlimited, 50, 2, 599, false,
       false, false},
      {"below the minimum, waited", 3, 5, 0, 0, Equipment::kUnlimited, 50, 2, 600, false, false,
       true},
      {"at the maximum", 3, 5, 0, 0, Equipment::kUnlimited, 125, 5, 0, true, false, false},
      {"margin lowers the maximum", 3, 5, 0.2, 0, Equipment::kUnlimited, 100, 4, 0, true, false,
       false},
      {"between, waited for the maximum", 3, 5, 0, 0, Equipment::kUnlimited, 75, 3, 1200, false,
       true, false},
      {"between, not waited", 3, 5, 0, 0, Equipment::kUnlimited, 75, 3, 1199, false, false, false},
      {"wafers: enough lots count as full", 1, 100, 0.1, 1, Equipment::kUnlimited, 80, 4, 0, true,
       false, false},
      {"wafers: below the margin", 1, 100, 0.1, 1, Equipment::kUnlimited, 75, 3, 0, false, false,
       false},
      {"maximum 0 from the data counts as 1", 1, 0, 0, 1, Equipment::kUnlimited, 1, 1, 0, true,
       false, false},
      // Last: the equipment keeps the smallest timeout it was ever given.
      {"timeout beats the minimum", 3, 5, 0, 0, 500, 25, 1, 501, true, false, false},
      {"timeout is strict", 3, 5, 0, 0, 500, 25, 1, 500, false, false, false},
  };
  // Unlike the other case loops, this one keeps a single fixture and changes the settings of the
  // same equipment, so the order of the cases matters.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    equipment_->SetBatchFormMargin(c.margin);
    equipment_->SetBatchSizeType(c.size_type);
    SetBatchSizes(c.min, c.max, 1200, 600, c.timeout);
    if (manager_ == nullptr) Build();
    const int64_t now = kStart + 5000;
    Tool().SetSimTime(now);
    // The flags start as false in every round, so a result left over from the previous case cannot
    // satisfy the checks.
    bool full = false, waited_max = false, waited_min = false;
    Tool().CheckBatchStart(full, waited_max, waited_min, batch_setup_, c.quantity, c.lots,
                           now - c.waited);
    EXPECT_EQ(full, c.full);
    EXPECT_EQ(waited_max, c.waited_max);
    EXPECT_EQ(waited_min, c.waited_min);
  }
}

TEST_F(BatchFormationTest, WaitsCountFromTheBusyUntilTimeWhenAskedTo) {
  SetBatchSizes(3, 5, kDay, 600);
  // With 0 the wait is measured from the time the tool was last busy, not from the arrival passed
  // to the check.
  equipment_->SetBatchWaitByEarliestArrival(0);
  Build();
  const int64_t now = kStart + 5000;
  Tool().SetSimTime(now);
  FactoryState::Get()->SetEquipmentFreeTime(equipment_, now - 300, true);
  bool full = false, waited_max = false, waited_min = false;
  Tool().CheckBatchStart(full, waited_max, waited_min, batch_setup_, 25, 1, now - 1000);
  EXPECT_FALSE(waited_min);  // 300 s since the tool was busy, though the lot waited 1000 s
  // Only the busy-until time moves, to exactly the 600 s minimum wait. The arrival passed in stays
  // the same, so the changed answer comes from the tool's time alone.
  FactoryState::Get()->SetEquipmentFreeTime(equipment_, now - 600, true);
  Tool().CheckBatchStart(full, waited_max, waited_min, batch_setup_, 25, 1, now - 1000);
  EXPECT_TRUE(waited_min);
}

TEST_F(BatchFormationTest, PrecheckLeavesOutLotsThatCannotRunNow) {
  // Two lots reach the minimum and the wait for the maximum is 0, so they can start at once.
  // Blocking either one leaves a single lot, which would have to wait a day. That makes each check
  // below depend on one lot.
  SetBatchSizes(2, 5, 0, kDay);
  step1_->SetMinimumWait(600);
  Build();
  const int64_t now = kStart + 1000;
  Tool().SetSimTime(now);
  Lot* a = QueueBatchLot("A", kStart);
  Lot* b = QueueBatchLot("B", kStart);
  EXPECT_TRUE(Tool().HasStartableBatch());

  // Marked in this instant as outside the toggle group: blocked only while
  // the lot's step lies outside this tool's toggle group too.
  auto* tool_group = new RecipeGroup("RG_TOOL");
  auto* step_group = new RecipeGroup("RG_STEP");
  Model().AddRecipeGroup(tool_group);
  Model().AddRecipeGroup(step_group);
  step1_->SetRecipeGroup(tool_group);
  FactoryState::Get()->SetEquipmentToggleGroup(equipment_, tool_group);
  // The mark counts only when it equals the current time. The step is still in the tool's own
  // group here, so the lot is not blocked yet.
  a->SetMismatchTime(now);
  EXPECT_TRUE(Tool().HasStartableBatch());
  step1_->SetRecipeGroup(step_group);
  EXPECT_FALSE(Tool().HasStartableBatch());
  // Both the group and the mark on a are cleared, so that the next refusal can come only from b's
  // arrival time.
  step1_->SetRecipeGroup(nullptr);
  a->SetMismatchTime(-1);
  b->SetArrivalTime(now - 599);  // below the step's minimum queue time
  EXPECT_FALSE(Tool().HasStartableBatch());
  // Exactly 600 s satisfies the step's minimum, so b is held back by its finished flag alone.
  b->SetArrivalTime(now - 600);
  b->SetFinished(true);
  EXPECT_FALSE(Tool().HasStartableBatch());
}

// A batch below its minimum waits from its lot's arrival, whatever the date:
// far in the future (past 2^31 seconds) just as now.
TEST_F(BatchFormationTest, PrecheckWaitsFromTheArrivalAtAnyDate) {
  SetBatchSizes(3, 5, kDay, kDay);
  Build();
  // One lot stays below the minimum of 3, so only the day's wait can make it startable: not after
  // 100 s, but after kDay. If the first lot still counted in the second round, its old arrival
  // would end the wait too early.
  for (const int64_t arrival : {kStart, int64_t{1} << 32}) {
    SCOPED_TRACE(arrival);
    Lot* lot = QueueBatchLot("A" + std::to_string(arrival), arrival);
    Tool().SetSimTime(arrival + 100);
    EXPECT_FALSE(Tool().HasStartableBatch());
    Tool().SetSimTime(arrival + kDay);
    EXPECT_TRUE(Tool().HasStartableBatch());
    lot->SetFinished(true);  // out of the next round's tally
  }
}

TEST_F(BatchFormationTest, TheAgentsBatchOfSmallestNumberRunsWhole) {
  SetBatchSizes(3, 5, 0, 0);
  equipment_->SetDispatchMode(1);
  Build();
  Tool().SetDecisionDeadline(kStart + kDay);  // the agent's decisions still hold
  const int id = equipment_->GetId();
  Lot* a = QueueBatchLot("A", kStart);
  Lot* b = QueueBatchLot("B", kStart);
  Lot* undecided = QueueBatchLot("C", kStart);
  Lot* d = QueueBatchLot("D", kStart);
  Lot* e = QueueBatchLot("E", kStart);
  // A and E form batch 7, B and D form batch 3, and -1 leaves C without a batch. A is queued
  // first, yet the smaller batch number goes ahead of it.
  a->SetDecision(id, 7);
  b->SetDecision(id, 3);
  undecided->SetDecision(id, -1);
  d->SetDecision(id, 3);
  e->SetDecision(id, 7);

  // Batch 3 has two lots against a minimum of 3, and it can start because the minimum wait is 0. C
  // is not added to fill it up, and the lots of batch 7 stay queued.
  DispatchAt(kStart + 10);
  EXPECT_EQ(OnlyBatchMembers(), (std::vector<Lot*>{b, d}));
  EXPECT_EQ(FactoryState::Get()->CountLotQueue(equipment_), 3);
}

TEST_F(BatchFormationTest, TheAgentsBatchStillTakesOneLotPerFamily) {
  SetBatchSizes(1, 5, 0, 0);
  equipment_->SetDispatchMode(1);
  ManufManager& manager = Build();
  Tool().SetDecisionDeadline(kStart + kDay);
  const int id = equipment_->GetId();
  Lot* parent = NewLot("P", step1_);
  PlaceLot(parent, step1_, kStart, 25);
  // Two queued copies of the parent, the factory's own: the batch's commit
  // discards and destroys them.
  std::vector<Lot*> copies;
  for (int i = 0; i < 2; ++i) {
    Lot* copy = manager.CreateChildLot(parent, step1_);
    PlaceLot(copy, step1_, kStart, 25);
    FactoryState::Get()->EnqueueLot(copy, group_, nullptr);
    copies.push_back(copy);
  }
  Lot* other = QueueBatchLot("X", kStart);
  // The same batch number for all three makes the family rule the only thing that can keep a copy
  // out.
  for (Lot* lot : {copies[0], copies[1], other}) lot->SetDecision(id, 3);

  // The copies may be destroyed during this dispatch, so their pointers must not be used
  // afterwards. The checks look for the parent instead.
  DispatchAt(kStart + 10);
  // One copy joined and runs as its parent; the other was not let in.
  const std::vector<Lot*> members = OnlyBatchMembers();
  EXPECT_EQ(members.size(), 2u);
  EXPECT_EQ(std::count(members.begin(), members.end(), parent), 1);
  EXPECT_EQ(std::count(members.begin(), members.end(), other), 1);
}

TEST_F(BatchFormationTest, AMaximumOfZeroFromTheDataCountsAsOne) {
  equipment_->SetBatchSizeType(1);
  SetBatchSizes(1, 0, kDay, kDay);
  Build();
  QueueBatchLot("A", kStart, 100);
  DispatchAt(kStart + 10);
  // This has to stop the test on failure, because front() below needs at least one held batch lot.
  ASSERT_EQ(Tool().CountBatches(), 1);
  // The maximum of 0 is taken as 1 wafer, so a lot of 100 wafers needs 100 / 1 = 100 passes. It
  // forms a batch although it is far above the maximum.
  EXPECT_EQ(Tool().GetBatchPasses(Tool().GetHeldBatchLots().front()), 100);
}

TEST_F(BatchFormationTest, NoAttemptWhileTheToolIsBusyOrMayNotProduce) {
  // A single lot can start at once with these sizes, so only the two switches below can hold it
  // back.
  SetBatchSizes(1, 5, 0, 0);
  Build();
  QueueBatchLot("A", kStart);
  Tool().SetProductionAllowed(false);
  DispatchAt(kStart + 10);
  EXPECT_EQ(Tool().CountBatches(), 0);
  // Production is allowed again before the tool is made busy, so that each condition is shown to
  // block by itself.
  Tool().SetProductionAllowed(true);
  Tool().SetIdle(false);
  DispatchAt(kStart + 20);
  EXPECT_EQ(Tool().CountBatches(), 0);
  Tool().SetIdle(true);
  DispatchAt(kStart + 30);
  EXPECT_EQ(Tool().CountBatches(), 1);
}

}  // namespace

}  // namespace batch_formation_test
