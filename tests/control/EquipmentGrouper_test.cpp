// The regrouping object: membership and efficiency periods, the placement of
// the lots in process at the start, the daily kanban check and the
// event-time failures.
#include "control/EquipmentGrouper.h"

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "../equipment/MachineTestSupport.h"
#include "control/DedicationScheduler.h"
#include "control/DownScheduler.h"
#include "control/MachineSet.h"
#include "control/ShiftProcessor.h"
#include "ipc/IpcChannel.h"
#include "ipc/RequestHandlers.h"
#include "kernel/RunStop.h"
#include "model/Chamber.h"
#include "model/EfficiencyPeriod.h"
#include "model/GroupMembership.h"
#include "model/Kanban.h"
#include "model/WipLot.h"

namespace equipment_grouper_test {

namespace {

class EquipmentGrouperTest : public MachineTest {
 protected:
  // Builds the simulation with the memberships of the model only (the
  // fixture's Build also puts E1 into G1 by hand).
  ManufManager& BuildFromModel() {
    LPManager::setMaxSimObj(static_cast<int>(Model().ViewAllEquipmentGroups().size() +
                                             Model().ViewAllEquipment().size()) +
                            5);
    manager_ = std::make_unique<ManufManager>();
    manager_->Build();
    return *manager_;
  }
  EquipmentGrouper& Grouper() { return *manager_->GetEquipmentGrouper(); }

  static GroupMembership* AddMembership(Equipment* equipment, EquipmentGroup* group,
                                        int64_t start, int64_t end, Chamber* chamber = nullptr) {
    auto* membership = new GroupMembership(start, end, group, equipment, chamber);
    Model().AddGroupMembership(membership);
    Model().AppendToList(membership);
    return membership;
  }
  static EfficiencyPeriod* AddEfficiency(Equipment* equipment, int64_t start, int64_t end,
                                         double efficiency) {
    auto* period = new EfficiencyPeriod(start, end, equipment, efficiency);
    Model().AddEfficiencyPeriod(period);
    Model().AppendToList(period);
    return period;
  }

  // Hands the grouper an event about a record, as the run loop would.
  template <class Record>
  void DeliverRecord(int type, int64_t time, Record* record) {
    EquipmentGrouper& grouper = Grouper();
    SimEvent* ev = grouper.createEvent("test", type, time, grouper.getId());
    ev->SetRecordData(record);
    grouper.setSimTime(time);
    grouper.handleEvent(ev);
  }

  // A lot in process on the equipment since `started`, handed to its
  // machine as the start-of-run lots are.
  Lot* AddInitialLot(const std::string& name, Equipment* equipment, int64_t started) {
    Lot* lot = NewLot(name, step1_);
    lot->SetPosition(route_->GetId(), step1_->GetId(), -1, group_->GetId());
    FactoryState::Get()->SetLotPosition(lot, false);
    rows_.push_back(std::make_unique<WipLot>(fab_, name, Model().GetDefaultProduct(), kStart,
                                             kStart + 10 * kDay, started, started, started, 25,
                                             step1_, equipment, WipLotState::InProcess));
    manager_->GetMachine(equipment->GetId())->AddInitialWip(rows_.back().get(), lot);
    return lot;
  }
  static bool IsProcessingOn(const Lot* lot, const Equipment* equipment) {
    const FactoryState::EquipmentLots& lots = FactoryState::Get()->ViewProcessingLots(equipment);
    return std::find(lots.begin(), lots.end(), lot) != lots.end();
  }

