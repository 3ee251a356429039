// The dedication scheduler: which entries are in force from the load and
// which become timed changes, the changes of one instant applied together,
// the groups woken, the shared-queue case and the run window.
#include "control/DedicationScheduler.h"

#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "../equipment/MachineTestSupport.h"
#include "control/MachineSet.h"
#include "kernel/RunStop.h"
#include "model/DedicationEntry.h"
#include "model/DedicationManager.h"
#include "model/Recipe.h"

namespace dedication_scheduler_test {

namespace {

constexpr int64_t kHour = 3600;

class DedicationSchedulerTest : public MachineTest {
 protected:
  void SetUp() override {
    MachineTest::SetUp();
    Model().SetDedicationManager(std::make_unique<DedicationManager>(&Model()));
    step1_->SetRecipe(Model().FindOrAddRecipe("RA"));
    step2_->SetRecipe(Model().FindOrAddRecipe("RB"));
    Manager().AddGroupRecipe(step1_);
    Manager().AddGroupRecipe(step2_);
    second_ = AddEquipment("E2");
  }

  static DedicationManager& Manager() { return *Model().GetDedicationManager(); }
  DedicationEntry* Blacklist(Equipment* equipment, EquipmentGroup* group, const Step* step,
                             int64_t start, int64_t end) {
    Manager().AddBlacklistEntry(equipment, group, step->GetRecipe(), Model().GetDefaultProduct(),
                                Model().GetDefaultRoute(), Model().GetDefaultStage(), start, end);
    return Manager().GetPendingChanges().back();
  }
  // Activates the entries as the load does, builds the run with E1 (and E2
  // when asked) in G1 and lets the factory state consult the dedications.
  void Prepare(bool with_second = false) {
    Manager().PrepareSchedule();
    Build();
    if (with_second) FactoryState::Get()->AddEquipmentToGroup(nullptr, second_, group_);
    FactoryState::Get()->SetDedicationManager(&Manager());
  }
  DedicationScheduler& Scheduler() { return *manager_->GetDedicationScheduler(); }
  // A lot waiting at the step in G1's queue, with the step's recipe.
  Lot* WaitingLot(const std::string& name, const Step* step) {
    Lot* lot = NewLot(name, step);
    lot->SetPosition(route_->GetId(), step->GetId(), step->GetRecipe()->GetId(), group_->GetId());
    lot->SetArrivalTime(kStart);
    FactoryState::Get()->SetLotPosition(lot, false);
    FactoryState::Get()->EnqueueLot(lot, group_, nullptr);
    return lot;
  }
  void DeliverChange(int type, int64_t time, DedicationEntry* entry) {
    DedicationScheduler& scheduler = Scheduler();
    SimEvent* ev = scheduler.createEvent("test", type, time, scheduler.getId());
    ev->SetRecordData(entry);
    scheduler.setSimTime(time);
    scheduler.handleEvent(ev);
  }
  // Every event left in the list, as (type, time, target id, entry).
  using Pending = std::tuple<int, int64_t, int, const void*>;
  static std::vector<Pending> DrainEvents() {
    std::vector<Pending> events;
    while (!PriorityQ::isEmpty()) {
      SimEvent* ev = PriorityQ::removeTop();
      const bool record = ev->type == DEDICATION_START_EVENT || ev->type == DEDICATION_END_EVENT;
      events.emplace_back(ev->type, ev->time, ev->targetId,
                          record ? ev->GetRecord<void>() : nullptr);
    }
    return events;
  }
  static bool Blacklisted(const Lot* lot, const Equipment* equipment) {
    return Manager().IsBlacklisted(lot, equipment);
  }

