// Downs of the cluster tools, on two levels. A down of the whole equipment
// stops the tool; a down of one chamber leaves it working on the others,
// its lots re-timed to the chambers that still work. Both levels share the
// state codes, the announcement records and the life of a down:
// announcement (62 or 63), start (61), repair, up (60).
#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "equipment/ClusterTool.h"
#include "factory/EquipmentState.h"
#include "factory/FactoryState.h"
#include "kernel/Console.h"
#include "kernel/RunStop.h"
#include "kernel/SimEvent.h"
#include "model/Chamber.h"
#include "model/Equipment.h"
#include "model/EquipmentGroup.h"
#include "model/Lot.h"
#include "model/ModelData.h"
#include "model/ProcessTimeQuery.h"
#include "model/RecordId.h"
#include "platform/TimeText.h"
#include "services/DownPlanner.h"
#include "services/MachineStates.h"

namespace {

// The payload's chamber of a down event of any of the four types.
Chamber* DownChamber(const SimEvent& ev) {
  switch (ev.type) {
    case PLAN_MACH_SCHEDULE_DOWN: return ev.as<ScheduledDownData>().chamber;
    case MACH_UNSCHEDULE_DOWN: return ev.as<UnscheduledDownData>().chamber;
    case MACH_DOWN_EVENT: return ev.as<MachDownData>().chamber;
    case MACH_UP_EVENT: return ev.as<MachUpData>().chamber;
    default: return nullptr;
  }
}

}  // namespace

// ---------------------------------------------------------------------------
// Chamber state and free times
// ---------------------------------------------------------------------------

void ClusterTool::SetChamberStateCode(const Chamber* chamber, int code) {
  ChamberSlot* slot = FindSlot(chamber);
  if (slot == nullptr) return;
  slot->state = code;
  // A TG down leaves the chamber counted as working outside the tool.
  services_.factory->SetChamberState(chamber, !IsDownState(code) || code == EQUIPMENT_TG);
}

const Lot* ClusterTool::LastEquipmentLot() const {
  const FactoryState& factory = *services_.factory;
  const FactoryState::EquipmentLots& processing = factory.ViewProcessingLots(equipment_);
  const FactoryState::LotList held = factory.GetEquipmentLots(equipment_);
  // The processing lots follow the held ones, each listed once: the last of
  // them is the last processing lot not held, else the last held lot.
  for (size_t i = processing.size(); i-- > 0;) {
    if (std::find(held.begin(), held.end(), processing[i]) == held.end()) return processing[i];
  }
  return held.empty() ? nullptr : held.back();
}

int64_t ClusterTool::FreeTimeFromLots() const {
  const int64_t now = GetSimTime();
  const Lot* last = LastEquipmentLot();
  if (last == nullptr) return now + 1;
  const ProcessTimeQuery times(*services_.model);
  const int64_t run =
      SecondsOf(times.GetProcessTime(*last, *equipment_, *services_.factory, false));
  return now + std::max<int64_t>(1, run);
}

int64_t ClusterTool::GetEquipmentFreeTime() const {
  if (!in_process_events_.empty()) return in_process_events_.end()[-1]->time;
  return FreeTimeFromLots();
}

int64_t ClusterTool::GetChamberFreeTime(const Chamber* chamber) const {
  if (const SimEvent* ev = FindProcessEventForChamber(chamber)) return ev->time;
  return FreeTimeFromLots();
}

double ClusterTool::WorkingChambersFactor(bool zero_when_down) const {
  if (zero_when_down && !services_.factory->IsEquipmentUp(equipment_)) return 0.0;
  return equipment_->GetChamberModeFactor(services_.model->GetDefaultRecipe(),
                                          GetAvailableChamberMask(nullptr).ToText());
}

void ClusterTool::RecordDownPerGroup(const SimEvent& ev, const Chamber* chamber,
                                     StatEventType type, int32_t down_kind, const char* name,
                                     double value) {
  const std::vector<EquipmentGroup*> groups = services_.factory->GetEquipmentGroups(equipment_);
  if (groups.empty()) {
    RecordEquipmentEvent(ev.GetDownId(), equipment_, -1, chamber, type, down_kind, name, value);
    return;
  }
  for (const EquipmentGroup* group : groups) {
    if (chamber != nullptr && !services_.factory->IsChamberInGroup(chamber, equipment_, group)) {
      continue;
    }
    RecordEquipmentEvent(ev.GetDownId(), equipment_, IdOrNone(group), chamber, type, down_kind,
                         name, value);
  }
}

