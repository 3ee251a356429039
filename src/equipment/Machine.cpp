/*
 * Runs the part of an equipment that its tool models share: it takes in kernel events, hands them
 * to the model's HandleEventType, and keeps the capacity, setup, pending lots and per-lot events
 * that the handlers change. Every event passes through handleEvent, which has the frame accept it,
 * lets the handler act and then settles the quiet mark by the work left. Work spreads to others
 * through SignalDispatch, which either asks the equipment's own groups for an end of step at the
 * current instant or schedules signals for the groups tied to a resource. Breaches of the
 * bookkeeping, such as a duplicate pending lot or too much capacity, go to failureStop.
 */
#include "equipment/Machine.h"
#include "kernel/BorrowedVector.h"

#include <algorithm>
#include <cinttypes>

#include "SimulatorModelAPI.h"
#include "factory/EquipmentState.h"
#include "factory/FactoryState.h"
#include "kernel/Console.h"
#include "kernel/LPManager.h"
#include "kernel/RunStop.h"
#include "model/Chamber.h"
#include "model/Equipment.h"
#include "model/EquipmentGroup.h"
#include "model/Kanban.h"
#include "model/Lot.h"
#include "model/ModelData.h"
#include "model/Recipe.h"
#include "model/Route.h"
#include "model/ScheduledDown.h"
#include "model/Shift.h"
#include "model/Setup.h"
#include "model/Stage.h"
#include "model/Step.h"
#include "model/TimeWindow.h"
#include "services/DownPlanner.h"
#include "services/EventFrame.h"
#include "services/ObjectDirectory.h"
#include "services/OperatorPool.h"
#include "services/SignalGuard.h"
#include "services/MachineStates.h"

namespace {

// The event types a machine may create.
bool IsMachineEventType(int type) {
  // createEvent refuses a type that is not listed, so a handler that is to create a new kind of
  // event needs its number added here.
  switch (type) {
    case 4: case 21: case 22: case 30: case 31: case 32: case 40: case 41: case 43: case 44:
    case 45: case 46: case 50: case 60: case 61: case 62: case 63: case 64: case 65: case 67:
    case 68: case 70: case 71: case 80: case 86:
      return true;
    default:
      return false;
  }
}

// Earliest first by the kernel's total order of events.
bool IsEarlierEvent(const SimEvent* a, const SimEvent* b) { return SimEvent::isLater(b, a); }

}  // namespace

// The whole capacity starts free. The travel and down streams are attached under the equipment's
// name, and an equipment without an initial toggle group takes the model's default recipe group.
Machine::Machine(Equipment* equipment, const RunServices& services)
    : services_(services), equipment_(equipment),
      free_capacity_(equipment->GetCapacity()),
      equipment_id_(equipment->GetId()),
      time_entries_(equipment),
      record_parts_(services.lot_records) {
  ModelData& model = *services_.model;
  FactoryState& factory = *services_.factory;
  GetTravelStream().Attach(model, "Machine.TravelTime", equipment->GetName());
  GetDownStream().Attach(model, "Machine.DownDuration", equipment->GetName());

  // Only raises: an earlier busy-until time is the start of the run.
  factory.SetEquipmentFreeTime(equipment, equipment->GetAvailableFrom(), false);

  // No lot has brought this setup in, so the factory is given -1 in place of a recipe id, as
  // SetCurrentSetup does without a lot.
  if (Setup* setup = equipment->GetInitialSetup()) {
    current_setup_ = setup;
    factory.InitEquipmentSetup(equipment, setup->GetId(), -1);
  }

  RecipeGroup* toggle = equipment->GetInitialToggleGroup();
  SetToggleGroup(toggle != nullptr ? toggle : model.GetDefaultRecipeGroup());

  // The entry points are copied into members once, so that a call later needs no look-up.
  // CallLotHook and ClearLotValue return at once on a null pointer, so a plug-in may leave those
  // functions out.
  if (const DispatchPlugin* plugin = DispatchPlugin::LoadConfigured()) {
    const DispatchPlugin::EntryPoints& entry = plugin->GetEntryPoints();
    hook_complete_process_ = entry.complete_process;
    hook_start_process_ = entry.start_process;
    hook_complete_interval_ = entry.complete_interval;
    hook_complete_unload_ = entry.complete_unload;
    hook_start_time_window_ = entry.start_time_window;
    hook_end_time_window_ = entry.end_time_window;
    hook_complete_schedule_ = entry.complete_schedule;
    get_batch_id_ = entry.get_batch_id;
    clear_value_ = entry.clear_value;
  }
  // Every model binds its policy right after this base is built; doing it
  // here keeps that order for all of them.
  LoadDispatchPolicy();
}