  std::vector<std::unique_ptr<WipLot>> rows_;
};

// Every lot in process at the start is placed once, whether the membership
// of its equipment began before the run, begins at its start or only later.
TEST_F(EquipmentGrouperTest, StartOfRunLotsArePlacedOnceOnEveryMachine) {
  Equipment* at_start = AddEquipment("E2");
  Equipment* later = AddEquipment("E3");
  AddMembership(equipment_, group_, kStart - kDay, kStart + 30 * kDay);  // before the run
  AddMembership(at_start, group_, kStart, kStart + 30 * kDay);
  GroupMembership* late = AddMembership(later, group_, kStart + kDay, kStart + 30 * kDay);
  BuildFromModel();
  EXPECT_EQ(FactoryState::Get()->GetEquipmentGroups(equipment_),
            std::vector<EquipmentGroup*>{group_});  // in force from the build

  Lot* on_early = AddInitialLot("L1", equipment_, kStart - 600);
  Lot* on_start = AddInitialLot("L2", at_start, kStart - 600);
  Lot* on_later = AddInitialLot("L3", later, kStart - 600);
  testing::internal::CaptureStdout();
  LPManager::setEndTime(kStart);
  LPManager::run();
  const std::string out = testing::internal::GetCapturedStdout();

  EXPECT_TRUE(Grouper().IsInitialWipPlaced());
  EXPECT_TRUE(IsProcessingOn(on_early, equipment_)) << out;
  EXPECT_TRUE(IsProcessingOn(on_start, at_start)) << out;
  // E3 is in no group at the start: its lot goes back to its group's queue.
  EXPECT_NE(out.find("WIP not able to process at equipment E3, requeue wip: " +
                     std::to_string(on_later->GetId())),
            std::string::npos)
      << out;
  EXPECT_FALSE(IsProcessingOn(on_later, later));
  EXPECT_TRUE(FactoryState::Get()->IsLotInGroupQueue(on_later) ||
              FactoryState::Get()->GetLotEquipment(on_later) != nullptr);

  // A membership start later in the run loads no machine again.
  Lot* handed_late = AddInitialLot("L4", later, kStart);
  testing::internal::CaptureStdout();
  DeliverRecord(EG_SHIFT_START_EVENT, kStart + kDay, late);
  Grouper().endOfStep();
  const std::string later_out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(later_out.find("requeue wip"), std::string::npos) << later_out;
  EXPECT_FALSE(IsProcessingOn(handed_late, later));
  EXPECT_EQ(Grouper().GetAddedEquipment().count(later), 1u);
}

TEST_F(EquipmentGrouperTest, InitialEventsFollowTheRunsStartAndEnd) {
  const int64_t end = kStart + 30 * kDay;
  Equipment* second = AddEquipment("E2");
  GroupMembership* before = AddMembership(equipment_, group_, kStart - 10, end + 5);
  GroupMembership* inside = AddMembership(second, group_, kStart, end - 1);
  EfficiencyPeriod* early = AddEfficiency(equipment_, kStart - 1, end, 0.9);
  EfficiencyPeriod* within = AddEfficiency(second, kStart + 100, kStart + 200, 0.5);
  BuildFromModel();

  auto targets = [](const std::vector<SimEvent*>& events) {
    std::vector<std::pair<int64_t, const void*>> found;
    for (const SimEvent* ev : events) found.emplace_back(ev->time, ev->GetRecord<void>());
    return found;
  };
  std::vector<SimEvent*> all;
  while (!PriorityQ::isEmpty()) all.push_back(PriorityQ::removeTop());
  auto of_type = [&](uint32_t type) {
    std::vector<SimEvent*> events;
    for (SimEvent* ev : all) {
      if (ev->type == type && ev->targetId == Grouper().getId()) events.push_back(ev);
    }
    return events;
  };
  using Seen = std::vector<std::pair<int64_t, const void*>>;
  EXPECT_EQ(targets(of_type(EG_SHIFT_START_EVENT)), (Seen{{kStart, inside}}));
  EXPECT_EQ(targets(of_type(EG_SHIFT_END_EVENT)), (Seen{{end - 1, inside}}));
  EXPECT_EQ(targets(of_type(EQ_EFFICIENCY_START_EVENT)), (Seen{{kStart + 100, within}}));
  EXPECT_EQ(targets(of_type(EQ_EFFICIENCY_END_EVENT)), (Seen{{kStart + 200, within}}));
  (void)early;
  // The membership in force from before the run opens its shift with the
  // statistics: one record 25 at the start, none for the one to come.
  const std::vector<const StatRecord*> opened =
      RecordsOfType(StatEventType::EG_SHIFT_START_EVENT);
  ASSERT_EQ(opened.size(), 1u);
  EXPECT_EQ(opened[0]->time_, kStart);
  EXPECT_EQ(opened[0]->eqpt_id_, before->GetEquipment()->GetId());
  EXPECT_EQ(opened[0]->eqpt_group_id_, group_->GetId());
  // The first kanban check: 06:00 of the day after the start, days counted
  // from time 0; the start-of-run wake-up at the start.
  std::vector<SimEvent*> checks = of_type(KANBAN_CHECK_VALUE_EVENT);
  ASSERT_EQ(checks.size(), 1u);
  EXPECT_EQ(checks[0]->time, kStart + kDay + 6 * 3600);
  std::vector<SimEvent*> wakes = of_type(SIGNAL_SIMOBJ_EVENT);
  ASSERT_EQ(wakes.size(), 1u);
  EXPECT_EQ(wakes[0]->time, kStart);
}

TEST_F(EquipmentGrouperTest, MembershipStartAndEnd) {
  auto* chamber = new Chamber("CH3", equipment_, 3);
  equipment_->SetChamber(chamber);
  Model().AddChamber(chamber);
  GroupMembership* whole = AddMembership(equipment_, group_, kStart, kStart + kDay);
  GroupMembership* part = AddMembership(equipment_, group_, kStart, kStart + kDay, chamber);
  BuildFromModel();
  TakeEvents(SIGNAL_SIMOBJ_EVENT);  // the build's events are not under test here
  const int set_id = manager_->GetMachineSet(group_->GetId())->getId();

  DeliverRecord(EG_SHIFT_START_EVENT, kStart, part);
  EXPECT_TRUE(FactoryState::Get()->IsChamberInGroup(chamber, equipment_, group_));
  EXPECT_EQ(Grouper().GetAddedEquipment().count(equipment_), 1u);
  EXPECT_TRUE(Grouper().inEndOfStep());
  std::vector<SimEvent*> signals = TakeEvents(SIGNAL_SIMOBJ_EVENT);
  ASSERT_EQ(signals.size(), 1u);
  EXPECT_EQ(signals[0]->targetId, set_id);
  EXPECT_EQ(signals[0]->time, kStart);
  ASSERT_EQ(RecordsOfType(StatEventType::EG_SHIFT_START_EVENT).size(), 1u);
  const StatRecord& added = *RecordsOfType(StatEventType::EG_SHIFT_START_EVENT)[0];
  EXPECT_EQ(added.time_, kStart);
  EXPECT_EQ(added.fab_id_, fab_->GetId());
  EXPECT_EQ(added.eqpt_group_id_, group_->GetId());
  EXPECT_EQ(added.eqpt_fab_id_, fab_->GetId());
  EXPECT_EQ(added.eqpt_id_, equipment_->GetId());
  EXPECT_EQ(added.chamber_ids_[2], chamber->GetId());
  EXPECT_TRUE(added.in_trace_window_);

  // The same triple again: a line, and nothing else happens.
  testing::internal::CaptureStdout();
  DeliverRecord(EG_SHIFT_START_EVENT, kStart + 1, part);
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            std::to_string(kStart + 1) +
                " not able to add equipment : E1 to equipment group : G1\n");
  EXPECT_EQ(RecordsOfType(StatEventType::EG_SHIFT_START_EVENT).size(), 1u);
  EXPECT_TRUE(TakeEvents(SIGNAL_SIMOBJ_EVENT).empty());

