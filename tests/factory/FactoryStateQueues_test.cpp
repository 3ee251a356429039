#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <functional>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "../support/FreshModelStore.h"
#include "FactoryStateTestAccess.h"
#include "SimulatorModelAPI.h"
#include "factory/FactoryState.h"
#include "factory/QueueLot.h"
#include "kernel/Console.h"
#include "kernel/RunStop.h"
#include "model/DedicationManager.h"
#include "model/Equipment.h"
#include "model/EquipmentGroup.h"
#include "model/Kanban.h"
#include "model/Lot.h"
#include "model/ModelData.h"
#include "model/OutputSwitches.h"
#include "model/Product.h"
#include "model/PushPull.h"
#include "model/Recipe.h"
#include "model/Route.h"
#include "model/RuleAttribute.h"
#include "model/RuleAttributeStore.h"
#include "model/Step.h"
#include "model/UserDefineValueStore.h"
#include "model/Workcenter.h"

namespace factory_state_queues_test {

namespace {

constexpr int64_t kNow = 86400;  // 1970-01-02 00:00:00

// Route R1: S1 at group G0 (equipment E0, E1, E2; work centre W1), S2 at
// group G1 (E3), S3 at G1 as an alternative step of S2. Recipe RA at every
// step, product P1 with workload group G1. Lots are made with new: the state
// destroys those it removes, the fixture the rest.
class FactoryStateQueuesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    freshModelStore(0, 10 * kNow);
    route_ = Add(new Route("R1", nullptr), &ModelData::AddRoute);
    g0_ = Add(new EquipmentGroup(nullptr, nullptr, "G0"), &ModelData::AddEquipmentGroup);
    g1_ = Add(new EquipmentGroup(nullptr, nullptr, "G1"), &ModelData::AddEquipmentGroup);
    for (int i = 0; i < 4; ++i) {
      e_.push_back(Add(new Equipment("E" + std::to_string(i)), &ModelData::AddEquipment));
      e_.back()->SetEquipmentType(2);
    }
    recipe_ = Add(new Recipe("RA"), &ModelData::AddRecipe);
    product_ = Add(new Product("P1", nullptr, nullptr, 0), &ModelData::AddProduct);
    product_->SetWorkloadGroup(g1_);
    product_->SetWorkloadTotal(2.5);
    Model().AppendToList(product_);
    w1_ = Add(new Workcenter("W1"), &ModelData::AddWorkcenter);
    Model().AppendToList(w1_);
    s1_ = AddStep("S1", g0_);
    s1_->SetWorkcenter(w1_);
    // S1 is a route step under its head step: schedule rows name the pair.
    auto* head = new Step("S1", route_);
    Model().AddStep(head);
    s1_->SetStepType(Step::kInRoute);
    s1_->SetGroupStep(head);
    s2_ = AddStep("S2", g1_);
    s2_->SetWorkload(1.0);
    s3_ = AddStep("S3", g1_);
    s3_->SetStepType(Step::kSubStep);
    s3_->SetGroupStep(s2_);
    dedication_ = std::make_unique<DedicationManager>(&Model());
    for (const Step* step : {s1_, s2_, s3_}) dedication_->AddGroupRecipe(step);

    state_.SetModelData(&Model());
    state_.SetDedicationManager(dedication_.get());
    state_.Init(4, 2, Model().GetRouteCount());
    state_.AdvanceTime(kNow, "test");
    for (int i = 0; i < 3; ++i) state_.AddEquipmentToGroup(nullptr, e_[i], g0_);
    state_.AddEquipmentToGroup(nullptr, e_[3], g1_);
  }
  void TearDown() override {
    dedication_.reset();
    ModelData::ResetForTests();
  }

  static ModelData& Model() { return *ModelData::GetInstance(); }
  template <class Record>
  static Record* Add(Record* record, void (ModelData::*add)(Record*)) {
    (Model().*add)(record);
    return record;
  }
  Step* AddStep(const std::string& name, EquipmentGroup* group) {
    auto* step = new Step(name, route_);
    step->SetEquipmentGroup(group);
    step->SetRecipe(recipe_);
    Model().AddStep(step);
    route_->AddStep(step);
    return step;
  }

  // A lot at the step, in the group of the step.
  Lot* NewLot(const std::string& name, const Step* step = nullptr, int quantity = 25) {
    if (step == nullptr) step = s1_;
    Lot* lot = state_.CreateLot(product_->GetId(), route_->GetId(), step->GetId(),
                                recipe_->GetId(), quantity, 0, 0, name, "P");
    lot->SetGroupId(step->GetEquipmentGroup()->GetId());
    live_.insert(lot);
    return lot;
  }
  // A, B and C arrive at g0 in turn; C rejoins at e0, so it goes first.
  std::array<Lot*, 3> EnqueueWithRejoinedLast() {
    Lot* a = NewLot("A");
    Lot* b = NewLot("B");
    Lot* c = NewLot("C");
    c->SetRejoin(1, e_[0]->GetId());
    for (Lot* lot : {a, b, c}) state_.EnqueueLot(lot, g0_, nullptr);
    return {a, b, c};
  }
  void Remove(Lot* lot) {
    live_.erase(lot);
    state_.RemoveLot(lot);
  }
  void Dequeue(Lot* lot) {
    live_.erase(lot);
    state_.DequeueLot(lot);
  }
  void Blacklist(Equipment* equipment) {
    dedication_->AddBlacklistEntry(equipment, nullptr, recipe_, Model().GetDefaultProduct(),
                                   Model().GetDefaultRoute(), Model().GetDefaultStage(), 0,
                                   100 * kNow);
    dedication_->ApplyDedication(dedication_->GetPendingChanges().back());
  }
  Kanban* AddKanban(const std::string& name, Step* at) {
    auto* kanban = new Kanban(name, route_, at, at, 10);
    Model().AddKanban(kanban);
    Model().AddKanbanStartingAt(at, kanban);
    return kanban;
  }
  // A push-pull segment starting at the step; the wait lists are sized.
  int AddPushPull(Step* at) {
    auto* segment = new PushPull("PP");  // its pull index is its id
    Model().AddPushPull(segment);
    Model().AddPushPullStartingAt(at, segment);
    Model().SetOption(OPTION_PUSH_PULL, true);
    state_.InitPushPullWaitLists(segment->GetPullId() + 1 - state_.CountPushPullWaitLists());
    return segment->GetPullId();
  }
  // A rule attribute that every lot matches, or only the named lot.
  void AddRule(int priority, const std::string& lot = "") {
    auto rule = std::make_unique<RuleAttribute>("RULE", nullptr, nullptr, nullptr, nullptr, nullptr,
                                                nullptr, lot, 0, 100 * kNow, priority, 0, 0, false);
    RuleAttribute* record = Model().GetRuleAttributeStore().Add(std::move(rule));
    if (lot.empty()) {
      Model().GetRuleAttributeStore().FileUnnamed(record);
    } else {
      Model().GetRuleAttributeStore().FileByLot(record, false);
    }
  }
  // A schedule row of the lot on the equipment at S1.
  RuleAttribute* AddScheduleRow(Equipment* equipment, const std::string& lot, int priority) {
    auto row = std::make_unique<RuleAttribute>("ROW", equipment, nullptr, nullptr, route_, s1_,
                                               nullptr, lot, 0, 100 * kNow, priority, 7, 0, false);
    row->SetParam(1, 4.5);
    RuleAttribute* record = Model().GetRuleAttributeStore().Add(std::move(row));
    Model().GetRuleAttributeStore().FileScheduled(record);
    return record;
  }
  void SwitchesWithTrace(bool on) {
    auto switches = std::make_unique<OutputSwitches>();
    if (on) switches->SetOn(SWITCH_DISPATCH_TRACE);
    Model().SetOutputSwitches(std::move(switches));
  }

  template <class Lots>
  static std::string Names(const Lots& lots) {
    std::string names;
    for (const Lot* lot : lots) names += lot->GetName() + " ";
    return names;
  }

  FactoryState state_;
  FactoryStateTestAccess access_{state_};
  std::unique_ptr<DedicationManager> dedication_;
  Route* route_ = nullptr;
  EquipmentGroup* g0_ = nullptr;
  EquipmentGroup* g1_ = nullptr;
  std::vector<Equipment*> e_;
  Recipe* recipe_ = nullptr;
  Product* product_ = nullptr;
  Workcenter* w1_ = nullptr;
  Step* s1_ = nullptr;
  Step* s2_ = nullptr;
  Step* s3_ = nullptr;
  // The lots made for the test and not destroyed yet; the state owns them.
  std::set<Lot*> live_;
};

// --- enqueue and the queue an equipment dispatches from ----------------------