Machine::~Machine() = default;

bool Machine::IsHomogeneous() const { return equipment_->IsHomogeneous(); }

int Machine::GetDispatchMode() const { return equipment_->GetDispatchMode(); }

// ---------------------------------------------------------------------------
// Event frame and time
// ---------------------------------------------------------------------------

void Machine::print(std::ostream& os) const { os << "equipment " << equipment_->GetName(); }

// The type is read before the handler runs, so that freeing the event and the failure text use the
// type it arrived with. The handler's answer settles ownership: kFree releases the event here,
// while kKept means it must not be touched any more. The message for time running backward is a
// lambda, so its text is formatted only if the frame calls for it.
void Machine::handleEvent(SimEvent* ev) {
  const int type = static_cast<int>(ev->type);
  services_.frame->Accept(*ev, last_event_time_, equipment_->GetName(), &event_counts_, [&] {
    return formatText("%" PRId64 ",%d, equipment: %s, etype: %d;event flow backward \n",
                      GetSimTime(), getId(), equipment_->GetName().c_str(), type);
  });
  // The planning lists an equipment's next planned down only as the one
  // before it arrives.
  if ((type == PLAN_MACH_SCHEDULE_DOWN || type == MACH_UNSCHEDULE_DOWN) &&
      services_.downs != nullptr) {
    services_.downs->DownArrived(equipment_, *ev);
  }
  // Most handlers end by waking the equipment's groups (SignalDispatch),
  // whose objects are seldom in the cache by then: ask for them now, so
  // that the wait overlaps the handler's work.
  for (const SimObj* set : group_objects_) __builtin_prefetch(set);
  const EventFate fate = HandleEventType(ev);
  // Whatever the handler changed may have given the machine work again.
  SettleMark();
  switch (fate) {
    case EventFate::kFree:
      free_event(ev, type);
      break;
    case EventFate::kKept:
      break;
    case EventFate::kNoHandler:
      failureStop(formatText("%s : no handler %d\n", equipment_->GetName().c_str(), type));
  }
}

void Machine::endOfStep() { setEndOfStepFlag(false); }

// Besides the object's own clock this moves last_event_time_, against which the frame accepts the
// next event, and the factory's time. A negative time is an error.
void Machine::SetSimTime(int64_t t) {
  if (t < 0) simObjError("Invalid simultime");
  setSimTime(t);
  last_event_time_ = t;
  services_.factory->AdvanceTime(t, equipment_->GetName());
}

// The event is only created; the caller fills in its data and schedules it. Without a target it
// carries the id -1.
SimEvent* Machine::createEvent(int type, int64_t time, SimObj* target) {
  if (!IsMachineEventType(type)) {
    failureStop(formatText("Machine::createEvent -> Unknown event type: %d\n", type));
  }
  return SimObj::createEvent("Machine", type, time, target != nullptr ? target->getId() : -1);
}

// A time at or before the present gives no signal: at time 500 a request for 500 is dropped, and
// one for 501 goes on to CheckSignal, which can still turn it down. CheckSignal is not asked about
// a time that is dropped.
void Machine::SignalSelfAt(int64_t t) {
  if (t <= GetSimTime() || !services_.signals->CheckSignal(getId(), t)) return;
  SimEvent* ev = createEvent(SIGNAL_SIMOBJ_EVENT, t, this);
  ev->SetValueData(t);
  schedule(ev);
}

void Machine::StopNotImplemented() const {
  failureStop(equipment_->GetName() + " not implement\n");
}

// ---------------------------------------------------------------------------
// Per-lot pending events and the in-process events
// ---------------------------------------------------------------------------

void Machine::AddLotPendingEvent(const Lot* lot, SimEvent* ev) { lot_pending_events_.Add(lot, ev); }

