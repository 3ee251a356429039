// The dispatch of a cluster tool: the conditions of a dispatch, which queued
// lot starts on which chambers, what a started lot holds, and the chamber
// test of the dispatch decision.
#include <functional>
#include <string>
#include <vector>

#include "ClusterTestSupport.h"
#include "equipment/ClusterProcessor.h"
#include "factory/EquipmentState.h"
#include "model/OperatorGroup.h"
#include "model/Shift.h"
#include "services/MachineStates.h"

namespace cluster_dispatch_test {

namespace {

constexpr const char* kAll = "110010000000000000";    // C1, C2, C5
constexpr const char* kC1C2 = "110000000000000000";
constexpr const char* kNone = "000000000000000000";

ChamberMask Mask(const char* text) { return ChamberMask::FromText(text); }

class ClusterDispatchTest : public ClusterToolTest {
 protected:
  static constexpr int64_t kNow = kStart + 3600;

  ClusterProcessor& Cluster() { return static_cast<ClusterProcessor&>(BuiltMachine()); }

  // A queued lot that carries its step's recipe, as lots of a run do.
  Lot* QueueLot(const std::string& name, const Step* step, int64_t arrival) {
    Lot* lot = MachineTest::QueueLot(name, step, arrival);
    lot->SetRecipeId(step->GetRecipe()->GetId());
    return lot;
  }

  // The recipe RT of a second recipe group-less step S3 in G1 needs a
  // reticle of which there is no copy.
  Step* AddStepNeedingAMissingReticle() {
    Step* step = AddStep("S3", "STAGE_C");
    step->SetRecipe(recipe_);
    NeedAMissingReticle(step);
    return step;
  }
  Lot* QueueNeedingReticle(const std::string& name, const Step* step, int64_t arrival) {
    Lot* lot = QueueLot(name, step, arrival);
    lot->SetProductId(Model().GetDefaultProduct()->GetId());
    return lot;
  }

  // Loading operators whose compliance in the running shift is `score`.
  void LoadOperatorsOfCompliance(double score) {
    const LoadOperators added = AddLoadOperators(score);
    operators_ = added.group;
    shift_ = added.shift;
  }

  void SetUp() override {
    ClusterToolTest::SetUp();
    operators_ = nullptr;
    shift_ = nullptr;
  }