TEST_F(FactoryStateQueuesTest, ArrivalsQueueInOrderAndARejoinedLotGoesFirst) {
  const auto [a, b, c] = EnqueueWithRejoinedLast();

  EXPECT_EQ(Names(state_.ViewGroupQueue(g0_)), "C A B ");
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(Names(state_.ViewEquipmentQueue(e_[i])), "C A B ") << i;
    EXPECT_TRUE(state_.IsRerankNeeded(e_[i])) << i;
  }
  EXPECT_EQ(Names(state_.ViewEquipmentQueue(e_[3])), "");
  EXPECT_EQ(Names(state_.ViewWorkcenterQueue(w1_)),
            "A B C ");  // appended always
  EXPECT_EQ(state_.GetLotRankedCount(c), 3);
  EXPECT_TRUE(state_.IsLotInGroupQueue(a));
  EXPECT_TRUE(state_.IsLotInEquipmentQueue(a));
  EXPECT_EQ(state_.GetGroupQueueSize(g0_), 3);
  EXPECT_EQ(state_.GetGroupQueueQuantity(g0_), 75);
  EXPECT_EQ(state_.GetWorkcenterQueueSize(w1_), 3);
  EXPECT_EQ(state_.GetWorkcenterQueueQuantity(w1_), 75);
  EXPECT_EQ(state_.GetGroupQueueSize(nullptr), 0);
  EXPECT_EQ(state_.GetGroupQueueQuantity(nullptr), 0);
  EXPECT_EQ(state_.GetLotRankedCount(nullptr), 0);
  EXPECT_FALSE(state_.IsLotInGroupQueue(nullptr));
}

TEST_F(FactoryStateQueuesTest, WithoutWorkcenterQueuesTheOtherQueuesKeepTheirOrder) {
  state_.KeepWorkcenterQueues(false);
  const auto [a, b, c] = EnqueueWithRejoinedLast();
  EXPECT_EQ(Names(state_.ViewGroupQueue(g0_)), "C A B ");
  for (int i = 0; i < 3; ++i) EXPECT_EQ(Names(state_.ViewEquipmentQueue(e_[i])), "C A B ") << i;
  EXPECT_EQ(state_.GetWorkcenterQueueSize(w1_), 0);

  // A lot leaves its queues, and the node it gave back serves the next join.
  state_.WithdrawLot(a);
  state_.EnqueueLot(a, g0_, nullptr);
  EXPECT_EQ(Names(state_.ViewGroupQueue(g0_)), "C B A ");
  for (int i = 0; i < 3; ++i) EXPECT_EQ(Names(state_.ViewEquipmentQueue(e_[i])), "C B A ") << i;
  EXPECT_EQ(state_.GetWorkcenterQueueSize(w1_), 0);
  EXPECT_EQ(state_.GetLotRankedCount(a), 3);
}

TEST_F(FactoryStateQueuesTest, ASharedQueueEquipmentDispatchesFromItsGroupQueue) {
  e_[1]->SetHomogeneous(true);
  Lot* a = NewLot("A");
  state_.EnqueueLot(a, g0_, nullptr);
  EXPECT_EQ(Names(state_.ViewEquipmentQueue(e_[0])), "A ");
  EXPECT_EQ(Names(state_.ViewEquipmentQueue(e_[1])), "");
  EXPECT_EQ(Names(state_.ViewEquipmentQueue(e_[2])), "A ");

  FactoryState::LotList queue;
  state_.GetLotQueue(e_[1], queue);
  EXPECT_EQ(Names(queue), "A ");
  EXPECT_EQ(state_.GetLotQueueSize(e_[1]), 1);
  EXPECT_EQ(state_.CountLotQueue(e_[1]), 1);
  state_.SetCurrentLotQueue(e_[1]);
  EXPECT_EQ(state_.GetCurrentQueuePointer(e_[1]), &state_.ViewGroupQueue(g0_));
  state_.SetCurrentLotQueue(e_[0]);
  EXPECT_EQ(state_.GetCurrentQueuePointer(e_[0]), &state_.ViewEquipmentQueue(e_[0]));
  EXPECT_EQ(Names(state_.GetCurrentLotQueue(e_[0])), "A ");
}

// The queue an equipment dispatches from is remembered after the first
// question: each change of its shared-queue flag or of its groups must be
// seen by the next question, whichever of the askers comes first.
TEST_F(FactoryStateQueuesTest, ARememberedDispatchQueueFollowsEachChangeOfFlagOrGroup) {
  e_[1]->SetHomogeneous(true);
  state_.EnqueueLot(NewLot("A"), g0_, nullptr);
  state_.EnqueueLot(NewLot("B", s2_), g1_, nullptr);
  state_.EnqueueLot(NewLot("C", s2_), g1_, nullptr);
  ASSERT_EQ(state_.CountLotQueue(e_[1]), 1);  // G0's queue, now remembered

  const struct {
    const char* change;
    void (*apply)(FactoryState&, Equipment*, EquipmentGroup* g0, EquipmentGroup* g1);
    const FactoryState::LotList* (*queue)(const FactoryState&, Equipment*, EquipmentGroup* g0,
                                          EquipmentGroup* g1);
    int32_t lots;
  } steps[] = {
      {"own queue",
       [](FactoryState&, Equipment* e, EquipmentGroup*, EquipmentGroup*) {
         e->SetHomogeneous(false);
       },
       [](const FactoryState& s, Equipment* e, EquipmentGroup*, EquipmentGroup*) {
         return &s.ViewEquipmentQueue(e);
       },
       0},
      {"shared again",
       [](FactoryState&, Equipment* e, EquipmentGroup*, EquipmentGroup*) {
         e->SetHomogeneous(true);
       },
       [](const FactoryState& s, Equipment*, EquipmentGroup* g0, EquipmentGroup*) {
         return &s.ViewGroupQueue(g0);
       },
       1},
      {"moved to G1",
       [](FactoryState& s, Equipment* e, EquipmentGroup* g0, EquipmentGroup* g1) {
         s.AddEquipmentToGroup(nullptr, e, g1);
         s.RemoveEquipmentFromGroup(nullptr, e, g0);
       },
       [](const FactoryState& s, Equipment*, EquipmentGroup*, EquipmentGroup* g1) {
         return &s.ViewGroupQueue(g1);
       },
       2},
  };
  for (const auto& step : steps) {
    step.apply(state_, e_[1], g0_, g1_);
    const FactoryState::LotList* expected = step.queue(state_, e_[1], g0_, g1_);
    EXPECT_EQ(state_.GetLotQueueSize(e_[1]), step.lots) << step.change;
    EXPECT_EQ(state_.CountLotQueue(e_[1]), step.lots) << step.change;
    state_.SetCurrentLotQueue(e_[1]);
    EXPECT_EQ(state_.GetCurrentQueuePointer(e_[1]), expected) << step.change;
    // Another equipment's answer is unchanged by the same change.
    EXPECT_EQ(state_.CountLotQueue(e_[3]), 2) << step.change;
  }
}

TEST_F(FactoryStateQueuesTest, ASharedQueueEquipmentOutsideExactlyOneGroupStopsTheRun) {
  e_[1]->SetHomogeneous(true);
  const std::string two_groups =
      "ERROR: 1970-01-02 00:00:00,GetLotQueue Homogenous equipment, more than "
      "one EG,E1,2\n";
  const std::string no_group =
      "ERROR: 1970-01-02 00:00:00,GetLotQueue "
      "Homogenous equipment, more than one EG,E1,0\n";
  state_.AddEquipmentToGroup(nullptr, e_[1], g1_);  // moved into a second group

  const struct {
    const char* name;
    void (*call)(FactoryState&, Equipment*);
  } asks[] = {
      {"CountLotQueue", [](FactoryState& s, Equipment* e) { s.CountLotQueue(e); }},
      {"GetLotQueueSize", [](FactoryState& s, Equipment* e) { s.GetLotQueueSize(e); }},
      {"SetCurrentLotQueue", [](FactoryState& s, Equipment* e) { s.SetCurrentLotQueue(e); }},
      {"GetLotQueue",
       [](FactoryState& s, Equipment* e) {
         FactoryState::LotList lots;
         s.GetLotQueue(e, lots);
       }},
  };
  for (const auto& ask : asks) {
    testing::internal::CaptureStdout();
    EXPECT_THROW(ask.call(state_, e_[1]), RunStop) << ask.name;
    EXPECT_EQ(testing::internal::GetCapturedStdout(), two_groups) << ask.name;
  }

  // In no group: CountLotQueue answers 0, the others stop.
  state_.RemoveEquipmentFromGroup(nullptr, e_[1], g0_);
  state_.RemoveEquipmentFromGroup(nullptr, e_[1], g1_);
  EXPECT_EQ(state_.CountLotQueue(e_[1]), 0);
  for (const auto& ask : asks) {
    if (std::string(ask.name) == "CountLotQueue") continue;
    testing::internal::CaptureStdout();
    EXPECT_THROW(ask.call(state_, e_[1]), RunStop) << ask.name;
    EXPECT_EQ(testing::internal::GetCapturedStdout(), no_group) << ask.name;
  }
}