void Machine::RemoveLotPendingEvent(const Lot* lot, const SimEvent* ev) {
  // A cancelled event may outlive its lot: a re-timed copy of it can end the
  // lot's step and the lot leave the factory first. Its entry, if one is
  // left, is found by the event alone.
  if (ev != nullptr && ev->isCancelled()) {
    lot_pending_events_.RemoveEvent(ev);
    return;
  }
  // A dead reference is dropped with the search: its event is gone already.
  lot_pending_events_.Remove(lot, ev);
}

void Machine::DropLotPendingEvents(const Lot* lot) { lot_pending_events_.Drop(lot); }

// The result is a list of its own, oldest event first, so a caller may cancel events or remove
// entries while walking it. References whose events are gone are left out but stay filed.
std::vector<SimEvent*> Machine::GetLotPendingEvents(const Lot* lot) const {
  std::vector<SimEvent*> live;
  for (const LotPendingEvents::Entry& entry : lot_pending_events_.Of(lot)) {
    if (SimEvent* ev = entry.ref.get()) live.push_back(ev);
  }
  return live;
}

void Machine::InsertProcessEvent(SimEvent* ev) {
  if (ev == nullptr) return;
  // Inserting in place keeps the list sorted without a re-sort; equal
  // events cannot occur, since each carries its own lot.
  SimEvent** first = in_process_events_.begin();
  // The binary search relies on the list being sorted, so nothing that isLater compares may change
  // while an event is in it. To re-time an event, take it out first and insert it again.
  SimEvent** at = std::upper_bound(first, in_process_events_.end(), ev, IsEarlierEvent);
  in_process_events_.insert(static_cast<size_t>(at - first), ev);
}

// The search goes by the pointer and not by the order, so it finds the event wherever it stands.
// An event that is not listed is ignored, and the order of the others is kept.
void Machine::RemoveProcessEvent(const SimEvent* ev) {
  SimEvent** first = in_process_events_.begin();
  SimEvent** last = in_process_events_.end();
  SimEvent** it = std::find(first, last, ev);
  if (it == last) return;
  const auto at = static_cast<size_t>(it - first);
  in_process_events_.erase(at, at + 1);
}

// Chamber positions count from 1 and characters from 0: position 3 is marked by a '1' in text[2].
// The bounds keep the index inside the text. Since the list is sorted, the earliest event that
// uses the chamber is returned; cancelled events may still be listed and are passed over.
SimEvent* Machine::FindProcessEventForChamber(const Chamber* chamber) const {
  if (chamber == nullptr) return nullptr;
  const int position = chamber->GetPosition();
  if (position < 1 || position >= kShortTextSize) return nullptr;
  for (SimEvent* ev : in_process_events_) {
    if (ev->isCancelled()) continue;
    if (ev->as<LotProcessData>().text[position - 1] == '1') return ev;
  }
  return nullptr;
}

// ---------------------------------------------------------------------------
// Pending lists, setups and toggle group
// ---------------------------------------------------------------------------

void Machine::AddPendingLot(PendingLotList& list, LotMaskMap& masks, Lot* lot,
                            const std::string& mask, const char* list_name) {
  // A lot listed twice would survive one RemovePendingLot, which erases the first match only, and
  // would look like work still waiting.
  if (std::find(list.begin(), list.end(), lot) != list.end()) {
    failureStop(formatText("%" PRId64 " duplicate lot in pending %s list, eq:%s,lot:%d\n",
                           GetSimTime(), list_name, equipment_->GetName().c_str(),
                           lot != nullptr ? lot->GetId() : -1));
  }
  list.push_back(lot);
  // The default mask is not stored, which keeps the map empty on tools without chamber masks; a
  // look-up that finds nothing returns the same default.
  if (mask != kNoChamberMask) masks[lot] = mask;
  WakeSelf();
}

bool Machine::RemovePendingLot(PendingLotList& list, LotMaskMap& masks, const Lot* lot) {
  // Most tools keep no chamber masks: an empty map is not searched.
  if (!masks.empty()) masks.erase(lot);
  // The mask is already gone at this point, even when the lot turns out not to be listed and false
  // is returned.
  Lot* const* it = std::find(list.begin(), list.end(), lot);
  if (it == list.end()) return false;
  const auto at = static_cast<size_t>(it - list.begin());
  list.erase(at, at + 1);
  return true;
}

