/*
 * Applies time-bounded group memberships, equipment efficiencies and kanban capacities to the
 * running factory, and places the start-of-run lots. ScheduleInitialEvents queues the timed
 * changes at build time, and handleEvent applies each to the factory state when its event arrives.
 * Work that must wait for the other events of an instant is left to endOfStep, which places the
 * start-of-run lots once and sets the time of machines that gained a group. The kanban check
 * queues its own successor, so ScheduleDailyCheck has to be called once to start the chain;
 * ScheduleInitialEvents does not do so.
 */
#include "control/EquipmentGrouper.h"

#include <algorithm>
#include <cinttypes>
#include <map>
#include <string>
#include <vector>

#include "control/MachineSet.h"
#include "equipment/Machine.h"
#include "factory/FactoryState.h"
#include "kernel/Console.h"
#include "kernel/RunStop.h"
#include "model/Chamber.h"
#include "model/EfficiencyPeriod.h"
#include "model/Equipment.h"
#include "model/EquipmentGroup.h"
#include "model/Fab.h"
#include "model/GroupMembership.h"
#include "model/Kanban.h"
#include "model/ModelData.h"
#include "stats/StatRecord.h"
#include "stats/TraceManager.h"
#include "services/EventFrame.h"
#include "services/ObjectDirectory.h"
#include "services/KanbanSlots.h"
#include "services/SignalGuard.h"
#include "kernel/TimeUnits.h"
#include "model/RecordId.h"

namespace {

// Seconds after midnight (6 * 3600), not an hour number; ScheduleDailyCheck adds it to a day
// boundary.
constexpr int64_t kCheckHour = 21600;  // 06:00

// Stamps, types and submits a record at the simulated time.
void SubmitRecord(StatRecord* record, StatEventType type, int64_t time) {
  record->StampSystemTime();
  record->type_ = type;
  record->time_ = time;
  // Judged by the time passed in, which for a membership begun before the run is START_TIME and
  // not its own start.
  record->in_trace_window_ = ModelData::GetInstance()->IsInTracePeriod(time);
  TraceManager::GetInstance().SubmitStatRecord(record);
}

// The quantity means different things by type: the counted WIP for CHECK_KANBAN_WIP, the capacity
// just set for SHIFT_KANBAN_MAX and SHIFT_KANBAN_MIN.
void RecordKanban(StatEventType type, const Kanban* kanban, int32_t quantity, int64_t time) {
  auto* record = new StatRecord();
  record->kanban_id_ = IdOrNone(kanban);
  record->kanban_qty_ = quantity;
  SubmitRecord(record, type, time);
}

}  // namespace

SimEvent* EquipmentGrouper::CreateEvent(int type, int64_t time, int32_t target_id) {
  return createEvent("*DATA_ERROR* EquipmentGrouper", type, time, target_id);
}

void EquipmentGrouper::ScheduleInitialEvents() {
  const ModelData& model = *services_.model;
  FactoryState& factory = *services_.factory;
  const int64_t start = model.GetStartTime();
  const int64_t end = model.GetEndTime();

  for (GroupMembership* membership : model.ViewAllGroupMemberships()) {
    if (membership == nullptr) continue;
    // The start bound is inclusive: with START_TIME 1000, a membership starting at 1000 gets an
    // event, and one starting at 999 is applied at once.
    if (membership->GetStart() >= start) {
      SimEvent* ev = CreateEvent(EG_SHIFT_START_EVENT, membership->GetStart(), getId());
      // The event carries a pointer to the model's own row, which handleEvent reads back, so the
      // row must outlive the event.
      ev->SetRecordData(membership);
      schedule(ev);
    } else {
      // Begun before the run: in force from the start, without an event.
      // Its shift on the equipment opens at the start all the same, or the
      // group statistics would never see the equipment's state time.
      factory.AddEquipmentToGroup(membership->GetChamber(), membership->GetEquipment(),
                                  membership->GetGroup());
      // Unlike AddMembership, this path sends no signal and leaves added_equipment_ alone;
      // PlaceInitialWip later finds the group through the factory state.
      RecordMembership(*membership, true, start);
    }
    // The end bound is exclusive: a membership ending exactly at END_TIME gets no end event and
    // stays in force to the end of the run.
    if (membership->GetEnd() < end) {
      SimEvent* ev = CreateEvent(EG_SHIFT_END_EVENT, membership->GetEnd(), getId());
      ev->SetRecordData(membership);
      schedule(ev);
    }
  }

  for (EfficiencyPeriod* period : model.ViewAllEfficiencyPeriods()) {
    if (period == nullptr) continue;
    if (period->GetStart() >= start) {
      SimEvent* ev = CreateEvent(EQ_EFFICIENCY_START_EVENT, period->GetStart(), getId());
      ev->SetRecordData(period);
      schedule(ev);
    }
    if (period->GetEnd() < end) {
      SimEvent* ev = CreateEvent(EQ_EFFICIENCY_END_EVENT, period->GetEnd(), getId());
      ev->SetRecordData(period);
      schedule(ev);
    }
  }

  // The start-of-run lots are placed at the end of the instant START_TIME,
  // after every membership starting then has been applied.
  SimEvent* wake = CreateEvent(SIGNAL_SIMOBJ_EVENT, start, getId());
  wake->SetValueData(start);
  schedule(wake);
}