TEST_F(FactoryStateQueuesTest, TheDispatchClassFollowsTheFirstMatchingRulePriority) {
  const struct {
    int priority;  // -1: no rule at all
    int dispatch_class;
  } cases[] = {{0, 11}, {3, 14}, {4, 15}, {1, 9999}, {7, 9999}, {-1, 9999}};
  int n = 0;
  for (const auto& c : cases) {
    const std::string name = "L" + std::to_string(n++);
    if (c.priority >= 0) AddRule(c.priority, name);
    Lot* lot = NewLot(name);
    lot->SetRuleAttributePriority(5);
    state_.EnqueueLot(lot, g0_, nullptr);
    EXPECT_EQ(lot->GetRuleAttributePriority(), c.dispatch_class) << c.priority;
  }
}

TEST_F(FactoryStateQueuesTest, DedicationAndPreemptionNarrowTheEquipmentQueues) {
  Blacklist(e_[2]);
  Lot* a = NewLot("A");
  state_.EnqueueLot(a, g0_, nullptr);
  EXPECT_EQ(state_.GetLotRankedCount(a), 2);
  EXPECT_EQ(Names(state_.ViewEquipmentQueue(e_[2])), "");

  // A lot sent back by a preemption equipment waits only there among the
  // others (but still in the group queue).
  e_[1]->SetPreemption(true);
  Lot* b = NewLot("B");
  state_.EnqueueLot(b, g0_, e_[1]);
  EXPECT_EQ(Names(state_.ViewEquipmentQueue(e_[0])), "A ");
  EXPECT_EQ(Names(state_.ViewEquipmentQueue(e_[1])), "A B ");
  EXPECT_EQ(Names(state_.ViewGroupQueue(g0_)), "A B ");

  // A lot no equipment may run still waits in the group queue.
  Blacklist(e_[0]);
  Blacklist(e_[1]);
  Lot* c = NewLot("C");
  state_.EnqueueLot(c, g0_, nullptr);
  EXPECT_EQ(state_.GetLotRankedCount(c), 0);
  EXPECT_EQ(Names(state_.ViewGroupQueue(g0_)), "A B C ");
}

TEST_F(FactoryStateQueuesTest, InScheduleModeOnlyScheduleEquipmentWithARowTakeTheLot) {
  Model().SetOption(OPTION_SCHEDULE_DISPATCH, true);
  e_[2]->SetSchedulePolicy(true);
  AddRule(0);  // would give dispatch class 11 outside schedule mode
  AddScheduleRow(e_[2], "A", 6);
  Lot* a = NewLot("A");
  Lot* b = NewLot("B");
  b->SetRuleAttributePriority(5);
  state_.EnqueueLot(a, g0_, nullptr);
  state_.EnqueueLot(b, g0_, nullptr);

  EXPECT_EQ(Names(state_.ViewEquipmentQueue(e_[0])), "");
  EXPECT_EQ(Names(state_.ViewEquipmentQueue(e_[1])), "");
  EXPECT_EQ(Names(state_.ViewEquipmentQueue(e_[2])), "A ");
  EXPECT_EQ(Names(state_.ViewGroupQueue(g0_)), "A B ");
  EXPECT_EQ(a->GetRuleAttributePriority(), 6);
  EXPECT_EQ(a->GetRuleAttributeValues().at(1), 4.5);
  EXPECT_EQ(b->GetRuleAttributePriority(), 5);  // the class step is skipped
}

TEST_F(FactoryStateQueuesTest, ARouteDedicationOfTheAgentKeepsTheLotOutOfEveryQueue) {
  Model().SetOption(OPTION_PIPE, true);
  AddKanban("K1", s1_);
  Lot* a = NewLot("A");
  state_.EnqueueLot(a, g0_, nullptr);  // the agent never allowed R1/RA at G0
  EXPECT_EQ(state_.GetKanbanWipCounts().at("K1"), 1);
  EXPECT_EQ(state_.GetGroupQueueSize(g0_), 0);
  EXPECT_EQ(state_.GetWorkcenterQueueSize(w1_), 0);
  EXPECT_EQ(state_.GetLotRankedCount(a), 0);

  Model().SetRouteDedicationFlag(route_, recipe_, g0_, true);
  state_.EnqueueLot(a, g0_, nullptr);
  EXPECT_EQ(state_.GetGroupQueueSize(g0_), 1);
}

// --- withdraw and kanbans
// ------------------------------------------------------

TEST_F(FactoryStateQueuesTest, WithdrawTakesTheLotOutOfEveryQueueAndEveryKanban) {
  const Kanban* k1 = AddKanban("K1", s1_);
  const Kanban* k2 = AddKanban("K2", s1_);
  Lot* a = NewLot("A");
  Lot* b = NewLot("B");
  state_.SetLotPosition(a, false);
  state_.AddLotToEquipment(a, e_[0]);
  a->SetDecision(e_[0]->GetId(), 3);
  state_.EnqueueLot(a, g0_, nullptr);
  state_.EnqueueLot(b, g0_, nullptr);
  EXPECT_EQ(a->GetWaitingKanbans(), (std::vector<const Kanban*>{k1, k2}));
  EXPECT_EQ(state_.GetKanbanWipCounts(), (std::map<std::string, int32_t>{{"K1", 2}, {"K2", 2}}));

  state_.WithdrawLot(a);
  EXPECT_EQ(Names(state_.ViewGroupQueue(g0_)), "B ");
  EXPECT_EQ(Names(state_.ViewWorkcenterQueue(w1_)), "B ");
  for (int i = 0; i < 3; ++i) EXPECT_EQ(Names(state_.ViewEquipmentQueue(e_[i])), "B ") << i;
  EXPECT_EQ(state_.GetLotRankedCount(a), 0);
  EXPECT_EQ(state_.GetKanbanWipCounts(), (std::map<std::string, int32_t>{{"K1", 1}, {"K2", 1}}));
  EXPECT_FALSE(a->HasDecisionFor(e_[0]->GetId()));
  EXPECT_TRUE(state_.IsLotInFactory(a));
  EXPECT_EQ(state_.GetLotEquipment(a), e_[0]);

  // A lot inside a kanban is not counted for it.
  b->AddKanban(0, "K1", kNow);
  state_.WithdrawLot(b);
  EXPECT_EQ(state_.GetKanbanWipCounts(), (std::map<std::string, int32_t>{{"K1", 1}, {"K2", 0}}));
}

// Two records of one name (one per step) count into and out of one entry;
// an entry brought back to 0 stays listed.
TEST_F(FactoryStateQueuesTest, KanbanRecordsOfOneNameShareOneCount) {
  AddKanban("K", s1_);
  AddKanban("K", s2_);
  Lot* a = NewLot("A");
  Lot* b = NewLot("B", s2_);
  state_.EnqueueLot(a, g0_, nullptr);
  state_.EnqueueLot(b, g1_, nullptr);
  EXPECT_EQ(state_.GetKanbanWipCounts(), (std::map<std::string, int32_t>{{"K", 2}}));
  state_.WithdrawLot(b);
  EXPECT_EQ(state_.GetKanbanWipCounts(), (std::map<std::string, int32_t>{{"K", 1}}));
  state_.WithdrawLot(a);
  EXPECT_EQ(state_.GetKanbanWipCounts(), (std::map<std::string, int32_t>{{"K", 0}}));
}

// A copy of a family discarded while it waits (in its group queue, or held
// there for the agent) was counted into its step's kanbans and leaves the
// count; one already taken for processing was counted out then, and one
// whose arrival never came was never counted. The head stays counted.
TEST_F(FactoryStateQueuesTest, ADiscardedCopyLeavesTheKanbanCountOnlyIfItWasCountedIn) {
  AddKanban("K1", s1_);
  enum class Copy { kQueued, kHeldForTheAgent, kTakenForProcessing, kNotArrived };
  const struct {
    Copy copy;
    const char* name;
  } cases[] = {{Copy::kQueued, "queued"},
               {Copy::kHeldForTheAgent, "held for the agent"},
               {Copy::kTakenForProcessing, "taken for processing"},
               {Copy::kNotArrived, "arrival pending"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Model().SetOption(OPTION_PIPE, c.copy == Copy::kHeldForTheAgent);
    Model().SetRouteDedicationFlag(route_, recipe_, g0_, true);
    Lot* head = NewLot("HEAD");
    state_.SetLotPosition(head, false);
    state_.EnqueueLot(head, g0_, nullptr);
    Lot* copy = state_.CreateLotCopy(*head);
    live_.insert(copy);
    copy->SetChild(true);
    copy->SetParent(head);
    head->AddChild(copy);
    switch (c.copy) {
      case Copy::kQueued:
        state_.EnqueueLot(copy, g0_, nullptr);
        break;
      case Copy::kHeldForTheAgent:
        Model().SetRouteDedicationFlag(route_, recipe_, g0_, false);
        state_.EnqueueLot(copy, g0_, nullptr);
        ASSERT_EQ(state_.GetGroupQueueSize(g0_), 1);
        break;
      case Copy::kTakenForProcessing:
        state_.EnqueueLot(copy, g0_, nullptr);
        state_.WithdrawLot(copy);
        break;
      case Copy::kNotArrived:
        break;
    }
    copy->SetFinished(true);
    Dequeue(copy);
    EXPECT_EQ(state_.GetKanbanWipCounts().at("K1"), 1);

    state_.WithdrawLot(head);
    EXPECT_EQ(state_.GetKanbanWipCounts().at("K1"), 0);
    Remove(head);
  }
}

TEST_F(FactoryStateQueuesTest, LeavingAKanbanNeverEnteredStopsTheRunUnlessTheAgentIsOn) {
  AddKanban("K1", s1_);
  Lot* a = NewLot("L1");
  testing::internal::CaptureStdout();
  EXPECT_THROW(state_.WithdrawLot(a), RunStop);
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "K1 : WIP counting error, more leaving than incoming into the "
            "kanban,L1\n");

  Model().SetOption(OPTION_PIPE, true);
  testing::internal::CaptureStdout();
  state_.WithdrawLot(a);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  EXPECT_EQ(state_.GetKanbanWipCounts().at("K1"), 0);
}