// Load, process and unload each have their own list and mask map. The duplicate check looks at one
// list only, so a lot may stand in two of them at once.
void Machine::AddPendingLoadLot(Lot* lot, const std::string& mask) {
  AddPendingLot(pending_load_lots_, load_masks_, lot, mask, "load");
}

void Machine::AddPendingProcessLot(Lot* lot, const std::string& mask) {
  AddPendingLot(pending_process_lots_, process_masks_, lot, mask, "process");
}

void Machine::AddPendingUnloadLot(Lot* lot, const std::string& mask) {
  AddPendingLot(pending_unload_lots_, unload_masks_, lot, mask, "unload");
}

bool Machine::RemovePendingLoadLot(const Lot* lot) {
  return RemovePendingLot(pending_load_lots_, load_masks_, lot);
}

bool Machine::RemovePendingProcessLot(const Lot* lot) {
  return RemovePendingLot(pending_process_lots_, process_masks_, lot);
}

bool Machine::RemovePendingUnloadLot(const Lot* lot) {
  return RemovePendingLot(pending_unload_lots_, unload_masks_, lot);
}

namespace {

// The reference leads into the map or to the shared default, so a caller that erases the lot's
// mask afterwards must copy the text first.
const std::string& MaskOf(const std::map<const Lot*, std::string, RecordIdLess>& masks,
                          const Lot* lot) {
  auto it = masks.find(lot);
  return it == masks.end() ? Machine::kNoChamberMask : it->second;
}

}  // namespace

const std::string& Machine::GetLoadChamberMask(const Lot* lot) const {
  return MaskOf(load_masks_, lot);
}

const std::string& Machine::GetProcessChamberMask(const Lot* lot) const {
  return MaskOf(process_masks_, lot);
}

const std::string& Machine::GetUnloadChamberMask(const Lot* lot) const {
  return MaskOf(unload_masks_, lot);
}

// This and the two below drop the mask alone; the lot stays in its pending list and then reads as
// having the default mask.
void Machine::EraseLoadChamberMask(const Lot* lot) { load_masks_.erase(lot); }

void Machine::EraseProcessChamberMask(const Lot* lot) { process_masks_.erase(lot); }

void Machine::EraseUnloadChamberMask(const Lot* lot) { unload_masks_.erase(lot); }

// The binary search needs the lots in RecordIdLess order, which SetCurrentSetup keeps by inserting
// each lot at its sorted place.
bool Machine::IsSetupDone(const Lot* lot) const {
  return std::binary_search(setup_done_lots_.begin(), setup_done_lots_.end(), lot,
                            RecordIdLess());
}

void Machine::RemoveSetupDone(const Lot* lot) {
  const auto at =
      std::lower_bound(setup_done_lots_.begin(), setup_done_lots_.end(), lot, RecordIdLess());
  // lower_bound may stop at a different lot, so equality is tested as well: with ids 4 and 9
  // listed, a search for 6 stops at 9, and since 6 is less than 9 nothing is erased.
  if (at != setup_done_lots_.end() && !RecordIdLess()(lot, *at)) setup_done_lots_.erase(at);
}

// A lot given here is marked as having its setup done, once however often it is called. A null
// setup clears the current one but is not reported to the factory.
void Machine::SetCurrentSetup(Lot* lot, Setup* setup) {
  if (lot != nullptr) {
    const auto at =
        std::lower_bound(setup_done_lots_.begin(), setup_done_lots_.end(), lot, RecordIdLess());
    if (at == setup_done_lots_.end() || RecordIdLess()(lot, *at)) setup_done_lots_.insert(at, lot);
  }
  current_setup_ = setup;
  if (setup != nullptr) {
    services_.factory->InitEquipmentSetup(equipment_, setup->GetId(),
                                            lot != nullptr ? lot->GetRecipeId() : -1);
  }
}

void Machine::SetToggleGroup(RecipeGroup* group) {
  toggle_group_ = group;
  services_.factory->SetEquipmentToggleGroup(equipment_, group);
}

// Only idle and busy count as up; every other state, whatever its reason, counts as not up.
bool Machine::IsUp() const {
  const int state = services_.states->StateOf(equipment_id_);
  return state == EQUIPMENT_IDLE || state == EQUIPMENT_BUSY;
}

// ---------------------------------------------------------------------------
// Ready bit and signals
// ---------------------------------------------------------------------------