void EquipmentGrouper::ScheduleDailyCheck() {
  const int64_t clock = getSimTime();
  const int64_t t = clock == 0 ? services_.model->GetStartTime() : clock;
  // Whole days are counted from time 0, then one is added, so the result lies on the following day
  // even when today's 06:00 is still ahead. From 100000 (day 1) it gives 2 * 86400 + 21600 =
  // 194400, and the check run at 194400 schedules the next at 280800.
  const int64_t at = (t / kSecondsPerDay + 1) * kSecondsPerDay + kCheckHour;
  SimEvent* ev = CreateEvent(KANBAN_CHECK_VALUE_EVENT, at, getId());
  ev->SetValueData(at);
  schedule(ev);
}

void EquipmentGrouper::handleEvent(SimEvent* ev) {
  const int type = static_cast<int>(ev->type);
  const int64_t now = getSimTime();
  // The start-of-run wake-up is this object's own affair: it is not one of
  // the model's events and stays out of the event counts.
  services_.frame->Accept(*ev, services_.frame->MembershipClock(), "EquipmentGrouper",
                          type == SIGNAL_SIMOBJ_EVENT ? nullptr : &event_counts_, [&] {
                            // Passed as a lambda so that the text is formatted only if Accept
                            // calls for it, not for each event.
                            return formatText(
                                "%" PRId64 ",%d, EquipmentGrouper etype: %d;event flow backward \n",
                                now, getId(), type);
                          });

  switch (type) {
    case EG_SHIFT_START_EVENT:
      if (auto* membership = ev->GetRecord<GroupMembership>()) AddMembership(*membership);
      break;
    case EG_SHIFT_END_EVENT:
      if (auto* membership = ev->GetRecord<GroupMembership>()) RemoveMembership(*membership);
      break;
    case EQ_EFFICIENCY_START_EVENT:
      if (auto* period = ev->GetRecord<EfficiencyPeriod>()) {
        services_.factory->SetEquipmentEfficiency(period->GetEquipment(),
                                                    period->GetEfficiency());
      }
      break;
    case EQ_EFFICIENCY_END_EVENT:
      if (auto* period = ev->GetRecord<EfficiencyPeriod>()) {
        // The end of a period sets a fixed 1.0; the efficiency in force before the period is not
        // remembered.
        services_.factory->SetEquipmentEfficiency(period->GetEquipment(), 1.0);
      }
      break;
    case KANBAN_CHECK_VALUE_EVENT:
      CheckKanbanWip();
      break;
    case SIGNAL_SIMOBJ_EVENT:
      // Only asks for endOfStep, so that memberships starting in the same instant are applied
      // before the lots are placed. Once they are placed, a further signal does nothing.
      if (!initial_wip_placed_) requestEndOfStep();
      break;
    default:
      break;
  }
  // Freed last, because the handlers above read their record from the event.
  free_event(ev, type);
}