// ---------------------------------------------------------------------------
// Handlers: chamber or equipment by the event's chamber
// ---------------------------------------------------------------------------

void ClusterTool::ProcessScheduledDown(SimEvent* ev) {
  if (DownChamber(*ev) != nullptr) {
    ProcessChamberScheduledDown(ev);
  } else {
    MeetEquipmentDown(ev, false);
  }
}

void ClusterTool::ProcessUnscheduledDown(SimEvent* ev) {
  if (DownChamber(*ev) != nullptr) {
    ProcessChamberUnscheduledDown(ev);
  } else {
    MeetEquipmentDown(ev, true);
  }
}

void ClusterTool::ProcessDown(SimEvent* ev) {
  if (DownChamber(*ev) != nullptr) {
    ProcessChamberDown(ev);
  } else {
    ProcessMachineDown(ev);
  }
}

void ClusterTool::ProcessUp(SimEvent* ev) {
  if (DownChamber(*ev) != nullptr) {
    ProcessChamberUp(ev);
  } else {
    ProcessMachineUp(ev);
  }
  ScheduleGeneratedDown(ev);
}

void ClusterTool::ProcessLatestDownStart() { ProcessLatestDownStartEvent(); }

// ---------------------------------------------------------------------------
// The whole equipment
// ---------------------------------------------------------------------------

bool ClusterTool::MayHoldEquipmentDown(const SimEvent& down) const {
  const DownArrival arrival = ReadDownArrival(down);
  const int32_t queued = services_.factory->CountLotQueue(equipment_);
  return queued >= arrival.threshold && queued > 0 && GetSimTime() < arrival.latest_start;
}

void ClusterTool::MeetEquipmentDown(SimEvent* ev, bool interrupts) {
  RecordDownArrival(*ev);
  const int state = services_.states->GetEquipmentState(equipment_);
  if (state == EQUIPMENT_IDLE) {
    if (MayHoldEquipmentDown(*ev)) {
      PostponeDown(*ev);
    } else {
      StartDownNow(*ev);
    }
    return;
  }
  if (state == EQUIPMENT_BUSY || state == EQUIPMENT_PENDING_DOWN) {
    if (interrupts && ev->time < services_.model->GetStartTime()) {
      failureStop("Equipment Warm Start: Currently the equipment is busy: " +
                  equipment_->GetName() + "\n");
    }
    if (MayHoldEquipmentDown(*ev)) {
      PostponeDown(*ev);
    } else if (!interrupts) {
      // The lots in process end first; the copy comes back when they should
      // have, and is put off again while the tool is still busy.
      schedule(CopyDownEvent(*ev, GetEquipmentFreeTime()));
      MarkPendingDown();
    } else {
      const int64_t now = GetSimTime();
      StartDownNow(*ev);
      CancelLotEvents("111111111111111111");
      services_.factory->RaiseEquipmentIdleStart(equipment_, now);
    }
    return;
  }
  if (!IsDownState(state)) return;
  if (interrupts && IsBatchCluster()) {
    QueuePendingDown(CopyDownEvent(*ev, GetSimTime()));
  } else {
    QueueDownWhileDown(*ev);
  }
}

bool ClusterTool::IsBatchCluster() const { return equipment_->GetProcessorType() == 5; }

// A down does not wait for the operators of the unloads that wait for them:
// those lots are unloaded at once, without operators.
void ClusterTool::FinishUnloadsForDown() {
  const int64_t now = GetSimTime();
  OperatorChoice none;
  none.group = services_.model->GetDefaultOperatorGroup();
  LotListSnapshot unloading(pending_walk_, pending_unload_lots_);
  for (Lot* lot : unloading) {
    ScheduleUnloadEnd(lot, none, now);
    RemovePendingUnloadLot(lot);
  }
}

void ClusterTool::StartDownNow(const SimEvent& down) {
  FinishUnloadsForDown();
  SendMachDown(down);
}

void ClusterTool::ProcessMachineDown(SimEvent* ev) {
  const MachDownData& data = ev->as<MachDownData>();
  if (!IsBatchCluster()) SetProductionAllowed(false);
  services_.states->SetEquipmentState(equipment_, DownStateOfKind(data.downKind), data.duration);
  ClearSetupDone();
  SetCurrentSetupOnly(nullptr);
  if (services_.downs != nullptr) services_.downs->AddPendingDown(equipment_, ev);
  // The chambers empty with the tool; those in a down of their own stay in
  // it until their own up.
  for (ChamberSlot& slot : chambers_) {
    if (IsDownState(slot.state)) continue;
    slot.use_count = 0;
    slot.state = EQUIPMENT_IDLE;
    slot.open = true;
    services_.factory->SetChamberState(slot.chamber, true);
  }
  RecordDownPerGroup(*ev, nullptr, StatEventType::MACH_DOWN_EVENT, data.downKind, data.name, 0.0);
}