void Machine::UpdateReadyBit() {
  // The tool's own state first: most tools of a group are busy when it is
  // signalled, and they need not look up the queue they dispatch from.
  const bool pending = HasPendingWork();
  const bool may_work = pending || MayStartLots();
  if (!may_work) services_.states->SetQuiet(equipment_id_);
  // Pending work makes the tool ready even with an empty queue. A tool that may start lots but
  // finds none queued is not ready, yet it gets no quiet mark.
  const bool ready =
      may_work && (pending || services_.factory->CountLotQueue(equipment_) > 0);
  // The ready bit is filed under getId() and the quiet mark under equipment_id_; SignalDispatch
  // reads the bit back by getId(), so the two ids must not be swapped.
  services_.states->SetReady(getId(), ready);
}

// For a caller that already knows whether the queue holds lots; the outcome follows the same rule,
// without counting the queue.
void Machine::UpdateReadyBit(bool queue_holds_lots) {
  const bool pending = HasPendingWork();
  const bool may_work = pending || MayStartLots();
  if (!may_work) services_.states->SetQuiet(equipment_id_);
  services_.states->SetReady(getId(), may_work && (pending || queue_holds_lots));
}

// Adding a pending lot and giving back capacity both call this, because either can turn a tool
// with nothing to do into one that can work.
void Machine::WakeSelf() { services_.states->Wake(equipment_id_); }

void Machine::SettleMark() {
  // The ready bit is read only right after it is worked out, so a quiet
  // mark set here needs none.
  if (HasPendingWork() || MayStartLots()) {
    services_.states->Wake(equipment_id_);
  } else {
    services_.states->SetQuiet(equipment_id_);
  }
}

void Machine::CollectStepGroups(const Step* step, std::vector<int32_t>& group_ids) {
  if (step == nullptr) return;
  const auto add = [&group_ids](const Step* s) {
    if (s != nullptr && s->GetEquipmentGroup() != nullptr) {
      group_ids.push_back(s->GetEquipmentGroup()->GetId());
    }
  };
  // Just one source is used: the groups of the sub-steps if there are any, else that of the first
  // member, else that of the step itself. Steps without a group add nothing, and a group may be
  // added twice.
  if (!step->ViewSubSteps().empty()) {
    for (const Step* sub : step->ViewSubSteps()) add(sub);
  } else if (const Step* first = step->GetFirstMember()) {
    add(first);
  } else {
    add(step);
  }
}

// There are two ways through. With all four resources null, the equipment's own groups and the
// tool itself are asked for an end of step now, and time is ignored. With any resource given, only
// the groups tied to it are signalled, by events; the equipment's own groups are left out unless
// they are among them.
void Machine::SignalDispatch(const OperatorGroup* operator_group, const Reticle* reticle,
                             const Kanban* kanban, const TimeWindow* window, int64_t time) {
  const int64_t now = GetSimTime();
  const ModelData& model = *services_.model;

  if (operator_group == nullptr && reticle == nullptr && kanban == nullptr && window == nullptr) {
    const FactoryState& factory = *services_.factory;
    // The cached objects hold good only for the membership version they were collected under;
    // after a change the whole list is built anew. handleEvent prefetches from the same list.
    if (group_objects_version_ != factory.GetMembershipVersion()) {
      group_objects_.clear();
      bool complete = true;
      for (EquipmentGroup* group : factory.ViewEquipmentGroups(equipment_)) {
        SimObj* set = services_.directory->GetGroupObject(group->GetId());
        if (set == nullptr) {
          complete = false;
        } else {
          group_objects_.push_back(set);
        }
      }
      // A group without its object yet is looked up again next time.
      group_objects_version_ = complete ? factory.GetMembershipVersion() : UINT64_MAX;
    }
    for (SimObj* set : group_objects_) {
      // A set already in its end of step needs no second request. For the others the clock is set
      // first, so that the step they are asked for belongs to this instant and not to their last
      // event.
      if (set->inEndOfStep()) continue;
      set->setSimTime(now);
      set->requestEndOfStep();
    }
    // The bit is worked out anew right before it is read, since capacity or pending lots may have
    // changed since the last time.
    UpdateReadyBit();
    if (!inEndOfStep() && services_.states->IsReady(getId())) requestEndOfStep();
    return;
  }

  // Each group once, by id.
  BorrowedVector<int32_t> borrowed(signal_group_ids_);
  std::vector<int32_t>& group_ids = *borrowed;
  // The default operator group adds no groups. If it is the only resource given, the list stays
  // empty and nothing is signalled.
  if (operator_group != nullptr && operator_group != model.GetDefaultOperatorGroup()) {
    for (const EquipmentGroup* group : model.GetGroupsOfOperatorGroup(operator_group)) {
      group_ids.push_back(group->GetId());
    }
  }
  if (reticle != nullptr) {
    for (const EquipmentGroup* group : model.GetGroupsOfReticle(reticle)) {
      group_ids.push_back(group->GetId());
    }
  }
  if (kanban != nullptr) CollectKanbanStartGroups(model, *kanban, group_ids);
  if (window != nullptr) {
    for (const Step* step : window->ViewSteps()) CollectStepGroups(step, group_ids);
  }
  // unique removes only neighbouring equals, hence the sort: 7, 3, 7 becomes 3, 7, 7 and then 3,
  // 7. Ascending ids also make the order in which the signals are created independent of how the
  // groups were collected.
  std::sort(group_ids.begin(), group_ids.end());
  group_ids.erase(std::unique(group_ids.begin(), group_ids.end()), group_ids.end());
  // A time already past is raised to the present: at 900, a request for 600 signals at 900.
  SignalGroups(group_ids, std::max(now, time));
}

