/*
 * Checks how FactoryState orders an equipment's lot queue and how it picks the fast equipment for
 * a lot. The base fixture builds a small model, points one equipment at its own queue, and lets
 * each test fill that queue, call RankLotQueue and read the order back. Fixed cases pin down
 * single keys, ties and marks. Randomised cases copy the queue first, run the separate stable
 * sorts on the copy and demand the same sequence from RankLotQueue. The model is a process-wide
 * singleton, so it is reset around each test, and lots must outlive the bare pointers that the
 * queues hold.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <limits>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "FactoryStateTestAccess.h"
#include "factory/FactoryState.h"
#include "kernel/Console.h"
#include "model/Equipment.h"
#include "model/EquipmentGroup.h"
#include "model/LithoCluster.h"
#include "model/Lot.h"
#include "model/ModelData.h"
#include "model/RecipeGroup.h"
#include "model/Route.h"
#include "model/Step.h"

namespace factory_state_ranking_test {

namespace {

// Current time in seconds for the fixture's state. It is well above zero so that due dates before
// now stay positive and a mark made now differs from one made at time 0.
constexpr int64_t kNow = 1000000;

// Equipment E0..E3 of group G0; E0 ranks its own queue. Lots sit at steps
// made for the case with their remaining cycle time, litho-cluster place and
// recipe group.
class FactoryStateRankingTest : public ::testing::Test {
 protected:
  // The model must be filled before the state is given it and initialised; the 4 passed to Init
  // matches the four equipment created here. Only E0 gets a queue to dispatch from, so ranking
  // another equipment sorts nothing until a test calls DispatchFrom for it.
  void SetUp() override {
    ModelData::ResetForTests();
    Model().CreateDefaultObjects();
    route_ = new Route("R1", nullptr);
    Model().AddRoute(route_);
    for (int i = 0; i < 4; ++i) {
      equipment_.push_back(new Equipment("E" + std::to_string(i)));
      equipment_.back()->SetEquipmentType(2);
      Model().AddEquipment(equipment_.back());
    }
    group_ = new EquipmentGroup(nullptr, nullptr, "G0");
    Model().AddEquipmentGroup(group_);
    state_.SetModelData(&Model());
    state_.Init(4, 1, 1);
    state_.AdvanceTime(kNow, "test");
    access_.DispatchFrom(*equipment_[0], Queue());
  }
  void TearDown() override { ModelData::ResetForTests(); }

  static ModelData& Model() { return *ModelData::GetInstance(); }
  // Returns the live list by reference, so tests can change it directly, without going through the
  // state's own add and remove operations.
  FactoryState::LotList& Queue() { return access_.OwnQueue(*equipment_[0]); }

  // The default place of -1 means outside the litho cluster, and a null recipe group leaves the
  // lot's step without one. The running number keeps step names distinct within a test.
  Step* AddStep(double odd, int litho_place = -1, RecipeGroup* recipe_group = nullptr) {
    auto* step = new Step("S" + std::to_string(steps_++), route_);
    step->SetOdd(odd);
    step->SetLithoClusterOrder(litho_place);
    step->SetRecipeGroup(recipe_group);
    Model().AddStep(step);
    route_->AddStep(step);
    return step;
  }
  RecipeGroup* AddRecipeGroup(const std::string& name) {
    auto* group = new RecipeGroup(name);
    Model().AddRecipeGroup(group);
    return group;
  }
  // A lot appended to E0's queue.
  Lot* Enqueue(const std::string& name, const Step* step, int priority = 1, int64_t arrival = 0,
               int64_t due = 0) {
    // A null step yields step id 999, which no step in the model has; this is how a test makes a
    // lot whose step cannot be found. Tests also rely on lots created later having larger ids, as
    // ids settle ties.
    lots_.push_back(std::make_unique<Lot>(0, route_->GetId(), step != nullptr ? step->GetId() : 999,
                                          0, 25, 0, due, name, "P"));
    Lot* lot = lots_.back().get();
    lot->SetPriority(priority);
    lot->SetArrivalTime(arrival);
    Queue().push_back(lot);
    return lot;
  }
  // Gives the names in queue order, each followed by a space, so expected strings end in a space
  // too.
  std::string Order() {
    std::string names;
    for (const Lot* lot : Queue()) names += lot->GetName() + " ";
    return names;
  }

  FactoryState state_;
  FactoryStateTestAccess access_{state_};
  Route* route_ = nullptr;
  EquipmentGroup* group_ = nullptr;
  std::vector<Equipment*> equipment_;
  // Owns the lots made by the fixture. Clearing or reassigning a queue drops only pointers, and
  // indexes here follow creation order whatever the queue order becomes.
  std::vector<std::unique_ptr<Lot>> lots_;
  int steps_ = 0;
};

// FIFO compares priority first (smaller goes ahead), then arrival, then id. A arrived earliest at
// 10 but has priority 2, so it ends last; C and D tie on 1 and 20, and C has the smaller id.
TEST_F(FactoryStateRankingTest, FifoAndDueDateBreakTiesByLotId) {
  Step* s = AddStep(100);
  Enqueue("A", s, 2, 10, 500);
  Enqueue("B", s, 1, 30, 400);
  Enqueue("C", s, 1, 20, 400);
  Enqueue("D", s, 1, 20, 300);  // same priority and arrival as C, larger id
  state_.RankLotQueue(equipment_[0], RULE_FIFO_DISPATCH);
  EXPECT_EQ(Order(), "C D B A ");
  state_.RankLotQueue(equipment_[0], RULE_RANK_DUE_DATE);
  EXPECT_EQ(Order(), "D B C A ");  // B and C share a due date: smaller id first
}

// The sign is tested on the slack in seconds, while the ratio uses minutes cut toward zero. A
// slack of 30 s is positive but 0 minutes, so with nothing remaining it divides 0 by 0. A slack of
// -90 s gives -1 minute, not -2.
TEST_F(FactoryStateRankingTest, CriticalRatioFollowsSlackInWholeMinutes) {
  // Ratio: slack > 0 gives minutes / remaining, else minutes x remaining.
  Step* r100 = AddStep(100);
  Step* r60 = AddStep(60);
  Step* r0 = AddStep(0);
  Enqueue("NAN1", r0, 1, 0, kNow + 30);       // 0 / 0: not a number
  Enqueue("ONE", r60, 1, 0, kNow + 3600);     // 60 / 60 = 1
  Enqueue("LATE", r100, 1, 0, kNow - 90);     // -1 x 100 = -100
  Enqueue("INF", r0, 1, 0, kNow + 3600);      // 60 / 0 = infinity
  Enqueue("NAN2", r0, 1, 0, kNow + 59);       // 0 / 0
  Enqueue("ZERO", r100, 1, 0, kNow + 30);     // 0 / 100 = 0
  Enqueue("ZERO2", r60, 1, 0, kNow + 59);     // 0 / 60 = 0, larger id than ZERO
  state_.RankLotQueue(equipment_[0], RULE_RANK_CR);
  EXPECT_EQ(Order(), "LATE ZERO ZERO2 ONE INF NAN1 NAN2 ");

  // Not-a-number ratios never compare before a number, and among
  // themselves go by id: the order is a strict weak order.
  const Lot* nan1 = lots_[0].get();
  const Lot* one = lots_[1].get();
  const Lot* nan2 = lots_[4].get();
  // A plain less-than is false both ways for a not-a-number value, which would make it equivalent
  // to every number and break the ordering that a sort requires. The pairs below check both
  // directions and a lot against itself.
  EXPECT_FALSE(state_.CompareCriticalRatio(nan1, one));
  EXPECT_TRUE(state_.CompareCriticalRatio(one, nan1));
  EXPECT_TRUE(state_.CompareCriticalRatio(nan1, nan2));
  EXPECT_FALSE(state_.CompareCriticalRatio(nan2, nan1));
  EXPECT_FALSE(state_.CompareCriticalRatio(nan1, nan1));
}

// With zero remaining time the ratio of LOST is 0 although it is later than LATE, whose ratio is
// -100, so LATE goes first. Ranking must still finish and keep the lost lot in the queue.
TEST_F(FactoryStateRankingTest, AnUnknownStepCountsNoRemainingCycleTimeAndIsReported) {
  Step* r100 = AddStep(100);
  Enqueue("LOST", nullptr, 1, 0, kNow - 120);  // -2 x 0 = 0
  Enqueue("LATE", r100, 1, 0, kNow - 60);      // -1 x 100
  // Capture has to start before the ranking, because the message is printed while the ratios are
  // being worked out. The check looks for the text anywhere in the output, so repeats do not
  // matter.
  testing::internal::CaptureStdout();
  state_.RankLotQueue(equipment_[0], RULE_RANK_CR);
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(Order(), "LATE LOST ");
  EXPECT_NE(out.find("GetRemainingCycleTimeToStep step not found : 999\n"), std::string::npos);
}

// The keys stack up: rejoined lots first if preemption applies, then the higher litho place, then
// the rule. With both options on, E and A lead as rejoined lots, E before A because place 0 beats
// -1; then D and C at place 1 in priority order 2, 4; then B at place 0.
TEST_F(FactoryStateRankingTest, LithoAndRejoinedOrdersApplyOnlyWhereTheEquipmentAsks) {
  Step* place0 = AddStep(10, 0);
  Step* place1 = AddStep(10, 1);
  Step* outside = AddStep(10);
  Lot* a = Enqueue("A", outside, 1);
  Enqueue("B", place0, 3);
  Enqueue("C", place1, 4);
  Enqueue("D", place1, 2);
  Lot* e = Enqueue("E", place0, 5);
  a->SetRejoin(1, 0);
  e->SetRejoin(1, 0);

  // In the shared-queue case preemption is on but the rejoined E stays last, as the flag moves
  // lots forward only in an equipment's own queue. Rule 0 and the unknown rule 4 add no key of
  // their own, so those rows show the order left by the starting FIFO ranking.
  const struct {
    const char* name;
    int rule;
    bool litho, preemption, shared;
    const char* order;
  } cases[] = {
      {"rule only", RULE_FIFO_DISPATCH, false, false, false, "A D B C E "},
      {"no rule keeps the order", 0, false, false, false, "A D B C E "},
      {"litho cluster", RULE_FIFO_DISPATCH, true, false, false, "D C B E A "},
      {"preemption, own queue", RULE_FIFO_DISPATCH, false, true, false, "A E D B C "},
      {"preemption, shared queue", RULE_FIFO_DISPATCH, false, true, true, "A D B C E "},
      {"both", RULE_FIFO_DISPATCH, true, true, false, "E A D C B "},
      {"both, unknown rule", 4, true, true, false, "E A D C B "},
  };
  // This cluster lives on the stack while the equipment outlasts the test body, so the pointer is
  // taken back before the test ends.
  LithoCluster cluster("LC");
  for (const auto& c : cases) {
    Equipment* tool = equipment_[0];
    // Both options go off before the starting ranking; otherwise the order from the previous
    // case's options would leak into the rows whose rule keeps the order.
    tool->SetLithoCluster(nullptr);
    tool->SetPreemption(false);
    state_.RankLotQueue(tool, RULE_FIFO_DISPATCH);  // the same start for every case
    tool->SetLithoCluster(c.litho ? &cluster : nullptr);
    tool->SetPreemption(c.preemption);
    tool->SetHomogeneous(c.shared);
    state_.RankLotQueue(tool, c.rule);
    EXPECT_EQ(Order(), c.order) << c.name;
  }
  equipment_[0]->SetLithoCluster(nullptr);
}

// Both tools dispatch from the one group list, so ranking through E1 must reorder the lots that E0
// sees as well.
TEST_F(FactoryStateRankingTest, RankingSortsTheSharedQueueForTheWholeGroup) {
  FactoryState::LotList& shared = access_.GroupQueue(*group_);
  access_.DispatchFrom(*equipment_[0], shared);
  access_.DispatchFrom(*equipment_[1], shared);
  Step* s = AddStep(10);
  Enqueue("A", s, 2);
  Enqueue("B", s, 1);
  // Enqueue appends to E0's own queue; the splice moves those entries into the shared list and
  // leaves the own queue empty.
  shared.splice(shared.end(), Queue());
  state_.RankLotQueue(equipment_[1], RULE_FIFO_DISPATCH);
  std::string names;
  for (const Lot* lot : shared) names += lot->GetName() + " ";
  EXPECT_EQ(names, "B A ");
}

// The tools of a shared queue rank one list: a mark made by a tool of
// another toggle group blocks only tools whose own group differs too.
TEST_F(FactoryStateRankingTest, AMarkBlocksOnlyToolsOutsideTheLotsToggleGroup) {
  RecipeGroup* mine = AddRecipeGroup("RG1");
  RecipeGroup* other = AddRecipeGroup("RG2");
  Lot* foreign = Enqueue("OTHER", AddStep(10, -1, other));
  state_.SetEquipmentToggleGroup(equipment_[0], mine);
  state_.SetEquipmentToggleGroup(equipment_[1], other);
  state_.RankLotQueue(equipment_[0], RULE_FIFO_DISPATCH);
  // The later checks mean nothing unless the ranking by E0 really marked the lot, so the test
  // stops here if it did not.
  ASSERT_EQ(foreign->GetMismatchTime(), kNow);
  // Three things must hold for a block: the mark's time equals the time asked about, the tool has
  // a toggle group set, and that group differs from the lot's. Each of the following lines breaks
  // one of them.
  EXPECT_TRUE(state_.IsToggleBlocked(foreign, equipment_[0], kNow));
  EXPECT_FALSE(state_.IsToggleBlocked(foreign, equipment_[1], kNow));  // its own group
  EXPECT_FALSE(state_.IsToggleBlocked(foreign, equipment_[2], kNow));  // the default group
  EXPECT_FALSE(state_.IsToggleBlocked(foreign, equipment_[0], kNow + 1));  // a mark of the past
}

// The bit must be cleared even when there is nothing to sort, or an equipment without lots would
// keep asking for a ranking. The closing call with a null equipment must simply return.
TEST_F(FactoryStateRankingTest, RankingClearsTheRerankBitEvenWithoutLots) {
  state_.MarkForRerank(equipment_[0]);
  state_.MarkForRerank(equipment_[3]);
  state_.RankLotQueue(equipment_[0], RULE_FIFO_DISPATCH);
  state_.RankLotQueue(equipment_[3], RULE_FIFO_DISPATCH);  // no queue set: nothing to sort
  EXPECT_FALSE(state_.IsRerankNeeded(equipment_[0]));
  EXPECT_FALSE(state_.IsRerankNeeded(equipment_[3]));
  state_.RankLotQueue(nullptr, RULE_FIFO_DISPATCH);
}

// Marking happens as a side effect of ranking. Only a lot whose step has a recipe group other than
// the tool's is marked; a lot whose step has no group is left alone. A mismatch time of -1 means
// never marked.
TEST_F(FactoryStateRankingTest, LotsOfAnotherToggleGroupAreMarked) {
  RecipeGroup* mine = AddRecipeGroup("RG1");
  RecipeGroup* other = AddRecipeGroup("RG2");
  Lot* same = Enqueue("SAME", AddStep(10, -1, mine));
  Lot* foreign = Enqueue("OTHER", AddStep(10, -1, other));
  Lot* none = Enqueue("NONE", AddStep(10));

  // Set to the default group: nobody is marked.
  state_.RankLotQueue(equipment_[0], RULE_FIFO_DISPATCH);
  EXPECT_EQ(foreign->GetMismatchTime(), -1);

  state_.SetEquipmentToggleGroup(equipment_[0], mine);
  state_.RankLotQueue(equipment_[0], RULE_FIFO_DISPATCH);
  EXPECT_EQ(foreign->GetMismatchTime(), kNow);
  EXPECT_TRUE(foreign->IsMismatch());
  for (const Lot* lot : {same, none}) {
    EXPECT_EQ(lot->GetMismatchTime(), -1) << lot->GetName();
    EXPECT_FALSE(lot->IsMismatch()) << lot->GetName();
  }
  // Moving the lot clears the flag, not the time.
  foreign->SetPosition(foreign->GetRouteId(), foreign->GetStepId(), 0, 0);
  EXPECT_FALSE(foreign->IsMismatch());
  EXPECT_EQ(foreign->GetMismatchTime(), kNow);
}

// The second state never advances its clock, so its ranking marks the lot at time 0. The time
// changes from -1 to 0, yet the mismatch flag stays off: the two do not always agree.
TEST_F(FactoryStateRankingTest, AMarkAtTimeZeroSetsNoFlag) {
  FactoryState fresh;
  fresh.SetModelData(&Model());
  fresh.Init(4, 1, 1);
  FactoryStateTestAccess access(fresh);
  access.DispatchFrom(*equipment_[0], access.OwnQueue(*equipment_[0]));
  RecipeGroup* mine = AddRecipeGroup("RG1");
  Lot lot(0, route_->GetId(), AddStep(10, -1, AddRecipeGroup("RG2"))->GetId(), 0, 25, 0, 0, "L",
          "P");
  access.OwnQueue(*equipment_[0]).push_back(&lot);
  fresh.SetEquipmentToggleGroup(equipment_[0], mine);
  fresh.RankLotQueue(equipment_[0], RULE_FIFO_DISPATCH);
  EXPECT_EQ(lot.GetMismatchTime(), 0);
  EXPECT_FALSE(lot.IsMismatch());
}

// The equipment models sort with the single orders; RankLotQueue must give
// what those sorts give one after the other, for every rule.
TEST_F(FactoryStateRankingTest, RankingEqualsTheSuccessiveStableSorts) {
  // The fixed seed makes the generator deliver the same numbers on each run, so a failing rule can
  // be reproduced.
  std::mt19937 random(7);
  std::vector<Step*> steps;
  // Steps 0, 4 and 8 have no remaining cycle time, which produces infinite and not-a-number
  // ratios, and places cycle through -1, 0 and 1. Step 5, for example, gets 50 and place 1.
  for (int i = 0; i < 12; ++i) steps.push_back(AddStep(i % 4 == 0 ? 0 : 10.0 * i, i % 3 - 1));
  // Three priorities and five arrivals make 15 combinations for 300 lots, so many lots tie and the
  // id has to decide. Due dates run from 3600 s before now to 3599 s after it, giving both signs
  // of slack.
  for (int i = 0; i < 300; ++i) {
    Lot* lot = Enqueue("L" + std::to_string(i), steps[random() % steps.size()],
                       static_cast<int>(random() % 3), static_cast<int64_t>(random() % 5),
                       kNow + static_cast<int64_t>(random() % 7200) - 3600);
    lot->SetRejoin(static_cast<int>(random() % 4 == 0), 0);
  }
  LithoCluster cluster("LC");
  equipment_[0]->SetLithoCluster(&cluster);
  equipment_[0]->SetPreemption(true);
  for (int rule : {0, 1, 2, 3}) {
    std::vector<Lot*> start(Queue().begin(), Queue().end());
    std::shuffle(start.begin(), start.end(), random);
    Queue().assign(start.begin(), start.end());
    // The reference starts from the same shuffled order as the queue. Rule 0 has no key, so lots
    // equal in flag and place must keep their starting order, and a different start would give a
    // different answer.
    FactoryState::LotList expected(start.begin(), start.end());
    // Least important key first: each later stable sort keeps the earlier order among its equals.
    // The result is flag, then place, then rule; swapping these calls would change which key
    // dominates.
    if (rule == RULE_FIFO_DISPATCH) state_.SortLotQueueFifo(expected);
    if (rule == RULE_RANK_DUE_DATE) state_.SortLotQueueDueDate(expected);
    if (rule == RULE_RANK_CR) state_.SortLotQueueCriticalRatio(expected);
    state_.SortLotQueueByStep(expected);
    state_.SortLotQueueFlaggedFirst(expected);

    state_.RankLotQueue(equipment_[0], rule);
    EXPECT_TRUE(std::equal(Queue().begin(), Queue().end(), expected.begin(), expected.end()))
        << "rule " << rule;
  }
  equipment_[0]->SetLithoCluster(nullptr);
}

// A ranked queue that lots joined since (at its end or front) or whose lots
// moved a little is put in order lot by lot: the result must still be the
// successive stable sorts', equal lots (no rule) kept in their order.
TEST_F(FactoryStateRankingTest, ARankedQueueWithLotsOutOfPlaceGetsTheStableSortsOrder) {
  std::mt19937 random(11);
  std::vector<Step*> steps;
  for (int i = 0; i < 6; ++i) steps.push_back(AddStep(10.0 * (i + 1), i % 3 - 1));
  // Adds lots with few distinct priorities, arrivals and places, so ties are common, and about one
  // in five is rejoined. The number passed in only makes the name unique.
  const auto add = [&](int i) {
    Lot* lot = Enqueue("L" + std::to_string(i), steps[random() % steps.size()],
                       static_cast<int>(random() % 2), static_cast<int64_t>(random() % 4),
                       kNow + static_cast<int64_t>(random() % 600));
    lot->SetRejoin(static_cast<int>(random() % 5 == 0), 0);
    return lot;
  };
  LithoCluster cluster("LC");
  equipment_[0]->SetLithoCluster(&cluster);
  equipment_[0]->SetPreemption(true);
  enum Shape { kJoinedAtEnd, kJoinedAtFront, kSwappedNeighbours };
  int next = 0;
  for (int rule : {0, 1, 2, 3}) {
    for (Shape shape : {kJoinedAtEnd, kJoinedAtFront, kSwappedNeighbours}) {
      Queue().clear();
      for (int i = 0; i < 200; ++i) add(next++);
      // This first ranking puts the queue in order, so that the change made next leaves only a few
      // lots out of place.
      state_.RankLotQueue(equipment_[0], rule);
      if (shape == kJoinedAtEnd) {
        for (int i = 0; i < 5; ++i) add(next++);
      } else if (shape == kJoinedAtFront) {
        Lot* lot = add(next++);
        // The new lot was appended by the helper, so it is taken off the end and put at the front;
        // lots_ still owns it in between.
        Queue().pop_back();
        Queue().push_front(lot);
      } else {
        std::vector<Lot*> lots(Queue().begin(), Queue().end());
        for (int i = 0; i < 6; ++i) {
          // Taking the remainder by size minus one keeps the index at least one short of the last
          // element, so its right neighbour exists.
          const size_t at = random() % (lots.size() - 1);
          std::swap(lots[at], lots[at + 1]);
        }
        Queue().assign(lots.begin(), lots.end());
      }
      // Copied after the disturbance and before the ranking, since equal lots must keep the order
      // they have now, not the one from the first ranking.
      FactoryState::LotList expected = Queue();
      if (rule == RULE_FIFO_DISPATCH) state_.SortLotQueueFifo(expected);
      if (rule == RULE_RANK_DUE_DATE) state_.SortLotQueueDueDate(expected);
      if (rule == RULE_RANK_CR) state_.SortLotQueueCriticalRatio(expected);
      state_.SortLotQueueByStep(expected);
      state_.SortLotQueueFlaggedFirst(expected);

      state_.RankLotQueue(equipment_[0], rule);
      EXPECT_TRUE(std::equal(Queue().begin(), Queue().end(), expected.begin(), expected.end()))
          << "rule " << rule << ", shape " << shape;
    }
  }
  equipment_[0]->SetLithoCluster(nullptr);
}

// A ranking by priority and arrival or by due date remembers that it left
// the queue in order. Whatever the state's own operations did to the queue
// since, the next ranking must give the successive stable sorts' order, as
// a state that remembers nothing gives it.
TEST_F(FactoryStateRankingTest, ARememberedOrderGivesWayToEveryChangeSince) {
  std::mt19937 random(5);
  std::vector<Step*> steps;
  for (int i = 0; i < 4; ++i) steps.push_back(AddStep(10.0, i - 1));
  Equipment* tool = equipment_[0];
  FactoryState::LotList& queue = Queue();
  // Lots enter through the state's own add operation rather than by a direct push, so the state
  // gets to notice the change. A rejoined lot carries the id of this tool; otherwise the id is -1.
  const auto join = [&](bool rejoined) {
    const Step* step = steps[random() % steps.size()];
    lots_.push_back(std::make_unique<Lot>(0, route_->GetId(), step->GetId(), 0, 25, 0,
                                          kNow + static_cast<int64_t>(random() % 4),
                                          "L" + std::to_string(lots_.size()), "P"));
    Lot* lot = lots_.back().get();
    lot->SetPriority(static_cast<int>(random() % 2));
    lot->SetArrivalTime(static_cast<int64_t>(random() % 4));
    lot->SetRejoin(rejoined ? 1 : 0, rejoined ? tool->GetId() : -1);
    state_.AddToEquipmentQueue(tool, lot);
  };
  LithoCluster cluster("LC");
  FactoryState fresh;  // sorts without touching what state_ remembers
  fresh.SetModelData(&Model());
  fresh.AdvanceTime(kNow, "test");

  enum Change { kJoinedAtEnd, kJoinedAtFront, kLeftAndJoined, kOtherRuleBetween,
                kLithoOrderSince, kSortedByAModel };
  for (int rule : {RULE_FIFO_DISPATCH, RULE_RANK_DUE_DATE}) {
    const int other = rule == RULE_FIFO_DISPATCH ? RULE_RANK_DUE_DATE : RULE_FIFO_DISPATCH;
    for (Change change : {kJoinedAtEnd, kJoinedAtFront, kLeftAndJoined, kOtherRuleBetween,
                          kLithoOrderSince, kSortedByAModel}) {
      while (!queue.empty()) state_.RemoveFromEquipmentQueue(tool, queue.front());
      tool->SetLithoCluster(nullptr);
      for (int i = 0; i < 40; ++i) join(false);
      state_.RankLotQueue(tool, rule);
      switch (change) {
        case kJoinedAtEnd:
          for (int i = 0; i < 6; ++i) join(false);
          break;
        case kJoinedAtFront:
          join(true);
          break;
        case kLeftAndJoined:
          for (int i = 0; i < 3; ++i) {
            // The queue shrinks with each removal, so indexes 0, 5 and 10 take out the lots that
            // stood at 0, 6 and 12. With two joining afterwards, 39 lots remain.
            state_.RemoveFromEquipmentQueue(tool, *std::next(queue.begin(), 5 * i));
          }
          for (int i = 0; i < 2; ++i) join(false);
          break;
        case kOtherRuleBetween:
          // The queue is now in the other rule's order, so what was remembered for the first rule
          // no longer holds when that rule is used again.
          state_.RankLotQueue(tool, other);
          join(false);
          break;
        case kLithoOrderSince:
          // No lot moves here; only the wanted order changes. A ranking that skipped its work
          // because rule and queue are unchanged would miss the order by place.
          tool->SetLithoCluster(&cluster);
          break;
        case kSortedByAModel:
          // Sorts the live queue directly with the opposite order, without RankLotQueue. The state
          // must not go on treating the queue as ordered by the rule.
          if (rule == RULE_FIFO_DISPATCH) state_.SortLotQueueDueDate(queue);
          else state_.SortLotQueueFifo(queue);
          break;
      }
      FactoryState::LotList expected = queue;
      if (rule == RULE_FIFO_DISPATCH) fresh.SortLotQueueFifo(expected);
      else fresh.SortLotQueueDueDate(expected);
      // Only the litho case has a cluster set, and preemption is never turned on in this test, so
      // no flagged-first sort belongs in the reference.
      if (tool->GetLithoCluster() != nullptr) fresh.SortLotQueueByStep(expected);

      state_.RankLotQueue(tool, rule);
      EXPECT_TRUE(std::equal(queue.begin(), queue.end(), expected.begin(), expected.end()))
          << "rule " << rule << ", change " << change;
    }
  }
  tool->SetLithoCluster(nullptr);
}

// E1 and E2 rank the lot and so are the candidates. E3 is up and flagged as well but does not rank
// the lot, so it must never be chosen; E0 is not flagged.
class FastEquipmentTest : public FactoryStateRankingTest {
 protected:
  void SetUp() override {
    FactoryStateRankingTest::SetUp();
    lot_ = Enqueue("L", AddStep(10));
    for (int i = 1; i <= 3; ++i) {
      equipment_[i]->SetSelectFast(true);
      access_.SetUp(*equipment_[i], true);
    }
    access_.Rank(*lot_, equipment_[1]);
    access_.Rank(*lot_, equipment_[2]);
  }
  // Without a time entry a lot takes 1800 s, divided by the efficiency.
  void SetTime(int index, double seconds) {
    // Inverts the division: for 100.9 seconds the efficiency is 1800 / 100.9, about 17.84, and
    // 1800 divided by that returns 100.9.
    state_.SetEquipmentEfficiency(equipment_[index], 1800.0 / seconds);
  }
  Lot* lot_ = nullptr;
};

// Times are cut to whole seconds before comparing. With 100.4 against 100.9 both count as 100, so
// E2 wins although E1 is slightly faster; with 99.9 against 100.4 it is 99 against 100 and E1
// wins. The fractions stay clear of whole numbers, so rounding in the division cannot tip a case.
TEST_F(FastEquipmentTest, TheShortestWholeSecondTimeWinsAndTiesGoToTheHigherId) {
  const struct {
    double e1, e2;
    int fast;
  } cases[] = {
      {100.9, 100.4, 2},
      {100.4, 100.9, 2},  // both 100 s: the higher id
      {99.9, 100.4, 1},
      {100.4, 99.9, 2},
  };
  for (const auto& c : cases) {
    SetTime(1, c.e1);
    SetTime(2, c.e2);
    state_.UpdateLotFastEquipment(lot_);
    Equipment* fast = equipment_[c.fast];
    // Maps 1 to 2 and 2 to 1, the other of the two candidates.
    Equipment* slow = equipment_[3 - c.fast];
    EXPECT_TRUE(state_.IsLotFastEquipment(lot_, fast)) << c.e1 << " " << c.e2;
    EXPECT_FALSE(state_.HasFasterEquipment(lot_, fast));
    EXPECT_TRUE(state_.HasFasterEquipment(lot_, slow));
    // Also for an equipment the lot does not wait for.
    EXPECT_TRUE(state_.HasFasterEquipment(lot_, equipment_[3]));
  }
}

// Both candidates start with the same default time, so the higher id, E2, wins. Taking E2 down
// leaves E1, and unflagging E1 leaves none; then no equipment may be told that a faster one
// exists, or the lot could be held back for nothing.
TEST_F(FastEquipmentTest, DownOrUnflaggedCandidatesLeaveNoFastEquipment) {
  state_.UpdateLotFastEquipment(lot_);
  ASSERT_TRUE(state_.IsLotFastEquipment(lot_, equipment_[2]));

  access_.SetUp(*equipment_[2], false);
  state_.UpdateLotFastEquipment(lot_);
  EXPECT_TRUE(state_.IsLotFastEquipment(lot_, equipment_[1]));

  equipment_[1]->SetSelectFast(false);
  state_.UpdateLotFastEquipment(lot_);
  for (Equipment* equipment : equipment_) {
    EXPECT_FALSE(state_.HasFasterEquipment(lot_, equipment)) << equipment->GetName();
    EXPECT_FALSE(state_.IsLotFastEquipment(lot_, equipment)) << equipment->GetName();
  }
}

// The lot X sits in E0's list but no equipment ranks it through the access helper, so it has no
// candidates. Updating it must not disturb the entry already stored for the other lot.
TEST_F(FastEquipmentTest, ALotInNoEquipmentQueueKeepsItsEntry) {
  state_.UpdateLotFastEquipment(lot_);
  Lot* elsewhere = Enqueue("X", AddStep(10));
  state_.UpdateLotFastEquipment(elsewhere);
  EXPECT_FALSE(state_.HasFasterEquipment(elsewhere, equipment_[1]));
  EXPECT_TRUE(state_.IsLotFastEquipment(lot_, equipment_[2]));
}

// Ranks a queue of 1,000 lots under each rule and prints the time per
// ranking: a shuffled queue, then the same queue again unchanged.
TEST_F(FactoryStateRankingTest, BenchmarkRankingAThousandLots) {
  std::mt19937 random(11);
  std::vector<Step*> steps;
  for (int i = 0; i < 20; ++i) steps.push_back(AddStep(60.0 + i));
  for (int i = 0; i < 1000; ++i) {
    Enqueue("L" + std::to_string(i), steps[random() % steps.size()],
            static_cast<int>(random() % 5), static_cast<int64_t>(random() % 10000),
            kNow + static_cast<int64_t>(random() % 864000));
  }
  constexpr int kRounds = 20;
  for (int rule : {RULE_FIFO_DISPATCH, RULE_RANK_DUE_DATE, RULE_RANK_CR}) {
    std::vector<Lot*> start(Queue().begin(), Queue().end());
    double shuffled = 0;
    double unchanged = 0;
    for (int round = 0; round < kRounds; ++round) {
      // Every round gets a new permutation of the same lots. The second ranking then runs on the
      // order the first one left, which measures the cost when nothing has to move.
      std::shuffle(start.begin(), start.end(), random);
      Queue().assign(start.begin(), start.end());
      auto t0 = std::chrono::steady_clock::now();
      state_.RankLotQueue(equipment_[0], rule);
      auto t1 = std::chrono::steady_clock::now();
      state_.RankLotQueue(equipment_[0], rule);
      auto t2 = std::chrono::steady_clock::now();
      shuffled += std::chrono::duration<double, std::micro>(t1 - t0).count();
      unchanged += std::chrono::duration<double, std::micro>(t2 - t1).count();
    }
    // The sums are divided by the number of rounds, so the figures are mean microseconds for one
    // ranking.
    consolePrintf("rank 1000 lots, rule %d: %.1f us shuffled, %.1f us unchanged\n", rule,
                  shuffled / kRounds, unchanged / kRounds);
  }
}

}  // namespace

}  // namespace factory_state_ranking_test