  // Removing the whole equipment, which never joined: the line, and still
  // record 26; the chamber stays in the group.
  testing::internal::CaptureStdout();
  DeliverRecord(EG_SHIFT_END_EVENT, kStart + 2, whole);
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            std::to_string(kStart + 2) +
                " not able to remove equipment : E1 from equipment group : G1\n");
  ASSERT_EQ(RecordsOfType(StatEventType::EG_SHIFT_END_EVENT).size(), 1u);
  EXPECT_EQ(RecordsOfType(StatEventType::EG_SHIFT_END_EVENT)[0]->eqpt_id_, equipment_->GetId());
  EXPECT_TRUE(FactoryState::Get()->IsChamberInGroup(chamber, equipment_, group_));

  DeliverRecord(EG_SHIFT_END_EVENT, kStart + 3, part);
  EXPECT_TRUE(FactoryState::Get()->GetEquipmentGroups(equipment_).empty());
  EXPECT_EQ(RecordsOfType(StatEventType::EG_SHIFT_END_EVENT).size(), 2u);
  EXPECT_TRUE(TakeEvents(SIGNAL_SIMOBJ_EVENT).empty());  // no signal after a removal
}

TEST_F(EquipmentGrouperTest, EfficiencyPeriodsSetAndResetTheEquipmentsEfficiency) {
  EfficiencyPeriod* period = AddEfficiency(equipment_, kStart + 10, kStart + 20, 0.8);
  BuildFromModel();
  DeliverRecord(EQ_EFFICIENCY_START_EVENT, kStart + 10, period);
  EXPECT_DOUBLE_EQ(FactoryState::Get()->GetEquipmentEfficiency(equipment_), 0.8);
  DeliverRecord(EQ_EFFICIENCY_END_EVENT, kStart + 20, period);
  EXPECT_DOUBLE_EQ(FactoryState::Get()->GetEquipmentEfficiency(equipment_), 1.0);
  EXPECT_EQ(Grouper().GetEventCounts().Get(EQ_EFFICIENCY_START_EVENT), 1);
  EXPECT_EQ(Grouper().GetEventCounts().Get(EQ_EFFICIENCY_END_EVENT), 1);
}