void Machine::CollectKanbanStartGroups(const ModelData& model, const Kanban& kanban,
                                       std::vector<int32_t>& group_ids) {
  // Kanbans of one name share one pool of slots: a slot freed by one of
  // them may be what lots wait for at the start of another.
  for (const Kanban* same : model.ViewKanbansSharingName(kanban)) {
    CollectStepGroups(same->GetStartStep(), group_ids);
  }
}

void Machine::WakeOperatorWaiters(OperatorGroup* group, int64_t now) {
  OperatorPool& operators = *services_.operators;
  // At most one waiting event is taken per call. It still bears an older time, so it is set to now
  // before it goes back to the schedule.
  if (SimEvent* waiting = operators.PopOperatorWaitingEvent(group)) {
    waiting->time = now;
    schedule(waiting);
  }
  SignalDispatch(group, nullptr, nullptr, nullptr, now);
  // Downs waiting for maintenance operators try again.
  if (SimObj* downs = services_.directory->GetDownScheduler()) {
    SimEvent* retry = createEvent(SHIFT_START_EVENT, now, downs);
    // No shift begins here, so the retry carries a null one.
    retry->SetShiftData(static_cast<Shift*>(nullptr));
    schedule(retry);
  }
  // So do the chamber repairs of other tools, which nothing else here wakes
  // when their tool has no lot to run.
  for (int32_t waiter : operators.TakeRepairWaiters()) {
    if (!services_.signals->CheckSignal(waiter, now)) continue;
    // The waiter is known by its id alone, while Machine::createEvent takes an object as target,
    // so the base function is called directly.
    SimEvent* ev = SimObj::createEvent("Machine", SIGNAL_SIMOBJ_EVENT, now, waiter);
    ev->SetValueData(now);
    schedule(ev);
  }
}

void Machine::SignalGroups(const std::vector<int32_t>& group_ids, int64_t at) {
  for (int32_t id : group_ids) {
    SimObj* set = services_.directory->GetGroupObject(id);
    // A group without an object is passed over, and CheckSignal may turn a signal down; it is
    // asked only for groups that have an object.
    if (set == nullptr || !services_.signals->CheckSignal(set->getId(), at)) continue;
    SimEvent* ev = createEvent(SIGNAL_SIMOBJ_EVENT, at, set);
    ev->SetValueData(at);
    schedule(ev);
  }
}

// ---------------------------------------------------------------------------
// Lot position
// ---------------------------------------------------------------------------