TEST_F(FactoryStateQueuesTest, ALotWhoseGroupIdNamesNoGroupStillLeavesItsGroupQueue) {
  Lot* a = NewLot("A");
  state_.EnqueueLot(a, g0_, nullptr);
  a->SetGroupId(99);
  state_.WithdrawLot(a);
  EXPECT_EQ(state_.GetGroupQueueSize(g0_), 0);
}

TEST_F(FactoryStateQueuesTest, ALotQueuedTwiceLeavesByItsFirstOccurrence) {
  Lot* a = NewLot("A");
  Lot* b = NewLot("B");
  state_.EnqueueLot(a, g0_, nullptr);
  state_.EnqueueLot(b, g0_, nullptr);
  state_.EnqueueLot(a, g0_, nullptr);
  EXPECT_EQ(Names(state_.ViewGroupQueue(g0_)), "A B A ");
  b->SetPriority(0);
  state_.SortLotQueueFifo(access_.GroupQueue(*g0_));  // reordering keeps the nodes
  EXPECT_EQ(Names(state_.ViewGroupQueue(g0_)), "B A A ");
  state_.WithdrawLot(a);
  EXPECT_EQ(Names(state_.ViewGroupQueue(g0_)), "B A ");
  EXPECT_EQ(Names(state_.ViewEquipmentQueue(e_[0])),
            "B A ");  // the first A went
  state_.RemoveFromEquipmentQueue(e_[0], b);
  EXPECT_EQ(Names(state_.ViewEquipmentQueue(e_[0])), "A ");
  state_.WithdrawLot(b);
  state_.WithdrawLot(a);
  EXPECT_EQ(Names(state_.ViewGroupQueue(g0_)), "");
}

TEST_F(FactoryStateQueuesTest, ALotPutBackIntoAnEquipmentQueueLeavesEveryQueueOnWithdrawal) {
  Lot* a = NewLot("A");
  Lot* b = NewLot("B");
  state_.EnqueueLot(a, g0_, nullptr);
  state_.EnqueueLot(b, g0_, nullptr);
  // Out of E1's queue and back in: still one node there, at the end.
  state_.RemoveFromEquipmentQueue(e_[1], a);
  state_.AddToEquipmentQueue(e_[1], a);
  EXPECT_EQ(Names(state_.ViewEquipmentQueue(e_[1])), "B A ");
  EXPECT_EQ(state_.GetLotRankedCount(a), 3);

  // Twice round: after a put-back, and after a plain arrival.
  for (int round = 0; round < 2; ++round) {
    state_.WithdrawLot(a);
    for (int i = 0; i < 3; ++i) {
      EXPECT_EQ(Names(state_.ViewEquipmentQueue(e_[i])), "B ") << round << i;
    }
    EXPECT_EQ(Names(state_.ViewGroupQueue(g0_)), "B ") << round;
    EXPECT_FALSE(state_.IsLotInEquipmentQueue(a)) << round;
    state_.EnqueueLot(a, g0_, nullptr);
    EXPECT_EQ(Names(state_.ViewEquipmentQueue(e_[1])), "B A ") << round;
  }
}

// A lot of a large group holds more nodes than its entry keeps beside it:
// it leaves every queue in one withdrawal and joins them all again, and the
// equipment's lists afterwards, round after round.
TEST_F(FactoryStateQueuesTest, ALotOfALargeGroupLeavesAndJoinsEveryQueueAgain) {
  for (int i = 4; i < 14; ++i) {
    e_.push_back(Add(new Equipment("E" + std::to_string(i)), &ModelData::AddEquipment));
    e_.back()->SetEquipmentType(2);
  }
  // Init sizes the equipment lists afresh and forgets the memberships.
  state_.Init(14, 2, Model().GetRouteCount());
  for (size_t i = 0; i < e_.size(); ++i) {
    state_.AddEquipmentToGroup(nullptr, e_[i], i == 3 ? g1_ : g0_);
  }
  const auto in_every_queue = [this](const std::string& names) {
    std::string wrong;
    for (size_t i = 0; i < e_.size(); ++i) {
      if (i != 3 && Names(state_.ViewEquipmentQueue(e_[i])) != names) wrong += e_[i]->GetName();
    }
    return wrong;
  };
  Lot* a = NewLot("A");
  Lot* b = NewLot("B");
  for (int round = 0; round < 3; ++round) {
    state_.EnqueueLot(a, g0_, nullptr);
    state_.EnqueueLot(b, g0_, nullptr);
    EXPECT_EQ(state_.GetLotRankedCount(a), 13) << round;
    EXPECT_EQ(in_every_queue("A B "), "") << round;

    state_.WithdrawLot(a);
    EXPECT_EQ(in_every_queue("B "), "") << round;
    EXPECT_EQ(Names(state_.ViewGroupQueue(g0_)), "B ") << round;
    EXPECT_EQ(Names(state_.ViewWorkcenterQueue(w1_)), "B ") << round;
    EXPECT_FALSE(state_.IsLotInEquipmentQueue(a)) << round;

    state_.AddLotToEquipment(a, e_[5]);
    state_.AddProcessingLot(a, e_[5]);
    EXPECT_EQ(Names(state_.ViewContainedLots(e_[5])), "A ") << round;
    EXPECT_EQ(Names(state_.ViewProcessingLots(e_[5])), "A ") << round;
    state_.RecordLotProcessed(a, e_[5]);
    EXPECT_EQ(Names(state_.ViewProcessingLots(e_[5])), "") << round;
    EXPECT_EQ(Names(state_.ViewContainedLots(e_[5])), "A ") << round;
    state_.RemoveLotFromEquipment(a, e_[5]);
    EXPECT_EQ(Names(state_.ViewContainedLots(e_[5])), "") << round;

    state_.WithdrawLot(b);
    EXPECT_EQ(in_every_queue(""), "") << round;
    EXPECT_EQ(Names(state_.ViewGroupQueue(g0_)), "") << round;
  }
}

// The nodes a lot leaves behind are reused by the next insertions, into any
// kind of list: each list must read as if every node were new, and a lot
// that leaves must take out its own node, not one it handed on.
TEST_F(FactoryStateQueuesTest, ListsBuiltOfReusedNodesKeepTheirOrder) {
  Lot* a = NewLot("A");
  Lot* b = NewLot("B");
  Lot* c = NewLot("C");
  for (Lot* lot : {a, b, c}) state_.EnqueueLot(lot, g0_, nullptr);
  state_.WithdrawLot(b);  // five nodes spare: group, work centre, three equipment

  Lot* d = NewLot("D");
  Lot* e = NewLot("E");
  d->SetRejoin(1, e_[0]->GetId());
  state_.EnqueueLot(d, g0_, nullptr);  // at the front
  state_.EnqueueLot(e, g0_, nullptr);
  EXPECT_EQ(Names(state_.ViewGroupQueue(g0_)), "D A C E ");
  EXPECT_EQ(state_.GetGroupQueueSize(g0_), 4);
  EXPECT_EQ(Names(state_.ViewWorkcenterQueue(w1_)), "A C D E ");
  for (int i = 0; i < 3; ++i) EXPECT_EQ(Names(state_.ViewEquipmentQueue(e_[i])), "D A C E ") << i;

  state_.WithdrawLot(a);
  state_.WithdrawLot(e);
  state_.AddLotToEquipment(c, e_[0]);
  state_.AddLotToEquipment(d, e_[0]);
  state_.AddProcessingLot(d, e_[0]);
  EXPECT_EQ(Names(state_.ViewGroupQueue(g0_)), "D C ");
  EXPECT_EQ(state_.GetGroupQueueSize(g0_), 2);
  EXPECT_EQ(Names(state_.ViewWorkcenterQueue(w1_)), "C D ");
  EXPECT_EQ(Names(state_.ViewContainedLots(e_[0])), "C D ");
  EXPECT_EQ(Names(state_.ViewProcessingLots(e_[0])), "D ");

  state_.WithdrawLot(d);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(Names(state_.ViewEquipmentQueue(e_[i])), "C ") << i;
  EXPECT_EQ(Names(state_.ViewGroupQueue(g0_)), "C ");
  state_.RemoveLotFromEquipment(c, e_[0]);
  EXPECT_EQ(Names(state_.ViewContainedLots(e_[0])), "D ");
  EXPECT_EQ(Names(state_.ViewProcessingLots(e_[0])), "D ");
}