  Equipment* second_ = nullptr;
};

TEST_F(DedicationSchedulerTest, EntriesBegunByTheStartAreInForceLaterOnesBecomeEvents) {
  // E1: from before the start to mid-run. E2: wholly before the start, and
  // from day 2 to the end of the run (two windows apart stay two entries).
  DedicationEntry* mid_run = Blacklist(equipment_, nullptr, step1_, kStart - kDay, kStart + 5 * kDay);
  DedicationEntry* before = Blacklist(second_, nullptr, step1_, kStart - 2 * kDay, kStart - kDay);
  DedicationEntry* to_end =
      Blacklist(second_, nullptr, step1_, kStart + 2 * kDay, Model().GetEndTime());
  Prepare(true);
  Lot* lot = WaitingLot("A", step1_);
  EXPECT_TRUE(Blacklisted(lot, equipment_));
  EXPECT_TRUE(Blacklisted(lot, second_));  // the past entry was applied too

  std::vector<Pending> changes;
  for (const Pending& event : DrainEvents()) {
    if (std::get<0>(event) == DEDICATION_START_EVENT || std::get<0>(event) == DEDICATION_END_EVENT)
      changes.push_back(event);
  }
  const int id = Scheduler().getId();
  // In event order: the past entry ends before the run starts (harmless);
  // an end at END_TIME makes no event.
  EXPECT_EQ(changes, (std::vector<Pending>{
                         {DEDICATION_END_EVENT, kStart - kDay, id, before},
                         {DEDICATION_START_EVENT, kStart + 2 * kDay, id, to_end},
                         {DEDICATION_END_EVENT, kStart + 5 * kDay, id, mid_run},
                     }));
}

// One tool, one lot at a time, ten minutes a lot. Step 2's recipe is
// blacklisted from +1 h to +2 h: its lots run up to the window, none starts
// inside it (both ends belong to it), and they resume the instant it ends;
// step 1's lots (queued behind them) use the window.
TEST_F(DedicationSchedulerTest, ToolRefusesTheRecipeExactlyWhileTheBlacklistIsInForce) {
  equipment_->SetCapacity(1);
  SetStepTimes(step1_, 600, 600);
  SetStepTimes(step2_, 600, 600);
  Blacklist(equipment_, nullptr, step2_, kStart + kHour, kStart + 2 * kHour);
  Prepare();
  for (int i = 0; i < 10; ++i) WaitingLot("B" + std::to_string(i), step2_);
  for (int i = 0; i < 2; ++i) WaitingLot("A" + std::to_string(i), step1_)->SetArrivalTime(kStart + 1);
  testing::internal::CaptureStdout();
  RunMachineUntil(kStart, kStart + 3 * kHour);
  const std::string out = testing::internal::GetCapturedStdout();

  std::vector<int64_t> step1_starts, step2_starts;
  for (const StatRecord* r : RecordsOfType(StatEventType::LOT_START_PROCESS_EVENT)) {
    if (r->eqpt_id_ != equipment_->GetId()) continue;
    (r->step_id_ == step1_->GetId() ? step1_starts : step2_starts).push_back(r->time_ - kStart);
  }
  EXPECT_EQ(step2_starts, (std::vector<int64_t>{0, 600, 1200, 1800, 2400, 3000, 7200, 7800, 8400,
                                                9000, 9600, 10200}))
      << out;
  EXPECT_EQ(step1_starts, (std::vector<int64_t>{3600, 4200})) << out;
  const EventCounts& counts = Scheduler().GetEventCounts();
  EXPECT_EQ(counts.Get(DEDICATION_START_EVENT), 1);
  EXPECT_EQ(counts.Get(DEDICATION_END_EVENT), 1);
  EXPECT_EQ(RecordsOfType(StatEventType::DEDICATION_START_EVENT).size(), 1u);
  EXPECT_EQ(RecordsOfType(StatEventType::DEDICATION_END_EVENT).size(), 1u);
}

TEST_F(DedicationSchedulerTest, ChangesOfOneInstantApplyTogetherAtItsEndStartsFirst) {
  EquipmentGroup* other_group = AddGroup("G2");
  const int64_t t = kStart + kDay;
  // Starts and ends at t: applied, then removed again.
  DedicationEntry* instant = Blacklist(second_, nullptr, step1_, t, t);
  DedicationEntry* on_group = Blacklist(nullptr, group_, step2_, t, t + kDay);
  DedicationEntry* on_second = Blacklist(second_, nullptr, step2_, t, t + kDay);
  Prepare(true);
  FactoryState::Get()->AddEquipmentToGroup(nullptr, second_, other_group);
  Lot* at_step1 = WaitingLot("A", step1_);
  Lot* at_step2 = WaitingLot("B", step2_);
  DrainEvents();
  const size_t records_before = Records().size();

  DeliverChange(DEDICATION_END_EVENT, t, instant);  // handed in before its start
  DeliverChange(DEDICATION_START_EVENT, t, instant);
  DeliverChange(DEDICATION_START_EVENT, t, on_group);
  DeliverChange(DEDICATION_START_EVENT, t, on_second);
  EXPECT_FALSE(Blacklisted(at_step2, second_));  // nothing yet: the instant is not over

  Scheduler().endOfStep();
  EXPECT_FALSE(Blacklisted(at_step1, second_));
  EXPECT_TRUE(Blacklisted(at_step2, second_));
  EXPECT_TRUE(Blacklisted(at_step2, equipment_));  // the group's entry
  const FactoryState::LotList& queue = FactoryState::Get()->ViewEquipmentQueue(second_);
  EXPECT_EQ(std::vector<Lot*>(queue.begin(), queue.end()), std::vector<Lot*>{at_step1});

  // One wake-up per group: G1 (its entry, and E2's group) and G2 (E2's).
  std::map<int, int> signals;
  for (const Pending& event : DrainEvents()) {
    if (std::get<0>(event) == SIGNAL_SIMOBJ_EVENT && std::get<1>(event) == t)
      ++signals[std::get<2>(event)];
  }
  EXPECT_EQ(signals, (std::map<int, int>{{manager_->GetMachineSet(group_->GetId())->getId(), 1},
                                         {manager_->GetMachineSet(other_group->GetId())->getId(), 1}}));

  // Records in handler order, each naming its equipment or (negative) group.
  std::vector<std::pair<StatEventType, int>> records;
  for (size_t i = records_before; i < Records().size(); ++i) {
    const StatRecord& r = *Records()[i];
    records.emplace_back(r.type_, r.eqpt_id_ != -1 ? r.eqpt_id_ : -100 - r.eqpt_group_id_);
  }
  EXPECT_EQ(records, (std::vector<std::pair<StatEventType, int>>{
                         {StatEventType::DEDICATION_END_EVENT, second_->GetId()},
                         {StatEventType::DEDICATION_START_EVENT, second_->GetId()},
                         {StatEventType::DEDICATION_START_EVENT, -100 - group_->GetId()},
                         {StatEventType::DEDICATION_START_EVENT, second_->GetId()},
                     }));
}

// A shared-queue equipment keeps no queue of its own, so a group change
// purges nothing: the walk stops at the first equipment.
TEST_F(DedicationSchedulerTest, SharedQueueGroupIsNotPurged) {
  const int64_t t = kStart + kDay;
  DedicationEntry* on_group = Blacklist(nullptr, group_, step1_, t, t + kDay);
  Prepare(true);
  Lot* lot = WaitingLot("A", step1_);
  ASSERT_EQ(FactoryState::Get()->ViewEquipmentQueue(second_).size(), 1u);
  equipment_->SetHomogeneous(true);

  DeliverChange(DEDICATION_START_EVENT, t, on_group);
  Scheduler().endOfStep();
  EXPECT_TRUE(Blacklisted(lot, second_));
  // E2 would lose the lot in a group without shared queue.
  EXPECT_EQ(FactoryState::Get()->ViewEquipmentQueue(second_).size(), 1u);
  EXPECT_TRUE(FactoryState::Get()->IsRerankNeeded(equipment_));

  equipment_->SetHomogeneous(false);
  DeliverChange(DEDICATION_START_EVENT, t, on_group);
  Scheduler().endOfStep();
  EXPECT_TRUE(FactoryState::Get()->ViewEquipmentQueue(second_).empty());
}

TEST_F(DedicationSchedulerTest, ChangeAfterTheRunsEndNeverActs) {
  const int64_t end = Model().GetEndTime();
  DedicationEntry* late = Blacklist(equipment_, nullptr, step1_, end + 1, end + kDay);
  Prepare();
  Lot* lot = WaitingLot("A", step1_);
  LPManager::setEndTime(end);
  testing::internal::CaptureStdout();
  LPManager::run();
  testing::internal::GetCapturedStdout();
  EXPECT_EQ(Scheduler().GetEventCounts().Get(DEDICATION_START_EVENT), 0);
  // Handed in all the same, it changes nothing.
  DeliverChange(DEDICATION_START_EVENT, end + 1, late);
  Scheduler().endOfStep();
  EXPECT_FALSE(Blacklisted(lot, equipment_));
}

TEST_F(DedicationSchedulerTest, EventFlowBackwardStopsTheRun) {
  DedicationEntry* entry = Blacklist(equipment_, nullptr, step1_, kStart + kDay, kStart + 2 * kDay);
  Prepare();
  DeliverChange(DEDICATION_START_EVENT, kStart + kDay, entry);
  testing::internal::CaptureStdout();
  int code = -1;
  try {
    DeliverChange(DEDICATION_END_EVENT, kStart + 10, entry);
  } catch (const RunStop& stop) {
    code = stop.code();
  }
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            std::to_string(Scheduler().getId()) + ", DedicationScheduler etype: 8;event flow backward \n");
  EXPECT_EQ(code, 2);
}

}  // namespace

}  // namespace dedication_scheduler_test