// The agent's efficiency holds until a period of the table starts; the
// period's end leaves 1.0, not the agent's value.
TEST_F(EquipmentGrouperTest, AnEfficiencyPeriodOverridesTheAgentsEfficiency) {
  EfficiencyPeriod* period = AddEfficiency(equipment_, kStart + 10, kStart + 20, 0.8);
  BuildFromModel();
  IpcChannel& channel = IpcChannel::Instance();
  IpcChannel::Init(channel, &Model(), FactoryState::Get(), nullptr);
  change_eq_efficiency_request_Schema request;
  request.rows_.push_back(EqEfficiency{equipment_->GetName(), "", 0.5f});
  ASSERT_FALSE(change_eq_efficiency_request(channel, request).has_value());
  EXPECT_DOUBLE_EQ(FactoryState::Get()->GetEquipmentEfficiency(equipment_), 0.5);
  DeliverRecord(EQ_EFFICIENCY_START_EVENT, kStart + 10, period);
  EXPECT_DOUBLE_EQ(FactoryState::Get()->GetEquipmentEfficiency(equipment_), 0.8);
  DeliverRecord(EQ_EFFICIENCY_END_EVENT, kStart + 20, period);
  EXPECT_DOUBLE_EQ(FactoryState::Get()->GetEquipmentEfficiency(equipment_), 1.0);
}

TEST_F(EquipmentGrouperTest, DailyCheckResizesKanbansByTheirWip) {
  struct Case {
    const char* name;
    int lower_lot, upper_lot, lower_kanban, upper_kanban;
    int capacity;  // after the check, from 5
    StatEventType shift;  // CHECK_KANBAN_WIP: no resize
  };
  // Three lots inside every kanban.
  const Case cases[] = {
      {"K_ABOVE", 0, 2, 1, 7, 7, StatEventType::SHIFT_KANBAN_MAX},
      {"K_AT_UPPER", 0, 3, 1, 7, 5, StatEventType::CHECK_KANBAN_WIP},
      {"K_AT_LOWER", 3, 9, 1, 7, 5, StatEventType::CHECK_KANBAN_WIP},
      {"K_BELOW", 4, 9, 1, 7, 1, StatEventType::SHIFT_KANBAN_MIN},
      {"K_OFF", 4, 2, 1, 0, 5, StatEventType::CHECK_KANBAN_WIP},
  };
  std::vector<Kanban*> kanbans;
  for (const Case& c : cases) {
    auto* kanban = new Kanban(c.name, route_, step1_, step2_, 5);
    kanban->SetWipThresholds(c.lower_lot, c.upper_lot, c.lower_kanban, c.upper_kanban);
    Model().AddKanban(kanban);
    Model().AddKanbanName(c.name, kanban);
    Model().AppendToList(kanban);
    Model().AddKanbanStartingAt(step1_, kanban);
    kanbans.push_back(kanban);
  }
  AddMembership(equipment_, group_, kStart - 1, kStart + 30 * kDay);
  BuildFromModel();
  for (const char* name : {"A", "B", "C"}) {
    Lot* lot = NewLot(name, step1_);
    lot->SetPosition(route_->GetId(), step1_->GetId(), -1, group_->GetId());
    FactoryState::Get()->SetLotPosition(lot, false);
    FactoryState::Get()->EnqueueLot(lot, group_, nullptr);
  }
  TakeEvents(KANBAN_CHECK_VALUE_EVENT);
  const int64_t check = kStart + kDay + 6 * 3600;
  EquipmentGrouper& grouper = Grouper();
  SimEvent* ev = grouper.createEvent("test", KANBAN_CHECK_VALUE_EVENT, check, grouper.getId());
  ev->SetValueData(check);
  grouper.setSimTime(check);
  grouper.handleEvent(ev);

  for (size_t i = 0; i < kanbans.size(); ++i) {
    const Case& c = cases[i];
    SCOPED_TRACE(c.name);
    EXPECT_EQ(manager_->GetKanbanCapacity(c.name), c.capacity);
    std::vector<const StatRecord*> of_kanban;
    for (const StatRecord* record : Records()) {
      if (record->kanban_id_ == kanbans[i]->GetId()) of_kanban.push_back(record);
    }
    ASSERT_EQ(of_kanban.size(), c.shift == StatEventType::CHECK_KANBAN_WIP ? 1u : 2u);
    EXPECT_EQ(of_kanban[0]->type_, StatEventType::CHECK_KANBAN_WIP);
    EXPECT_EQ(of_kanban[0]->kanban_qty_, 3);
    EXPECT_EQ(of_kanban[0]->time_, check);
    EXPECT_EQ(of_kanban.back()->type_, c.shift);
    if (of_kanban.size() == 2) {
      EXPECT_EQ(of_kanban[1]->kanban_qty_, c.capacity);
    }
  }
  // The check re-arms itself for 06:00 of the next day.
  std::vector<SimEvent*> next = TakeEvents(KANBAN_CHECK_VALUE_EVENT);
  ASSERT_EQ(next.size(), 1u);
  EXPECT_EQ(next[0]->time, check + kDay);
}