// --- held and processing lots
// --------------------------------------------------

TEST_F(FactoryStateQueuesTest, HeldLotsLessProcessingLotsAndTheEndOfProcessing) {
  Model().SetOption(OPTION_PIPE, true);  // the history records processed lots
  Lot* a = NewLot("A");
  Lot* b = NewLot("B");
  Lot* c = NewLot("C");
  for (Lot* lot : {a, b, c}) state_.AddLotToEquipment(lot, e_[0]);
  state_.AddProcessingLot(a, e_[0]);
  state_.AddProcessingLot(a, e_[0]);
  EXPECT_EQ(Names(state_.GetEquipmentLots(e_[0])), "B C ");
  EXPECT_EQ(Names(state_.ViewProcessingLots(e_[0])), "A A ");
  EXPECT_EQ(Names(state_.GetProcessingLots(e_[0])), "A A ");

  state_.SetEquipmentFreeTime(e_[0], 10, true);
  state_.RecordLotProcessed(a, e_[0]);
  EXPECT_EQ(Names(state_.ViewProcessingLots(e_[0])), "");
  EXPECT_EQ(state_.GetStoredEquipmentFreeTime(e_[0]), kNow);
  EXPECT_EQ(state_.GetProcessedLots(g0_, 5).CountRows(), 1u);
  EXPECT_EQ(Names(state_.GetEquipmentLots(e_[0])), "A B C ");

  state_.RemoveLotFromEquipment(b, e_[0]);
  EXPECT_EQ(state_.GetLotEquipment(b), nullptr);
  EXPECT_EQ(Names(state_.ViewContainedLots(e_[0])), "A C ");
  EXPECT_EQ(state_.GetLotEquipment(a), e_[0]);
  EXPECT_EQ(state_.GetLotEquipment(nullptr), nullptr);
  EXPECT_EQ(Names(state_.ViewProcessingLots(nullptr)), "");
}

// An equipment's held and processing lots, more of them than sit inline:
// every removal keeps the others in order, a lot held twice leaves with its
// first entry, a destroyed lot leaves both lists, and the lists fill again
// from empty.
TEST_F(FactoryStateQueuesTest, ManyHeldLotsLeaveFromAnyPlaceInOrder) {
  std::vector<Lot*> lots;
  for (const char* name : {"A", "B", "C", "D", "E", "F"}) {
    lots.push_back(NewLot(name));
    state_.AddLotToEquipment(lots.back(), e_[1]);
    state_.AddProcessingLot(lots.back(), e_[1]);
  }
  EXPECT_EQ(Names(state_.ViewContainedLots(e_[1])), "A B C D E F ");
  state_.RemoveLotFromEquipment(lots[2], e_[1]);
  state_.RecordLotProcessed(lots[0], e_[1]);
  EXPECT_EQ(Names(state_.ViewContainedLots(e_[1])), "A B D E F ");
  EXPECT_EQ(Names(state_.ViewProcessingLots(e_[1])), "B C D E F ");

  Dequeue(lots[4]);
  EXPECT_EQ(Names(state_.ViewContainedLots(e_[1])), "A B D F ");
  EXPECT_EQ(Names(state_.ViewProcessingLots(e_[1])), "B C D F ");

  state_.AddLotToEquipment(lots[0], e_[1]);
  EXPECT_EQ(Names(state_.ViewContainedLots(e_[1])), "A B D F A ");
  state_.RemoveLotFromEquipment(lots[0], e_[1]);
  EXPECT_EQ(Names(state_.ViewContainedLots(e_[1])), "B D F A ");

  for (Lot* lot : {lots[1], lots[3], lots[5], lots[0]}) {
    state_.RemoveLotFromEquipment(lot, e_[1]);
    state_.RecordLotProcessed(lot, e_[1]);
  }
  state_.RecordLotProcessed(lots[2], e_[1]);
  EXPECT_TRUE(state_.ViewContainedLots(e_[1]).empty());
  EXPECT_TRUE(state_.ViewProcessingLots(e_[1]).empty());
  state_.AddProcessingLot(lots[3], e_[1]);
  EXPECT_EQ(Names(state_.ViewProcessingLots(e_[1])), "D ");
  Dequeue(lots[3]);
  EXPECT_TRUE(state_.ViewProcessingLots(e_[1]).empty());
}

// --- positions, routes, products, workloads and stages
// -------------------------

TEST_F(FactoryStateQueuesTest, EnteringLotsCountPerProductRouteAndWorkloadGroup) {
  auto* r2 = Add(new Route("R2", nullptr), &ModelData::AddRoute);
  auto* p2 = Add(new Product("P2", nullptr, nullptr, 0), &ModelData::AddProduct);
  Model().AppendToList(p2);
  state_.Init(4, 2, Model().GetRouteCount());  // slots for R2 and P2
  state_.AdvanceTime(kNow + 5, "test");
  Lot* a = NewLot("A");
  Lot* b = NewLot("B", s2_);
  state_.SetLotPosition(a, true);
  state_.SetLotPosition(b, false);
  EXPECT_EQ(state_.CountLotsInFactory(), 2);
  EXPECT_EQ(state_.GetProductReleaseCount(product_), 2u);
  EXPECT_EQ(state_.GetProductLastReleaseTime(product_), kNow + 5);
  EXPECT_EQ(state_.GetProductLots(product_).size(), 2u);
  EXPECT_EQ(state_.GetRouteLots(route_).size(), 2u);
  EXPECT_DOUBLE_EQ(state_.GetGroupItemValue(product_), 2.5);
  FactoryState::LotSet all;
  state_.GetAllLotPositions(all);
  EXPECT_EQ(all, (FactoryState::LotSet{a, b}));

  state_.MoveLotToRoute(a, r2);
  EXPECT_EQ(a->GetRouteId(), r2->GetId());
  EXPECT_EQ(state_.GetRouteLots(route_), (FactoryState::LotSet{b}));
  EXPECT_EQ(state_.GetRouteLots(r2), (FactoryState::LotSet{a}));

  // Only a lot at a step of the workload group lowers it, never below 0.
  state_.ReduceProductWorkload(a);
  EXPECT_DOUBLE_EQ(state_.GetGroupItemValue(product_), 2.5);
  state_.ReduceProductWorkload(b);
  state_.ReduceProductWorkload(b);
  state_.ReduceProductWorkload(b);
  EXPECT_DOUBLE_EQ(state_.GetGroupItemValue(product_), 0.0);
  state_.AddProductWorkload(product_);
  EXPECT_DOUBLE_EQ(state_.GetGroupItemValue(product_), 2.5);

  state_.ResetProductReleaseCount(product_);
  EXPECT_EQ(state_.GetProductReleaseCount(product_), 0u);
  EXPECT_EQ(state_.GetProductReleaseCount(nullptr), 0u);
  EXPECT_EQ(state_.GetGroupItemValue(nullptr), 0.0);
  EXPECT_TRUE(state_.GetRouteLots(nullptr).empty());

  // A product move keeps the product sets in step.
  state_.MoveLotToProduct(a, p2);
  EXPECT_EQ(a->GetProductId(), p2->GetId());
  EXPECT_EQ(state_.GetProductLots(p2), (FactoryState::LotSet{a}));
  EXPECT_EQ(state_.GetProductLots(product_), (FactoryState::LotSet{b}));
}

// A lot of the factory is in the route and product sets of its own ids. One
// whose id was changed without the Move calls is named when it is destroyed,
// and still leaves the set it is in: no set may keep a destroyed lot.
TEST_F(FactoryStateQueuesTest, ALotMovedWithoutTheMoveCallsIsNamedAndLeavesNoSetBehind) {
  auto* r2 = Add(new Route("R2", nullptr), &ModelData::AddRoute);
  auto* p2 = Add(new Product("P2", nullptr, nullptr, 0), &ModelData::AddProduct);
  Model().AppendToList(p2);
  state_.Init(4, 2, Model().GetRouteCount());
  const std::string r1 = std::to_string(route_->GetId());
  const std::string r2_id = std::to_string(r2->GetId());
  const std::string p1 = std::to_string(product_->GetId());
  const std::string p2_id = std::to_string(p2->GetId());
  const struct {
    const char* name;
    bool placed;
    std::function<void(Lot&)> change;
    // The report after "ERROR: lot <id> (L) is not in the lot set of its ".
    std::vector<std::string> reports;
  } cases[] = {
      {"route id set directly", true, [&](Lot& l) { l.SetRouteId(r2->GetId()); },
       {"route " + r2_id + " but of route " + r1}},
      {"moved to a step of another route", true,
       [&](Lot& l) { l.SetPosition(r2->GetId(), s2_->GetId(), recipe_->GetId(), g1_->GetId()); },
       {"route " + r2_id + " but of route " + r1}},
      {"route id outside the tables", true, [](Lot& l) { l.SetRouteId(99); },
       {"route 99 but of route " + r1}},
      {"product id set directly", true, [&](Lot& l) { l.SetProductId(p2->GetId()); },
       {"product " + p2_id + " but of product " + p1}},
      {"both", true,
       [&](Lot& l) {
         l.SetRouteId(r2->GetId());
         l.SetProductId(p2->GetId());
       },
       {"route " + r2_id + " but of route " + r1, "product " + p2_id + " but of product " + p1}},
      {"through the Move calls", true,
       [&](Lot& l) {
         state_.MoveLotToRoute(&l, r2);
         state_.MoveLotToProduct(&l, p2);
       },
       {}},
      {"not in the factory", false, [&](Lot& l) { state_.MoveLotToRoute(&l, r2); }, {}},
  };
  for (const auto& c : cases) {
    Lot* lot = NewLot("L");
    if (c.placed) state_.SetLotPosition(lot, false);
    c.change(*lot);
    std::string expected;
    for (const std::string& report : c.reports) {
      expected += "ERROR: lot " + std::to_string(lot->GetId()) +
                  " (L) is not in the lot set of its " + report + "\n";
    }
    testing::internal::CaptureStdout();
    Dequeue(lot);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), expected) << c.name;
    for (const Route* route : {route_, r2}) {
      EXPECT_TRUE(state_.GetRouteLots(route).empty()) << c.name << " " << route->GetName();
    }
    for (const Product* product : {product_, p2}) {
      EXPECT_TRUE(state_.GetProductLots(product).empty()) << c.name << " " << product->GetName();
    }
    EXPECT_EQ(state_.CountLotsInFactory(), 0) << c.name;
  }
}