void EquipmentGrouper::AddMembership(const GroupMembership& membership) {
  FactoryState& factory = *services_.factory;
  Equipment* equipment = membership.GetEquipment();
  EquipmentGroup* group = membership.GetGroup();
  const int64_t now = getSimTime();
  // A refused triple returns here, before any signal, record or refresh. The code below uses group
  // without a null check and so relies on this call refusing a null one.
  if (!factory.AddEquipmentToGroup(membership.GetChamber(), equipment, group)) {
    consolePrintf("%" PRId64 " not able to add equipment : %s to equipment group : %s\n", now,
                  equipment != nullptr ? equipment->GetName().c_str() : "",
                  group != nullptr ? group->GetName().c_str() : "");
    return;
  }
  if (MachineSet* set = services_.directory->GetMachineSet(group->GetId())) {
    // The signal is addressed to the MachineSet's object id, not to the group id, and is sent only
    // if the guard agrees.
    if (services_.signals->CheckSignal(set->getId(), now)) {
      SimEvent* ev = CreateEvent(SIGNAL_SIMOBJ_EVENT, now, set->getId());
      ev->SetValueData(now);
      schedule(ev);
    }
  }
  RecordMembership(membership, true, now);
  // Must come with the end-of-step request below: endOfStep walks this set to bring the machines
  // to the current time.
  added_equipment_.insert(equipment);
  requestEndOfStep();
  factory.RefreshEquipment(equipment);
}

void EquipmentGrouper::RemoveMembership(const GroupMembership& membership) {
  FactoryState& factory = *services_.factory;
  Equipment* equipment = membership.GetEquipment();
  EquipmentGroup* group = membership.GetGroup();
  if (!factory.RemoveEquipmentFromGroup(membership.GetChamber(), equipment, group)) {
    consolePrintf("%" PRId64 " not able to remove equipment : %s from equipment group : %s\n",
                  getSimTime(), equipment != nullptr ? equipment->GetName().c_str() : "",
                  group != nullptr ? group->GetName().c_str() : "");
  }
  // Reached after a failed removal too. No signal or end-of-step request follows, and the
  // equipment stays in added_equipment_.
  factory.RefreshEquipment(equipment);
  RecordMembership(membership, false, getSimTime());
}

void EquipmentGrouper::RecordMembership(const GroupMembership& membership, bool start,
                                        int64_t time) const {
  const EquipmentGroup* group = membership.GetGroup();
  const Equipment* equipment = membership.GetEquipment();
  auto* record = new StatRecord();
  record->fab_id_ = group != nullptr ? IdOrNone(group->GetFab()) : -1;
  record->eqpt_group_id_ = IdOrNone(group);
  record->eqpt_fab_id_ = equipment != nullptr ? IdOrNone(equipment->GetFab()) : -1;
  record->eqpt_id_ = IdOrNone(equipment);
  if (const Chamber* chamber = membership.GetChamber()) {
    const int position = chamber->GetPosition();
    // Chamber positions count from 1 and record slots from 0, so position 3 fills slot 2. A
    // position outside the range leaves the slots unset, which also keeps the cast from wrapping
    // for position 0.
    if (position >= 1 && position <= STAT_RECORD_CHAMBER_COUNT) {
      record->chamber_ids_.Set(static_cast<size_t>(position - 1), chamber->GetId());
    }
  }
  SubmitRecord(record,
               start ? StatEventType::EG_SHIFT_START_EVENT : StatEventType::EG_SHIFT_END_EVENT,
               time);
}