void Machine::SetLotStep(Lot* lot, const Step* step) {
  if (lot == nullptr || step == nullptr) return;
  FactoryState& factory = *services_.factory;
  const int route_id = step->GetRouteId();
  // The move between routes comes first, while the lot still reports its old route; SetPosition
  // below overwrites it. A step with the route id -1 causes no move.
  if (route_id != -1 && route_id != lot->GetRouteId())
    factory.MoveLotToRoute(lot, step->GetRoute());

  lot->SetPosition(route_id, step->GetId(), step->GetRecipeId(), step->GetEquipmentGroupId());
  // Blocked marks (toggle mismatch) and the agent's queue rank belong to the
  // old step.
  lot->SetMismatchTime(-1);
  lot->SetMismatch(false);
  lot->SetAgentSequence(Lot::kNoAgentSequence);

  const int stage_id = step->GetStageId();
  // The old stage must be read for the decrement before SetStage replaces it. A step within the
  // same stage leaves both the counts and the lot's stage time as they are.
  if (stage_id != lot->GetStageId()) {
    factory.DecrementStageLotCount(lot->GetStageId());
    factory.CountLotAtStage(stage_id);
    lot->SetStage(stage_id, GetSimTime());
  }
}

// ---------------------------------------------------------------------------
// Plug-in
// ---------------------------------------------------------------------------

void Machine::LoadDispatchPolicy() {
  const ModelData& model = *services_.model;
  if (!model.HasDispatchPlugin()) return;
  plugin_path_ = model.GetDispatchDll();
  // The policy is chosen by whether the equipment has dispatch rules: with rules it is "Start",
  // without them "FIFODispatch". A library that does not load and a policy missing from it end in
  // the same failure below.
  policy_name_ = equipment_->HasDispatchRules() ? "Start" : "FIFODispatch";
  const DispatchPlugin* plugin = DispatchPlugin::Load(model.GetModelFolder(), plugin_path_);
  policy_ = plugin != nullptr ? plugin->FindPolicy(policy_name_) : nullptr;
  if (policy_ == nullptr) {
    failureStop(equipment_->GetName() + " not able to load " + policy_name_ + "\n");
  }
}

// Without a dispatch plug-in in the model no policy is bound, and the call does nothing.
void Machine::CallDispatchPolicy() {
  if (policy_ != nullptr) policy_(SimulatorModelAPI::GetInstance(), equipment_);
}

void Machine::CallLotHook(DispatchPlugin::LotHook hook, Lot* lot) {
  if (hook == nullptr) return;
  // A hook may reorder the queues it asks for, as a policy may.
  DispatchPlugin::OpenCall(*services_.factory);
  // The hook runs between OpenCall and CloseCall; the two belong together, so no return may be put
  // between them.
  hook(SimulatorModelAPI::GetInstance(), lot, equipment_);
  DispatchPlugin::CloseCall(*services_.factory, GetSimTime());
}

// Bracketed like the lot hooks, but the function is given the lot alone.
void Machine::ClearLotValue(Lot* lot) {
  if (clear_value_ == nullptr) return;
  DispatchPlugin::OpenCall(*services_.factory);
  clear_value_(lot);
  DispatchPlugin::CloseCall(*services_.factory, GetSimTime());
}

// With may_overdraw the free count can fall below zero: from 0 it goes to -1, and two units must
// then come back before one is free again.
void Machine::TakeCapacityUnit(bool may_overdraw) {
  SetIdle(false);
  if (free_capacity_ < 1 && !may_overdraw) {
    failureStop("no capacity for consumption ConsumeCapacity " + equipment_->GetName() + "\n");
  }
  --free_capacity_;
  services_.states->SetEquipmentState(equipment_, EQUIPMENT_BUSY);
}

void Machine::GiveCapacityUnit() {
  // Tested before the count is raised, so free_capacity_ cannot pass the capacity unnoticed when a
  // unit is given back twice.
  if (free_capacity_ >= equipment_->GetCapacity()) {
    failureStop(formatText("%" PRId64 " capacity for %s greater than org (ReleaseCapacity) \n",
                           GetSimTime(), equipment_->GetName().c_str()));
  }
  ++free_capacity_;
  WakeSelf();
  // Only the last unit to return makes the tool idle: with a capacity of 3, going from 1 to 2 free
  // ends here and leaves the state alone, while going from 2 to 3 continues.
  if (free_capacity_ < equipment_->GetCapacity()) return;
  SetIdle(true);
  // A tool whose last unit returns during a down keeps its down state; only the idle flag is set.
  if (!IsDownState(services_.states->GetEquipmentState(equipment_))) {
    services_.states->SetEquipmentState(equipment_, EQUIPMENT_IDLE);
  }
}