TEST_F(FactoryStateQueuesTest, StageCountsNeverGoBelowZero) {
  state_.CountLotAtStage(4);
  state_.CountLotAtStage(4);
  state_.DecrementStageLotCount(4);
  EXPECT_EQ(state_.GetStageLotCount(4), 1);
  EXPECT_EQ(state_.GetStageLotCountByText("4"), 1);
  EXPECT_EQ(state_.GetStageLotCountByText("4x"), 0);
  EXPECT_EQ(state_.GetStageLotCountByText(""), 0);
  state_.DecrementStageLotCount(4);
  state_.DecrementStageLotCount(4);
  state_.DecrementStageLotCount(9);  // absent: becomes 0
  EXPECT_EQ(state_.GetStageLotCount(4), 0);
  EXPECT_EQ(state_.GetStageLotCount(9), 0);
}

TEST_F(FactoryStateQueuesTest, SmallOperationsOfThePluginAndAgentInterfaces) {
  int value = 0;
  EXPECT_EQ(state_.GetEquipmentValue(e_[0], &value), &value);
  state_.SetEquipmentValue(e_[0], this);
  EXPECT_EQ(state_.GetEquipmentValue(e_[0], nullptr), this);
  state_.EraseEquipmentValue(e_[0]);
  EXPECT_EQ(state_.GetEquipmentValue(e_[0], nullptr), nullptr);

  state_.SetRerankFlag(e_[3], true);
  EXPECT_TRUE(state_.IsRerankFlagSet(e_[3]));
  state_.SetRerankFlag(e_[3], false);
  EXPECT_FALSE(state_.IsRerankFlagSet(e_[3]));

  Lot* a = NewLot("A");
  Lot* b = NewLot("B");
  state_.EnqueueLot(a, g0_, nullptr);
  state_.EnqueueLot(b, g0_, nullptr);
  EXPECT_EQ(Names(state_.GetLotsRankedNow(e_[0])), "");  // no queue set yet
  state_.SetCurrentLotQueue(e_[0]);
  b->SetMismatchTime(kNow);
  a->SetMismatchTime(kNow - 1);
  EXPECT_EQ(Names(state_.GetLotsRankedNow(e_[0])), "B ");
  FactoryState::LotList copy;
  state_.GetGroupLotQueue(g0_, copy);
  EXPECT_EQ(Names(copy), "A B ");
  EXPECT_EQ(Names(state_.GetWorkcenterLotQueue(w1_)), "A B ");
}

// --- the cleanup of destroyed lots
// ---------------------------------------------

TEST_F(FactoryStateQueuesTest, RemoveLotLeavesALotOutsideTheFactoryAlone) {
  Lot* a = NewLot("A");
  state_.EnqueueLot(a, g0_, nullptr);
  state_.RemoveLot(a);  // not in the factory: nothing happens, nothing is destroyed
  EXPECT_EQ(Names(state_.ViewGroupQueue(g0_)), "A ");
  EXPECT_EQ(a->GetName(), "A");
  state_.RemoveLot(nullptr);
  state_.DequeueLot(nullptr);

  // A detached copy shares the lot's id but none of its places.
  state_.SetLotPosition(a, false);
  const std::unique_ptr<Lot> copy = a->Clone();
  state_.RemoveLot(copy.get());   // not the lot of the factory: left alone
  state_.DequeueLot(copy.get());  // left alone as well: the copy is its maker's
  EXPECT_EQ(Names(state_.ViewGroupQueue(g0_)), "A ");
  EXPECT_TRUE(state_.IsLotInFactory(a));
}

TEST_F(FactoryStateQueuesTest, ADestroyedLotLeavesNoTraceInTheState) {
  AddPushPull(s1_);
  SwitchesWithTrace(false);
  Model().SetOption(OPTION_PIPE, true);
  Model().SetRouteDedicationFlag(route_, recipe_, g0_, true);
  for (bool by_remove : {true, false}) {
    Lot* parent = NewLot("PARENT");
    Lot* a = NewLot("A");
    a->SetParent(parent);
    parent->AddChild(a);
    Lot* child = NewLot("CHILD");
    child->SetParent(a);
    a->AddChild(child);
    state_.SetLotPosition(a, true);
    state_.EnqueueLot(a, g0_, nullptr);
    state_.AddLotToEquipment(a, e_[1]);
    state_.AddProcessingLot(a, e_[1]);
    Step* step = Model().GetStep(a->GetStepId());
    state_.SetLotDispatchScore(a, step, 3.0);
    ASSERT_EQ(state_.ViewPushPullWaitList(0).size(), 1u);

    if (by_remove) {
      Remove(a);
    } else {
      Dequeue(a);
    }
    // Every table is empty again (ASan reports any use of the lot).
    EXPECT_EQ(state_.GetGroupQueueSize(g0_), 0);
    EXPECT_EQ(state_.GetWorkcenterQueueSize(w1_), 0);
    for (int i = 0; i < 3; ++i) EXPECT_TRUE(state_.ViewEquipmentQueue(e_[i]).empty()) << i;
    EXPECT_TRUE(state_.ViewContainedLots(e_[1]).empty());
    EXPECT_TRUE(state_.ViewProcessingLots(e_[1]).empty());
    EXPECT_TRUE(state_.ViewPushPullWaitList(0).empty());
    EXPECT_EQ(state_.CountLotsInFactory(), 0);
    EXPECT_TRUE(state_.GetRouteLots(route_).empty());
    EXPECT_TRUE(state_.GetProductLots(product_).empty());
    EXPECT_EQ(parent->GetChildren(), std::vector<Lot*>());
    EXPECT_EQ(child->GetParent(), nullptr);
  }
}

// At the end of a run every lot the state owns goes with its places: the
// lots of the factory, the children they carry, and a child whose family
// head was destroyed before it (its parent link must not be followed).
TEST_F(FactoryStateQueuesTest, TheEndOfARunDestroysEveryOwnedLotAndEmptiesTheQueues) {
  Lot* head = NewLot("HEAD");
  state_.SetLotPosition(head, false);
  Lot* child = state_.CreateLotCopy(*head);
  child->SetChild(true);
  child->SetParent(head);
  head->AddChild(child);
  Lot* gone = NewLot("GONE");
  state_.SetLotPosition(gone, false);
  Lot* orphan = state_.CreateLotCopy(*gone);
  orphan->SetChild(true);
  orphan->SetParent(gone);  // the family was ended: gone's list no longer holds it
  Remove(gone);
  for (Lot* lot : {head, child, orphan}) state_.EnqueueLot(lot, g0_, nullptr);

  state_.DestroyRemainingLots();
  EXPECT_EQ(state_.CountLotsInFactory(), 0);
  EXPECT_EQ(state_.GetGroupQueueSize(g0_), 0);
  EXPECT_EQ(state_.GetWorkcenterQueueSize(w1_), 0);
  for (int i = 0; i < 3; ++i) EXPECT_TRUE(state_.ViewEquipmentQueue(e_[i]).empty()) << i;
  for (const Lot* lot : {head, child, orphan}) EXPECT_FALSE(state_.OwnsLot(lot));
  live_.clear();
}