void ClusterTool::ProcessMachineUp(SimEvent* ev) {
  const MachUpData& data = ev->as<MachUpData>();
  BecomeIdleAfterUp();
  RecordDownPerGroup(*ev, nullptr, StatEventType::MACH_UP_EVENT, data.downKind, data.name,
                     WorkingChambersFactor(false));
  // A batch cluster tool never stopped producing.
  if (!IsBatchCluster()) DelayProductionAfterUp(ev);
}

// ---------------------------------------------------------------------------
// One chamber
// ---------------------------------------------------------------------------

void ClusterTool::PutChamberDownAside(const SimEvent& down, bool warn) {
  if (warn) WarnLatestDownOverlap(down);
  AddPendingChamberDown(DownChamber(down), CopyDownEvent(down, GetSimTime()));
}

void ClusterTool::ProcessChamberScheduledDown(SimEvent* ev) {
  const Chamber* chamber = DownChamber(*ev);
  const DownArrival arrival = ReadDownArrival(*ev);
  RecordEquipmentEvent(ev->GetDownId(), equipment_, -1, chamber, DownKindStatType(arrival.kind),
                       arrival.kind, arrival.name, -1.0);
  const int state = GetChamberState(chamber);
  // The use count decides, not the state: a PENDING_DOWN chamber whose last
  // lot left starts its down.
  const bool held = state == EQUIPMENT_BUSY ||
                    (state == EQUIPMENT_PENDING_DOWN && GetChamberUseCount(chamber) > 0);
  if (state == EQUIPMENT_IDLE || (state == EQUIPMENT_PENDING_DOWN && !held)) {
    if (state == EQUIPMENT_PENDING_DOWN) SetChamberStateCode(chamber, EQUIPMENT_IDLE);
    ScheduleMachDown(*ev);
  } else if (held) {
    schedule(CopyDownEvent(*ev, GetChamberFreeTime(chamber)));
    SetChamberStateCode(chamber, EQUIPMENT_PENDING_DOWN);
  } else if (IsDownState(state)) {
    PutChamberDownAside(*ev, true);
  }
}

void ClusterTool::ProcessChamberUnscheduledDown(SimEvent* ev) {
  const Chamber* chamber = DownChamber(*ev);
  const DownArrival arrival = ReadDownArrival(*ev);
  RecordEquipmentEvent(ev->GetDownId(), equipment_, -1, chamber, DownKindStatType(arrival.kind),
                       arrival.kind, arrival.name, -1.0);
  const int state = GetChamberState(chamber);
  if (state == EQUIPMENT_IDLE || state == EQUIPMENT_BUSY || state == EQUIPMENT_PENDING_DOWN) {
    ScheduleMachDown(*ev);
  } else if (IsDownState(state)) {
    PutChamberDownAside(*ev, !IsBatchCluster());
  }
}

void ClusterTool::ProcessChamberDown(SimEvent* ev) {
  const MachDownData& data = ev->as<MachDownData>();
  SetChamberStateCode(data.chamber, DownStateOfKind(data.downKind));
  AddChamberDownForService(*ev);
  RecordDownPerGroup(*ev, data.chamber, StatEventType::MACH_DOWN_EVENT, data.downKind, data.name,
                     WorkingChambersFactor(true));
  RescheduleLotEvents(nullptr);
  // The repair starts in an end-of-instant pass; an idle tool with an empty
  // queue would get none until its next lot, and the chamber would stay
  // down meanwhile.
  requestEndOfStep();
}

void ClusterTool::ProcessChamberUp(SimEvent* ev) {
  const MachUpData& data = ev->as<MachUpData>();
  SetChamberStateCode(data.chamber, EQUIPMENT_IDLE);
  SetChamberOpen(data.chamber, true);
  if (SimEvent* next = TakePendingChamberDown(data.chamber)) {
    next->time = GetSimTime();
    schedule(next);
  }
  RecordDownPerGroup(*ev, data.chamber, StatEventType::MACH_UP_EVENT, data.downKind, data.name,
                     WorkingChambersFactor(true));
  RescheduleLotEvents(nullptr);
}