// Slots that a larger capacity opens are what lots at the kanban's start
// may wait for: the groups of its start steps (of every record of the name)
// are woken at the check, as by a release; a smaller or unchanged capacity
// wakes nobody.
TEST_F(EquipmentGrouperTest, DailyCheckThatOpensSlotsWakesTheKanbansStartGroups) {
  struct Case {
    const char* name;
    std::vector<const char*> start_groups;  // one kanban record per group
    int max_lot;
    int lower_lot, upper_lot, lower_kanban, upper_kanban;
    bool woken;
  };
  // Three lots at each start step.
  const Case cases[] = {
      {"K_UP", {"G_UP"}, 1, 0, 2, 0, 5, true},
      {"K_DOWN", {"G_DOWN"}, 5, 4, 9, 1, 7, false},
      {"K_SAME", {"G_SAME"}, 1, 0, 9, 0, 7, false},
      {"K_OFF", {"G_OFF"}, 1, 0, 2, 0, 0, false},
      {"K_SHARED", {"G_SH1", "G_SH2"}, 1, 0, 2, 0, 5, true},
  };
  struct Start {
    const Case* c;
    EquipmentGroup* group;
    Step* step;
  };
  std::vector<Start> starts;
  for (const Case& c : cases) {
    for (const char* group_name : c.start_groups) {
      EquipmentGroup* group = AddGroup(group_name);
      Step* step = AddStep(std::string("S_") + group_name, "STAGE_A");
      step->SetEquipmentGroup(group);
      starts.push_back({&c, group, step});
    }
  }
  Step* end = AddStep("S_END", "STAGE_B");
  for (const Start& start : starts) {
    auto* kanban = new Kanban(start.c->name, route_, start.step, end, start.c->max_lot);
    kanban->SetWipThresholds(start.c->lower_lot, start.c->upper_lot, start.c->lower_kanban,
                             start.c->upper_kanban);
    Model().AddKanban(kanban);
    Model().AddKanbanName(start.c->name, kanban);
    Model().AppendToList(kanban);
    Model().AddKanbanStartingAt(start.step, kanban);
  }
  AddMembership(equipment_, group_, kStart - 1, kStart + 30 * kDay);
  BuildFromModel();
  int lot_number = 0;
  for (const Case& c : cases) {
    const Start& first = *std::find_if(starts.begin(), starts.end(),
                                       [&c](const Start& start) { return start.c == &c; });
    for (int i = 0; i < 3; ++i) {
      Lot* lot = NewLot("L" + std::to_string(++lot_number), first.step);
      lot->SetPosition(route_->GetId(), first.step->GetId(), -1, first.group->GetId());
      FactoryState::Get()->SetLotPosition(lot, false);
      FactoryState::Get()->EnqueueLot(lot, first.group, nullptr);
    }
  }
  TakeEvents(SIGNAL_SIMOBJ_EVENT);
  const int64_t check = kStart + kDay + 6 * 3600;
  EquipmentGrouper& grouper = Grouper();
  SimEvent* ev = grouper.createEvent("test", KANBAN_CHECK_VALUE_EVENT, check, grouper.getId());
  ev->SetValueData(check);
  grouper.setSimTime(check);
  grouper.handleEvent(ev);

  std::vector<int32_t> woken;
  for (SimEvent* signal : TakeEvents(SIGNAL_SIMOBJ_EVENT)) {
    EXPECT_EQ(signal->time, check);
    woken.push_back(signal->targetId);
  }
  for (const Start& start : starts) {
    SCOPED_TRACE(start.group->GetName());
    const int32_t set_id = manager_->GetMachineSet(start.group->GetId())->getId();
    EXPECT_EQ(std::count(woken.begin(), woken.end(), set_id), start.c->woken ? 1 : 0);
  }
  // The queued lots hold no slot yet: every slot of the new capacity is free.
  EXPECT_EQ(manager_->GetKanbanFree("K_UP"), 5);
  EXPECT_EQ(manager_->GetKanbanFree("K_SHARED"), 5);
  EXPECT_EQ(manager_->GetKanbanFree("K_DOWN"), 1);
}