// Releases, splits, exits and discards of a split family, many times over in
// a seeded random order; under AddressSanitizer any pointer left to a
// destroyed lot shows when a later operation walks the tables.
TEST_F(FactoryStateQueuesTest, AScenarioOfReleasesSplitsAndExitsLeavesNothingBehind) {
  AddKanban("K1", s2_);
  AddPushPull(s2_);
  SwitchesWithTrace(false);
  std::mt19937 random(7);
  std::vector<Lot*> in_factory;
  int released = 0;
  for (int round = 0; round < 400; ++round) {
    const int action = static_cast<int>(random() % 4);
    if (action == 0 || in_factory.empty()) {  // release and arrive at S1
      Lot* lot = NewLot("L" + std::to_string(released++));
      state_.SetLotPosition(lot, true);
      state_.CountLotAtStage(1);
      state_.EnqueueLot(lot, g0_, nullptr);
      in_factory.push_back(lot);
      continue;
    }
    Lot* lot = in_factory[random() % in_factory.size()];
    if (action == 1) {  // dispatch: take it, process it, move it on
      if (state_.IsLotInGroupQueue(lot)) {
        Equipment* equipment = e_[random() % 3];
        state_.WithdrawLot(lot);
        state_.AddLotToEquipment(lot, equipment);
        state_.AddProcessingLot(lot, equipment);
        state_.RecordLotProcessed(lot, equipment);
        state_.RemoveLotFromEquipment(lot, equipment);
        lot->SetPosition(route_->GetId(), s2_->GetId(), recipe_->GetId(), g1_->GetId());
        state_.EnqueueLot(lot, g1_, nullptr);
      }
    } else if (action == 2) {  // split: the child queues, later discarded
      Lot* child = state_.SplitOffLot(*lot, 1, 0);
      live_.insert(child);
      child->SetParent(lot);
      lot->AddChild(child);
      state_.SetLotPosition(child, false);
      state_.EnqueueLot(child, state_.ViewGroupQueue(g0_).empty() ? g1_ : g0_, nullptr);
      child->SetFinished(true);
      Dequeue(child);
    } else {  // exit, held by an equipment
      state_.AddLotToEquipment(lot, e_[3]);
      state_.AddProcessingLot(lot, e_[3]);
      in_factory.erase(std::find(in_factory.begin(), in_factory.end(), lot));
      Remove(lot);
    }
    // Every lot still queued is alive.
    for (const EquipmentGroup* group : {g0_, g1_}) {
      for (const Lot* queued : state_.ViewGroupQueue(group)) {
        EXPECT_EQ(live_.count(const_cast<Lot*>(queued)), 1u);
      }
    }
  }
  for (Lot* lot : in_factory) Remove(lot);
  EXPECT_EQ(state_.CountLotsInFactory(), 0);
  EXPECT_EQ(state_.GetGroupQueueSize(g0_) + state_.GetGroupQueueSize(g1_), 0);
  for (Equipment* equipment : e_) {
    EXPECT_TRUE(state_.ViewEquipmentQueue(equipment).empty());
    EXPECT_TRUE(state_.ViewContainedLots(equipment).empty());
    EXPECT_TRUE(state_.ViewProcessingLots(equipment).empty());
  }
  for (int32_t pull = 0; pull < state_.CountPushPullWaitLists(); ++pull) {
    EXPECT_TRUE(state_.ViewPushPullWaitList(pull).empty());
  }
  EXPECT_TRUE(live_.empty());
}

// --- refresh and push-pull
// -----------------------------------------------------

TEST_F(FactoryStateQueuesTest, APushPullStepRegistersTheLotOnceAndLogsEachTime) {
  const int pull = AddPushPull(s2_);
  SwitchesWithTrace(true);
  Lot* a = NewLot("A", s3_);  // an alternative step counts as its route step
  testing::internal::CaptureStdout();
  state_.EnqueueLot(a, g1_, nullptr);
  const std::string line = "===PushPullSignalSet===,1970-01-02 00:00:00,A," +
                           std::to_string(a->GetId()) + "," + std::to_string(pull) + "\n";
  EXPECT_EQ(testing::internal::GetCapturedStdout(), line);
  EXPECT_TRUE(a->GetPushPullMarker());

  // E3 already holds A: not added twice, but registered (once) and logged.
  testing::internal::CaptureStdout();
  state_.ComputePushPullSignalSet(e_[3], g1_);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), line);
  EXPECT_EQ(Names(state_.ViewEquipmentQueue(e_[3])), "A ");
  EXPECT_EQ(Names(state_.ViewPushPullWaitList(pull)), "A ");

  // With DISPATCH_TRACE off only the line goes.
  SwitchesWithTrace(false);
  Lot* b = NewLot("B", s2_);
  testing::internal::CaptureStdout();
  state_.EnqueueLot(b, g1_, nullptr);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  EXPECT_EQ(Names(state_.ViewPushPullWaitList(pull)), "A B ");
}

TEST_F(FactoryStateQueuesTest, AnUndedicatedLotLeavesTheEquipmentAndItsWaitButNotTheGroup) {
  const int pull = AddPushPull(s1_);
  SwitchesWithTrace(false);
  Lot* a = NewLot("A");
  Lot* b = NewLot("B");
  state_.EnqueueLot(a, g0_, nullptr);
  state_.EnqueueLot(b, g0_, nullptr);
  dedication_->AddBlacklistEntry(e_[0], nullptr, recipe_, product_, Model().GetDefaultRoute(),
                                 Model().GetDefaultStage(), 0, 100 * kNow);
  dedication_->ApplyDedication(dedication_->GetPendingChanges().back());
  state_.RemoveUndedicatedLots(e_[0]);
  EXPECT_EQ(Names(state_.ViewEquipmentQueue(e_[0])), "");
  EXPECT_EQ(Names(state_.ViewGroupQueue(g0_)), "A B ");
  EXPECT_EQ(state_.GetLotRankedCount(a), 2);
  EXPECT_EQ(Names(state_.ViewPushPullWaitList(pull)), "");

  // The dedication ends: the refresh brings both back, behind nothing.
  dedication_->RemoveDedication(dedication_->GetPendingChanges().back());
  state_.SetRerankFlag(e_[0], false);
  state_.RefreshEquipment(e_[0]);
  EXPECT_EQ(Names(state_.ViewEquipmentQueue(e_[0])), "A B ");
  EXPECT_EQ(state_.GetLotRankedCount(a), 3);
  EXPECT_TRUE(state_.IsRerankFlagSet(e_[0]));
  EXPECT_EQ(Names(state_.ViewPushPullWaitList(pull)), "A B ");
}

// E0 runs G0 and, for a while, G1 too. When it leaves G1 the refresh takes
// the G1 lots out of its queue, though the dedication (a recipe the lots'
// own group runs) would still allow them; they keep waiting at G1 for E3,
// in their push-pull wait. A lot E0 holds already is not touched.
TEST_F(FactoryStateQueuesTest, LeavingAGroupDropsItsLotsFromTheEquipmentQueue) {
  const int pull = AddPushPull(s2_);
  SwitchesWithTrace(false);
  state_.AddEquipmentToGroup(nullptr, e_[0], g1_);
  Lot* a = NewLot("A");
  Lot* b = NewLot("B", s2_);
  Lot* c = NewLot("C", s3_);  // an alternative step's lot waits at its own group
  Lot* held = NewLot("H", s2_);
  for (Lot* lot : {a, b, c, held}) {
    state_.EnqueueLot(lot, lot == a ? g0_ : g1_, nullptr);
  }
  state_.AddLotToEquipment(held, e_[0]);
  ASSERT_EQ(Names(state_.ViewEquipmentQueue(e_[0])), "A B C H ");

  ASSERT_TRUE(state_.RemoveEquipmentFromGroup(nullptr, e_[0], g1_));
  state_.SetRerankFlag(e_[0], false);
  state_.RefreshEquipment(e_[0]);
  EXPECT_EQ(Names(state_.ViewEquipmentQueue(e_[0])), "A H ");
  EXPECT_TRUE(state_.IsRerankFlagSet(e_[0]));
  EXPECT_EQ(Names(state_.ViewGroupQueue(g1_)), "B C H ");
  EXPECT_EQ(Names(state_.ViewEquipmentQueue(e_[3])), "B C H ");
  EXPECT_EQ(state_.GetLotRankedCount(b), 1);
  EXPECT_EQ(Names(state_.ViewPushPullWaitList(pull)), "B C H ");
  // E0's other group keeps its lot on every equipment that runs it.
  EXPECT_EQ(state_.GetLotRankedCount(a), 3);

  // Back in G1, E0 takes the waiting lots again, behind what it has.
  state_.AddEquipmentToGroup(nullptr, e_[0], g1_);
  state_.RefreshEquipment(e_[0]);
  EXPECT_EQ(Names(state_.ViewEquipmentQueue(e_[0])), "A H B C ");
}