void EquipmentGrouper::CheckKanbanWip() {
  const ModelData& model = *services_.model;
  const int64_t now = getSimTime();
  for (const auto& [name, wip] : services_.factory->GetKanbanWipCounts()) {
    const Kanban* kanban = model.FindKanban(name);
    if (kanban == nullptr) continue;
    // Written before the threshold test, so a kanban without thresholds still gets its daily WIP
    // record.
    RecordKanban(StatEventType::CHECK_KANBAN_WIP, kanban, wip, now);
    if (kanban->GetWipThresholdUpperKanban() == 0) continue;
    // Read before a resize so that the comparison below can tell whether the new capacity opened
    // slots.
    const int32_t free_before = services_.kanbans->GetKanbanFreeSlots(kanban);
    // Both comparisons are strict, leaving a band in which the capacity stays as it is. With lot
    // thresholds 20 and 50, a WIP of 51 sets the upper capacity, 19 the lower one, and 20 to 50
    // change nothing.
    if (kanban->GetWipThresholdUpperLot() < wip) {
      const int32_t capacity = kanban->GetWipThresholdUpperKanban();
      services_.kanbans->SetKanbanCapacity(kanban, capacity);
      RecordKanban(StatEventType::SHIFT_KANBAN_MAX, kanban, capacity, now);
    } else if (wip < kanban->GetWipThresholdLowerLot()) {
      const int32_t capacity = kanban->GetWipThresholdLowerKanban();
      services_.kanbans->SetKanbanCapacity(kanban, capacity);
      RecordKanban(StatEventType::SHIFT_KANBAN_MIN, kanban, capacity, now);
    }
    // Slots opened by a larger capacity are what lots at the kanban's start
    // may be waiting for, as after a release: nothing else need wake them.
    const int32_t free_after = services_.kanbans->GetKanbanFreeSlots(kanban);
    // Both tests are needed: a rise from -3 to -1 would still leave no slot for a waiting lot.
    if (free_after > free_before && free_after > 0) SignalKanbanStartGroups(*kanban, now);
  }
  ScheduleDailyCheck();
}

void EquipmentGrouper::SignalKanbanStartGroups(const Kanban& kanban, int64_t now) {
  std::vector<int32_t> group_ids;
  Machine::CollectKanbanStartGroups(*services_.model, kanban, group_ids);
  // Sorting brings equal ids together, which std::unique needs, and fixes the signalling order by
  // id: 7, 3, 7 becomes 3, 7.
  std::sort(group_ids.begin(), group_ids.end());
  group_ids.erase(std::unique(group_ids.begin(), group_ids.end()), group_ids.end());
  for (int32_t id : group_ids) {
    SimObj* set = services_.directory->GetGroupObject(id);
    if (set == nullptr || !services_.signals->CheckSignal(set->getId(), now)) continue;
    SimEvent* ev = CreateEvent(SIGNAL_SIMOBJ_EVENT, now, set->getId());
    ev->SetValueData(now);
    schedule(ev);
  }
}

void EquipmentGrouper::endOfStep() {
  // Cleared before the work, so that a request made while it runs is not wiped out.
  setEndOfStepFlag(false);
  const ModelData& model = *services_.model;
  const int64_t now = getSimTime();
  if (now > model.GetEndTime()) return;
  if (!initial_wip_placed_ && now >= model.GetStartTime()) PlaceInitialWip(now);
  // Machines whose groups changed in this instant dispatch at its end on
  // the factory's time.
  for (Equipment* equipment : added_equipment_) {
    // The set is never emptied, so this also reaches machines added in earlier instants; equipment
    // without a machine is passed over.
    if (Machine* machine = services_.directory->GetMachine(equipment->GetId()))
      machine->SetSimTime(now);
  }
}

void EquipmentGrouper::PlaceInitialWip(int64_t now) {
  // Set before the loop, so that nothing started from within it can place the lots a second time.
  initial_wip_placed_ = true;
  const FactoryState& factory = *services_.factory;
  for (Equipment* equipment : services_.model->ViewAllEquipment()) {
    if (equipment == nullptr) continue;
    Machine* machine = services_.directory->GetMachine(equipment->GetId());
    if (machine == nullptr) continue;
    machine->SetSimTime(now);
    // Also a machine in no group: its lots are then requeued to their
    // groups rather than kept forever.
    auto& groups = machine->RegroupedGroups();
    for (EquipmentGroup* group : factory.ViewEquipmentGroups(equipment)) groups.insert(group);
    // A copy is needed because groups refers to the machine's own set, which is emptied before the
    // load; passing the reference would hand over an empty set.
    const std::set<EquipmentGroup*, RecordIdLess> at_start = groups;
    groups.clear();
    machine->LoadInitialWip(at_start);
  }
}