  OperatorGroup* operators_ = nullptr;
  Shift* shift_ = nullptr;
};

// ---------------------------------------------------------------------------
// When a dispatch may start anything
// ---------------------------------------------------------------------------

TEST_F(ClusterDispatchTest, ConditionsOfADispatch) {
  struct Case {
    const char* name;
    std::function<void(ClusterTool&)> state;
    bool starts;
    bool ranked;  // the dispatch decision was asked for
  };
  const Case cases[] = {
      {"idle, every chamber free", [](ClusterTool&) {}, true, true},
      {"every chamber busy and closed",
       [](ClusterTool& t) { t.OccupyChambers(Mask(kAll)); }, false, false},
      {"one busy chamber open again",
       [this](ClusterTool& t) {
         t.OccupyChambers(Mask(kAll));
         t.SetChamberOpen(c5_, true);
       },
       false, false},  // RC1 has no mode on C5 alone
      {"down",
       [this](ClusterTool&) {
         manager_->Services().states->SetEquipmentState(equipment_, EQUIPMENT_UD);
       },
       false, false},
      {"pending down",
       [this](ClusterTool&) {
         manager_->Services().states->SetEquipmentState(equipment_, EQUIPMENT_PENDING_DOWN);
       },
       false, false},
      {"no free capacity",
       [](ClusterTool& t) {
         t.ConsumeCapacity();
         t.SetIdle(true);
       },
       false, false},
      {"production not allowed",
       [](ClusterTool& t) { t.SetProductionAllowed(false); }, false, false},
      {"not idle, one lot at a time (MODE_TYPE 0)",
       [this](ClusterTool& t) {
         equipment_->SetModeType(0);
         t.SetIdle(false);
       },
       false, false},
      {"not idle, further lots allowed (MODE_TYPE 1)",
       [](ClusterTool& t) { t.SetIdle(false); }, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TearDown();
    SetUp();
    equipment_->SetCapacity(1);
    BuildTool();
    ClusterProcessor& tool = Cluster();
    Lot* lot = QueueLot("L1", step1_, kStart);
    c.state(tool);
    tool.SetSimTime(kNow);
    EXPECT_EQ(tool.DispatchLot(), c.starts);
    EXPECT_EQ(tool.GetPendingLoadLots(), c.starts ? std::vector<Lot*>{lot} : std::vector<Lot*>{});
    EXPECT_EQ(tool.GetLastRankTime() == kNow, c.ranked);
  }
}

// ---------------------------------------------------------------------------
// Which lot starts on which chambers
// ---------------------------------------------------------------------------

TEST_F(ClusterDispatchTest, TheLotThatStarts) {
  struct Case {
    const char* name;
    // Queues the lots (in rank order) and sets the tool up; gives the lot
    // expected to start, null for none.
    std::function<Lot*()> queue;
    const char* chambers;  // of the started lot
  };
  const Case cases[] = {
      {"the head of the queue, on its best mode",
       [this] {
         Lot* first = QueueLot("A", step1_, kStart);
         QueueLot("B", step1_, kStart + 1);
         return first;
       },
       kAll},
      {"operator factor 0.5 over 4 lots: the third",
       [this] {
         LoadOperatorsOfCompliance(0.5);
         std::vector<Lot*> lots;
         for (int i = 0; i < 4; ++i) lots.push_back(QueueLot("L" + std::to_string(i), step1_, kStart + i));
         return lots[2];
       },
       kAll},
      {"operator factor 0.5 over a lone lot: it starts, being the last",
       [this] {
         LoadOperatorsOfCompliance(0.5);
         return QueueLot("ALONE", step1_, kStart);
       },
       kAll},
      {"operator factor 0.2 over 2 lots: the last",
       [this] {
         LoadOperatorsOfCompliance(0.2);
         QueueLot("HEAD", step1_, kStart);
         return QueueLot("LAST", step1_, kStart + 1);
       },
       kAll},
      {"arrived 10 of 15 minutes of minimum wait ago: the next one",
       [this] {
         step2_->SetMinimumWait(900);
         QueueLot("EARLY", step2_, kNow - 600);
         return QueueLot("NEXT", step1_, kNow - 300);
       },
       kAll},
      {"waits for the full mode while the group's chambers all work",
       [this] {
         equipment_->SetWaitForFullOperatingMode(true);
         Cluster().OccupyChambers(Mask("00001"));
         QueueLot("A", step1_, kStart);
         return static_cast<Lot*>(nullptr);
       },
       nullptr},
      {"starts on the slower mode once a chamber of the group is down",
       [this] {
         equipment_->SetWaitForFullOperatingMode(true);
         Cluster().SetChamberState(c5_, EQUIPMENT_UD);
         return QueueLot("A", step1_, kStart);
       },
       kC1C2},
      {"without the wait rule the slower mode will do",
       [this] {
         Cluster().OccupyChambers(Mask("00001"));
         return QueueLot("A", step1_, kStart);
       },
       kC1C2},
      {"a recipe without a mode on the group's chambers is passed over",
       [this] {
         step2_->SetRecipe(Model().FindOrAddRecipe("RC3"));
         QueueLot("NO_MODE", step2_, kStart);
         return QueueLot("A", step1_, kStart + 1);
       },
       kAll},
      {"a lot of another group gets its group's chambers",
       [this] {
         step2_->SetEquipmentGroup(group2_);
         return QueueLot("G2", step2_, kStart);
       },
       kC1C2},
      {"dispatch mode 1: the lot without a decision is dropped",
       [this] {
         equipment_->SetDispatchMode(1);
         Cluster().SetDecisionDeadline(kNow + 600);
         QueueLot("NO_DECISION", step1_, kStart);
         Lot* decided = QueueLot("DECIDED", step1_, kStart + 1);
         decided->SetDecision(equipment_->GetId(), -1);
         return decided;
       },
       kAll},
      {"dispatch mode 2: every lot is considered",
       [this] {
         Lot* first = QueueLot("NO_DECISION", step1_, kStart);
         QueueLot("DECIDED", step1_, kStart + 1)->SetDecision(equipment_->GetId(), -1);
         return first;
       },
       kAll},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TearDown();
    SetUp();
    BuildTool();
    Lot* expected = c.queue();
    if (shift_ != nullptr) manager_->StartShift(shift_, operators_, 5);
    ClusterProcessor& tool = Cluster();
    tool.SetSimTime(kNow);
    EXPECT_EQ(tool.DispatchLot(), expected != nullptr);
    EXPECT_EQ(tool.GetPendingLoadLots(),
              expected != nullptr ? std::vector<Lot*>{expected} : std::vector<Lot*>{});
    if (expected != nullptr) {
      EXPECT_EQ(tool.GetLoadChamberMask(expected), c.chambers);
    }
  }
}

// A group's queue changes between two dispatches of a tool: lots join it
// ahead of the rest and leave it (another tool took them, or they were
// terminated), also so that it is as long again as at the last dispatch.
// Each dispatch takes its lot from the queue as ranked then.
TEST_F(ClusterDispatchTest, EachDispatchTakesFromTheQueueAsItIsThen) {
  equipment_->SetCapacity(4);
  BuildTool();
  ClusterProcessor& tool = Cluster();
  FactoryState& factory = *FactoryState::Get();
  // Every start takes all chambers; they are freed after it, so that only
  // the queue decides which lot the next dispatch takes.
  const auto dispatch_at = [&](int64_t time) {
    tool.SetSimTime(time);
    const bool started = tool.DispatchLot();
    if (started) tool.ReleaseChambers(Mask(kAll));
    return started;
  };
  Lot* a = QueueLot("A", step1_, kStart + 10);
  Lot* b = QueueLot("B", step1_, kStart + 20);
  Lot* c = QueueLot("C", step1_, kStart + 30);
  ASSERT_TRUE(dispatch_at(kNow));

  // D, which arrived before all of them, joins and ranks first.
  Lot* d = QueueLot("D", step1_, kStart);
  ASSERT_TRUE(dispatch_at(kNow + 1));

  // B is taken by another tool of the group, and C, now at the head, was
  // terminated: this dispatch drops C from the factory and goes on to E.
  factory.WithdrawLot(b);
  c->SetFinished(true);
  Lot* e = QueueLot("E", step1_, kStart + 40);
  Lot* f = QueueLot("F", step1_, kStart + 50);
  ASSERT_TRUE(dispatch_at(kNow + 2));
  EXPECT_FALSE(factory.IsLotInGroupQueue(c));

  ASSERT_TRUE(dispatch_at(kNow + 3));
  EXPECT_EQ(tool.GetPendingLoadLots(), (std::vector<Lot*>{a, d, e, f}));
  EXPECT_EQ(factory.GetGroupQueueSize(group_), 0);
}

TEST_F(ClusterDispatchTest, AStartedLotHoldsItsChambersAndAUnit) {
  equipment_->SetCapacity(2);
  BuildTool();
  ClusterProcessor& tool = Cluster();
  tool.OccupyChambers(Mask("00001"));
  Lot* lot = QueueLot("A", step1_, kStart);
  Lot* other = QueueLot("B", step1_, kStart + 1);
  tool.SetSimTime(kNow);
  ASSERT_TRUE(tool.DispatchLot());

  FactoryState& factory = *FactoryState::Get();
  EXPECT_FALSE(factory.IsLotInGroupQueue(lot));
  EXPECT_TRUE(factory.IsLotInGroupQueue(other));
  EXPECT_EQ(tool.GetPendingLoadLots(), std::vector<Lot*>{lot});
  EXPECT_EQ(tool.GetLoadChamberMask(lot), kC1C2);
  for (Chamber* chamber : {c1_, c2_}) {
    EXPECT_EQ(tool.GetChamberState(chamber), EQUIPMENT_BUSY);
    EXPECT_FALSE(tool.IsChamberOpen(chamber));
    EXPECT_EQ(tool.GetChamberUseCount(chamber), 1);
  }
  EXPECT_EQ(tool.GetFreeCapacity(), 1);
  EXPECT_FALSE(tool.IsIdle());

  // The start's records: waiting for load operators on the mode's chambers
  // at its factor, then the reticle taken.
  const std::vector<const StatRecord*> waits =
      RecordsOfType(StatEventType::LOT_WAIT_OPERATOR_LOAD_EVENT);
  ASSERT_EQ(waits.size(), 1u);
  EXPECT_EQ(waits[0]->lot_id_, lot->GetId());
  EXPECT_DOUBLE_EQ(waits[0]->thp_, 0.6);
  EXPECT_EQ(RecordsOfType(StatEventType::CONSUME_RETICLE_EVENT).size(), 1u);

  // The other lot may start at once on what is left: nothing, all busy.
  EXPECT_FALSE(tool.DispatchLot());
}

TEST_F(ClusterDispatchTest, AReticleWaitIsRecordedWhenALotStarts) {
  Step* step3 = AddStepNeedingAMissingReticle();
  BuildTool();
  ClusterProcessor& tool = Cluster();
  const int64_t first_try = kStart + 600;
  QueueNeedingReticle("NEEDS_RT", step3, first_try);
  tool.SetSimTime(first_try);
  EXPECT_FALSE(tool.DispatchLot());
  EXPECT_EQ(tool.GetReticleWaitStart(), first_try);

  // A lot that arrived earlier ranks first and starts; its record of the
  // wait carries the time the wait began.
  Lot* starter = QueueLot("A", step1_, kStart);
  tool.SetSimTime(kNow);
  ASSERT_TRUE(tool.DispatchLot());
  EXPECT_EQ(tool.GetPendingLoadLots(), std::vector<Lot*>{starter});
  const std::vector<const StatRecord*> waits = RecordsOfType(StatEventType::LOT_WAIT_RETICLE_EVENT);
  ASSERT_EQ(waits.size(), 1u);
  EXPECT_EQ(waits[0]->lot_id_, starter->GetId());
  EXPECT_EQ(waits[0]->time_, first_try);
  EXPECT_EQ(tool.GetReticleWaitStart(), 0);
}

TEST_F(ClusterDispatchTest, ABusyToolDoesNotStartAReticleWait) {
  Step* step3 = AddStepNeedingAMissingReticle();
  equipment_->SetCapacity(2);
  BuildTool();
  ClusterProcessor& tool = Cluster();
  tool.ConsumeCapacity();  // BUSY, one unit left
  tool.SetIdle(true);
  QueueNeedingReticle("NEEDS_RT", step3, kStart);
  tool.SetSimTime(kNow);
  EXPECT_FALSE(tool.DispatchLot());
  EXPECT_EQ(tool.GetReticleWaitStart(), 0);
}

// ---------------------------------------------------------------------------
// The chamber test of the dispatch decision
// ---------------------------------------------------------------------------

TEST_F(ClusterDispatchTest, TheDecisionRanksOnlyWhenAQueuedPairCanStart) {
  BuildTool();
  ClusterProcessor& tool = Cluster();
  step2_->SetRecipe(Model().FindOrAddRecipe("RC3"));  // no mode anywhere
  QueueLot("NO_MODE_1", step2_, kStart);
  QueueLot("NO_MODE_2", step2_, kStart + 1);
  tool.SetSimTime(kNow);
  tool.MakeDispatchDecision();
  EXPECT_EQ(tool.GetLastRankTime(), 0);
  EXPECT_EQ(tool.GetLastDispatchRuleCode(), -1);

  // One lot whose recipe can start: the queue is ranked as on any tool.
  QueueLot("RUNS", step1_, kStart + 2);
  tool.SetSimTime(kNow + 1);
  tool.MakeDispatchDecision();
  EXPECT_EQ(tool.GetLastRankTime(), kNow + 1);
  EXPECT_EQ(tool.GetLastDispatchRuleCode(), 1);

  // Its chambers taken, nothing can start again.
  tool.OccupyChambers(Mask(kAll));
  tool.SetSimTime(kNow + 2);
  tool.MakeDispatchDecision();
  EXPECT_EQ(tool.GetLastRankTime(), kNow + 1);
  EXPECT_EQ(kNone, tool.GetEquipmentGroupChamberMask(group_).ToText());
}

}  // namespace

}  // namespace cluster_dispatch_test