TEST_F(FactoryStateQueuesTest, RefreshLeavesSharedQueueEquipmentAndScheduleGroupsAlone) {
  e_[1]->SetHomogeneous(true);
  Lot* a = NewLot("A");
  state_.EnqueueLot(a, g0_, nullptr);
  for (Equipment* equipment : e_) state_.SetRerankFlag(equipment, false);
  state_.RefreshEquipment(e_[1]);
  EXPECT_FALSE(state_.IsRerankFlagSet(e_[1]));
  EXPECT_EQ(Names(state_.ViewEquipmentQueue(e_[1])), "");

  // RefreshGroup walks E0, marks the shared-queue E1 and stops there.
  state_.RefreshGroup(g0_);
  EXPECT_TRUE(state_.IsRerankFlagSet(e_[0]));
  EXPECT_TRUE(state_.IsRerankFlagSet(e_[1]));
  EXPECT_FALSE(state_.IsRerankFlagSet(e_[2]));
  EXPECT_EQ(Names(state_.ViewEquipmentQueue(e_[0])), "A ");  // not added twice

  // With schedule mode on and a schedule equipment in the group, a
  // non-schedule equipment takes nothing from the group; the schedule one
  // only the lots with a row, whose priority and values they take.
  state_.WithdrawLot(a);
  e_[1]->SetHomogeneous(false);
  Model().SetOption(OPTION_SCHEDULE_DISPATCH, true);
  e_[2]->SetSchedulePolicy(true);
  Lot* b = NewLot("B");
  Lot* c = NewLot("C");
  state_.EnqueueLot(b, g0_, nullptr);
  state_.EnqueueLot(c, g0_, nullptr);
  EXPECT_EQ(state_.GetLotRankedCount(c), 0);
  AddScheduleRow(e_[2], "C", 2);
  state_.ComputePushPullSignalSet(e_[0], g0_);
  state_.ComputePushPullSignalSet(e_[2], g0_);
  EXPECT_EQ(Names(state_.ViewEquipmentQueue(e_[0])), "");
  EXPECT_EQ(Names(state_.ViewEquipmentQueue(e_[2])), "C ");
  EXPECT_EQ(c->GetRuleAttributePriority(), 2);
  EXPECT_EQ(c->GetRuleAttributeValues().at(1), 4.5);
}

TEST_F(FactoryStateQueuesTest, WaitListsAreInsertedAtTheFront) {
  const int pull = AddPushPull(s1_);
  SwitchesWithTrace(false);
  Lot* a = NewLot("A");
  state_.EnqueueLot(a, g0_, nullptr);
  const int32_t before = state_.CountPushPullWaitLists();
  state_.InitPushPullWaitLists(2);
  EXPECT_EQ(state_.CountPushPullWaitLists(), before + 2);
  EXPECT_TRUE(state_.ViewPushPullWaitList(pull).empty());
  EXPECT_EQ(Names(state_.ViewPushPullWaitList(pull + 2)), "A ");
  EXPECT_EQ(state_.GetPushPullWaitList(-1), nullptr);
  EXPECT_EQ(state_.GetPushPullWaitList(before + 2), nullptr);
  live_.erase(a);
  state_.DequeueLot(a);  // the lot is found under its moved index
  EXPECT_TRUE(state_.ViewPushPullWaitList(pull + 2).empty());
}

TEST_F(FactoryStateQueuesTest, ALotThePlugInPutIntoAnotherWaitListLeavesItWithTheFactory) {
  const int own = AddPushPull(s1_);
  const int other = AddPushPull(s2_);
  SwitchesWithTrace(false);
  for (bool by_remove : {true, false}) {
    SCOPED_TRACE(by_remove ? "removed" : "dequeued");
    Lot* a = NewLot("A");
    Lot* b = NewLot("B");
    for (Lot* lot : {a, b}) {
      state_.SetLotPosition(lot, true);
      state_.EnqueueLot(lot, g0_, nullptr);
    }
    ASSERT_EQ(Names(state_.ViewPushPullWaitList(own)), "A B ");
    // The plug-in copies both lots into the other list and B a second time.
    SimulatorModelAPI api;
    api.factory_state_ = &state_;
    SimulatorModelAPI::LotList* list = nullptr;
    api.GetPushPullWaitList(other, list);
    ASSERT_EQ(list, state_.GetPushPullWaitList(other));
    list->assign({a, b, b});
    if (by_remove) {
      Remove(a);
    } else {
      Dequeue(a);
    }
    // Counted, not named: a pointer left behind is to a destroyed lot.
    EXPECT_EQ(state_.ViewPushPullWaitList(other).size(), 2u);
    EXPECT_EQ(Names(state_.ViewPushPullWaitList(own)), "B ");
    Dequeue(b);
    EXPECT_TRUE(state_.ViewPushPullWaitList(other).empty());
    EXPECT_TRUE(state_.ViewPushPullWaitList(own).empty());
  }
}

// --- speed
// -----------------------------------------------------------------------

// 10,000 lots in 100 group queues of one equipment each: enqueue, withdraw
// from random places and remove, with the operations per second reported.
TEST(FactoryStateQueuesSpeed, TenThousandLotsInAHundredQueues) {
  constexpr int kQueues = 100;
  constexpr int kLots = 10000;
  ModelData::ResetForTests();
  ModelData& model = *ModelData::GetInstance();
  model.CreateDefaultObjects();
  auto* route = new Route("R", nullptr);
  model.AddRoute(route);
  std::vector<EquipmentGroup*> groups;
  std::vector<Step*> steps;
  std::vector<Equipment*> equipment;
  for (int q = 0; q < kQueues; ++q) {
    groups.push_back(new EquipmentGroup(nullptr, nullptr, "G" + std::to_string(q)));
    model.AddEquipmentGroup(groups.back());
    equipment.push_back(new Equipment("E" + std::to_string(q)));
    model.AddEquipment(equipment.back());
    steps.push_back(new Step("S" + std::to_string(q), route));
    steps.back()->SetEquipmentGroup(groups.back());
    model.AddStep(steps.back());
    route->AddStep(steps.back());
  }
  FactoryState state;
  state.SetModelData(&model);
  state.Init(kQueues, kQueues, model.GetRouteCount());
  for (int q = 0; q < kQueues; ++q) state.AddEquipmentToGroup(nullptr, equipment[q], groups[q]);

  std::vector<Lot*> lots;
  for (int i = 0; i < kLots; ++i) {
    const int q = i % kQueues;
    lots.push_back(state.CreateLot(0, route->GetId(), steps[q]->GetId(), 0, 25, 0, 0,
                                   "L" + std::to_string(i), "P"));
    lots.back()->SetGroupId(groups[q]->GetId());
  }
  std::mt19937 random(3);
  std::vector<Lot*> order = lots;
  std::shuffle(order.begin(), order.end(), random);

  const auto t0 = std::chrono::steady_clock::now();
  for (Lot* lot : lots) {
    state.SetLotPosition(lot, false);
    state.EnqueueLot(lot, groups[static_cast<size_t>(lot->GetGroupId())], nullptr);
  }
  const auto t1 = std::chrono::steady_clock::now();
  for (Lot* lot : order) state.WithdrawLot(lot);
  const auto t2 = std::chrono::steady_clock::now();
  for (Lot* lot : order) state.RemoveLot(lot);
  const auto t3 = std::chrono::steady_clock::now();

  auto rate = [](auto from, auto to) {
    const double seconds = std::chrono::duration<double>(to - from).count();
    return seconds > 0 ? kLots / seconds : 0.0;
  };
  consolePrintf(
      "queues: %d lots in %d queues: %.0f enqueue/s, %.0f "
      "withdraw/s, %.0f remove/s\n",
      kLots, kQueues, rate(t0, t1), rate(t1, t2), rate(t2, t3));
  EXPECT_EQ(state.CountLotsInFactory(), 0);
  for (EquipmentGroup* group : groups) EXPECT_EQ(state.GetGroupQueueSize(group), 0);
  ModelData::ResetForTests();
}

// Placing a lot copies the values the store holds under the lot's own name
// in the LOT scope: not another scope's, not the "*" fallback, and a later
// placement follows the store.
TEST_F(FactoryStateQueuesTest, PlacedLotsCarryACopyOfTheirUserDefinedValues) {
  UserDefineValueStore store;
  Model().SetUserDefineValueStore(&store);
  store.Set("A", SCOPE_LOT, "color", "blue");
  store.Set("A", SCOPE_LOT, "size", "7");
  store.Set("A", SCOPE_EQUIPMENT, "speed", "3");
  store.Set("*", SCOPE_LOT, "color", "any");
  Lot* a = NewLot("A");
  Lot* b = NewLot("A;1");
  state_.SetLotPosition(a, false);
  state_.SetLotPosition(b, false);
  EXPECT_EQ(a->ViewUserDefineValues(), (Lot::UserValues{{"color", "blue"}, {"size", "7"}}));
  EXPECT_TRUE(b->ViewUserDefineValues().empty());

  // A copy, not a view: the store changing leaves the lot as it was until
  // it is placed again; copies of the lot carry the values.
  store.Set("A", SCOPE_LOT, "color", "red");
  EXPECT_EQ(a->ViewUserDefineValues().at("color"), "blue");
  EXPECT_EQ(a->Clone()->ViewUserDefineValues().at("color"), "blue");
  state_.SetLotPosition(a, false);
  EXPECT_EQ(a->ViewUserDefineValues().at("color"), "red");
  store.Remove("A", SCOPE_LOT);
  state_.SetLotPosition(a, false);
  EXPECT_TRUE(a->ViewUserDefineValues().empty());
  Model().SetUserDefineValueStore(nullptr);
}

}  // namespace

}  // namespace factory_state_queues_test