TEST_F(EquipmentGrouperTest, EventTimeFailuresStopTheRun) {
  // An efficiency period that ends before time 0 asks for an event at a
  // negative time.
  AddEfficiency(equipment_, kStart, -5, 0.5);
  const StopResult negative = runExpectingStop([&] { BuildFromModel(); });
  EXPECT_TRUE(negative.stopped);
  EXPECT_EQ(negative.code, EXIT_CODE_NEGATIVE_TIME);
  EXPECT_NE(negative.output.find("*DATA_ERROR* EquipmentGrouper::createEvent -> Invalid "
                                 "timestamp: -5.00 for eventType: 9\n"),
            std::string::npos)
      << negative.output;
}

TEST_F(EquipmentGrouperTest, AnEventEarlierThanTheLastOneStopsTheRun) {
  EfficiencyPeriod* period = AddEfficiency(equipment_, kStart + 10, kStart + 20, 0.8);
  BuildFromModel();
  DeliverRecord(EQ_EFFICIENCY_END_EVENT, kStart + 20, period);
  const StopResult backward =
      runExpectingStop([&] { DeliverRecord(EQ_EFFICIENCY_START_EVENT, kStart + 10, period); });
  EXPECT_TRUE(backward.stopped);
  EXPECT_EQ(backward.code, EXIT_CODE_FAILURE);
  EXPECT_EQ(backward.output, std::to_string(kStart + 10) + "," +
                                 std::to_string(Grouper().getId()) +
                                 ", EquipmentGrouper etype: 10;event flow backward \n");
}

// Every object's frame refuses an event before the last one it handled, with
// its own line; the grouper and the dedication scheduler share one last time,
// since both change the same memberships.
TEST_F(EquipmentGrouperTest, EveryFrameRefusesAnEarlierEvent) {
  BuildFromModel();
  auto deliver = [](SimObj& object, int64_t time) {
    SimEvent* ev = object.createEvent("test", SIGNAL_SIMOBJ_EVENT, time, object.getId());
    ev->SetValueData(time);
    object.setSimTime(time);
    object.handleEvent(ev);
  };
  using Line = std::function<std::string(int64_t)>;  // the line for an event at that time
  struct Case {
    SimObj* first;   // handles an event first
    SimObj* second;  // then is handed one ten seconds earlier
    Line line;
  };
  SimObj* dedication = manager_->GetDedicationScheduler();
  SimObj* downs = manager_->GetDownScheduler();
  SimObj* shifts = manager_->GetShiftProcessor();
  const std::string grouper_id = std::to_string(Grouper().getId());
  const std::string dedication_id = std::to_string(dedication->getId());
  const Case cases[] = {
      {downs, downs,
       [](int64_t at) {
         return std::to_string(at) + ", down scheduler etype: 80;event flow backward \n";
       }},
      {shifts, shifts,
       [](int64_t at) {
         return std::to_string(at) + ", shiftprocessor etype: 80;event flow backward \n";
       }},
      {&Grouper(), &Grouper(),
       [&](int64_t at) {
         return std::to_string(at) + "," + grouper_id +
                ", EquipmentGrouper etype: 80;event flow backward \n";
       }},
      {dedication, dedication,
       [&](int64_t) {
         return dedication_id + ", DedicationScheduler etype: 80;event flow backward \n";
       }},
  };
  int64_t at = kStart;
  for (const Case& c : cases) {
    // Each case lies after the last, so earlier cases never get in the way.
    at += 100;
    deliver(*c.first, at + 10);
    const StopResult stop = runExpectingStop([&] { deliver(*c.second, at); });
    EXPECT_TRUE(stop.stopped);
    EXPECT_EQ(stop.output, c.line(at));
  }
}

}  // namespace

}  // namespace equipment_grouper_test
