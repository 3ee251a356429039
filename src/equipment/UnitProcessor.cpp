/*
 * Simulates an equipment that takes lots singly through load, setup, process and unload. Event
 * handlers do the bookkeeping of what has just ended and put the lot on the pending list of its
 * next phase; the work itself is started in the end-of-step pass, once an operator group can serve
 * it. A dispatch picks at most one lot from the ranked queue and takes a capacity unit for it,
 * which comes back when the process completes or the lot rejoins a queue. The process interval
 * ends separately from the process, so the tool can turn idle for its next lot while an earlier
 * one still runs. Lots already in process when the run starts skip the queue and the load, and
 * enter directly with their process and interval events.
 */
#include "equipment/UnitProcessor.h"

#include <algorithm>
#include <cinttypes>
#include <cmath>
#include <limits>
#include <span>
#include <string>
#include <utility>

#include "SimulatorModelAPI.h"
#include "equipment/QueueWalk.h"
#include "equipment/WakeRelay.h"
#include "factory/EquipmentState.h"
#include "factory/FactoryState.h"
#include "kernel/Console.h"
#include "kernel/LPManager.h"
#include "kernel/RunStop.h"
#include "model/Equipment.h"
#include "model/EquipmentGroup.h"
#include "model/Lot.h"
#include "model/ModelData.h"
#include "model/OperatorGroup.h"
#include "model/ProcessTimeQuery.h"
#include "model/RecordId.h"
#include "model/Reticle.h"
#include "model/RuleAttribute.h"
#include "model/RuleAttributeStore.h"
#include "model/ScheduledDown.h"
#include "model/Setup.h"
#include "model/Shift.h"
#include "model/Step.h"
#include "model/TimeWindow.h"
#include "model/WipLot.h"
#include "services/KanbanSlots.h"
#include "services/LotEventRegistry.h"
#include "services/OperatorPool.h"
#include "services/MachineStates.h"

namespace {

// The step a lot's time windows are kept under: a sub-step stands for its
// group step.
const Step* WindowStepOf(const Step* step) {
  // Null passes through, and a sub-step without a group step stands for itself.
  if (step != nullptr && step->IsSubStep() && step->GetGroupStep() != nullptr) {
    return step->GetGroupStep();
  }
  return step;
}

// Dispatch modes in which only the agent's decisions start lots.
bool IsAgentMode(int mode) { return mode == 0 || mode == 1; }

}  // namespace

UnitProcessor::UnitProcessor(Equipment* equipment, const RunServices& services)
    : Machine(equipment, services) {
  // StartPendingProcesses passes a lot by until its setup is done.
  process_waits_for_setup_ = 1;
}

// ---------------------------------------------------------------------------
// Handler table and end of the instant
// ---------------------------------------------------------------------------

Machine::EventFate UnitProcessor::HandleEventType(SimEvent* ev) {
  // Types that break reach the SignalDispatch after the switch, while those that return skip it.
  // The event is given back on kFree, so handlers of events listed as pending, such as
  // CompleteLoad, take them off the list before they return.
  switch (ev->type) {
    // These four bring no work of their own; they only wake the tool through the signal below.
    case SHIFT_START_EVENT:
    case SHIFT_BREAK_END_EVENT:
    case LOT_TO_MACHSET_EVENT:
    case SIGNAL_SIMOBJ_EVENT:
      break;
    case RELEASE_OPERATOR_EVENT:
      ReleaseOperators(ev);
      break;
    case MACH_INTERVAL_COMPLETE_EVENT:
      CompleteInterval(ev);
      break;
    case LOT_COMPLETE_PROCESS_EVENT:
      CompleteProcess(ev);
      break;
    case LOT_REJOIN_QUEUE_EVENT:
      RejoinQueue(ev);
      return EventFate::kFree;
    case LOT_COMPLETE_LOAD_EVENT:
      CompleteLoad(ev);
      break;
    case LOT_COMPLETE_UNLOAD_EVENT:
      CompleteUnload(ev);
      break;
    case TIME_WINDOW_EXPIRE_EVENT:
      ProcessTimeWindowExpire(ev);
      return EventFate::kFree;
    case PRELOAD_COMPLETE_EVENT:
      // Asks for an end-of-step pass directly instead of signalling a dispatch, and not from
      // within such a pass.
      if (!inEndOfStep()) requestEndOfStep();
      return EventFate::kFree;
    case MACH_COMPLETE_SETUP_EVENT:
      CompleteSetup(ev);
      break;
    case MACH_UP_EVENT:
      ProcessMachUp(ev, true);
      break;
    case MACH_DOWN_EVENT:
      ProcessMachDown(ev, true);
      break;
    // The arrival of a down wakes no one: a down that starts sends its own
    // down event, and one that waits leaves the tool as it was.
    case PLAN_MACH_SCHEDULE_DOWN:
      MeetPlannedDown(ev);
      return EventFate::kFree;
    case MACH_UNSCHEDULE_DOWN:
      MeetUnscheduledDown(ev);
      return EventFate::kFree;
    case POSTPONE_TO_IMMEDIATE_DOWN:
      ProcessLatestDownStartEvent();
      return EventFate::kFree;
    case DELAY_PRODUCTION_EVENT:
      ProcessDelayProductionEnd(ev);
      break;
    case DISPATCH_RULE_CHANGE_EVENT:
      ChangeDispatchRule(ev);
      return EventFate::kFree;
    case LOT_END_BANK_EVENT:
      EndBank(ev);
      break;
    case FORECAST_SCHEDULE_LOT_ARRIVAL_EVENT:
      ProcessForecastLotArrival();
      return EventFate::kFree;
    default:
      return EventFate::kNoHandler;
  }
  SignalDispatch();
  return EventFate::kFree;
}

void UnitProcessor::endOfStep() {
  // The work sits in a method of its own so that the relay below is passed on whichever early
  // return RunEndOfStep takes.
  RunEndOfStep();
  // The member is cleared before PassWake runs, so a relay set during the call is kept and the old
  // one is not passed twice.
  if (wake_relay_ != nullptr) std::exchange(wake_relay_, nullptr)->PassWake(this);
}

bool UnitProcessor::MayRelayWake() const {
  // Read from the equipment at each call, so a changed dispatch mode takes effect at once.
  return equipment_->GetLithoCluster() == nullptr &&
         !IsAgentMode(equipment_->GetDispatchMode());
}

void UnitProcessor::RunEndOfStep() {
  if (GetSimTime() > LPManager::getEndTime()) return;
  setEndOfStepFlag(false);
  // Before the model's start time no lot is started; the tool only signals itself again.
  if (GetSimTime() < services_.model->GetStartTime()) {
    SignalDispatch();
    return;
  }
  // The clock is brought up to the factory's time first, because the starts below stamp their
  // events and records with GetSimTime.
  SetSimTime(services_.factory->GetNow());
  // The order decides who gets operators from the common pool first: unloads, then processes, then
  // loads. Loads come last also because DispatchAndStart may just have added a lot to their list,
  // which can then begin to load at the same instant.
  StartPendingUnloads();
  StartPendingProcesses();
  if (self_dispatch_ != 0) {
    DispatchAndStart();
    // On a litho cluster tool the permission to dispatch by itself holds for one pass and has to
    // be set again for the next.
    if (equipment_->GetLithoCluster() != nullptr) self_dispatch_ = 0;
  }
  StartPendingLoads();
}

// ---------------------------------------------------------------------------
// Dispatch
// ---------------------------------------------------------------------------

void UnitProcessor::DispatchAndStart() {
  // Walks the ranked queue and starts the first lot that passes the tests, then returns; a lot
  // that fails one stays queued for a later pass, unless it is finished or already at an
  // equipment.
  FactoryState& factory = *services_.factory;
  // The tool's own fields first: they are read without a lookup.
  if (free_capacity_ <= 0 || idle_ == 0 || production_allowed_ == 0 ||
      factory.CountLotQueue(equipment_) <= 0 || !IsUp()) {
    return;
  }
  // The queue end of the lot the walk starts carries the ranking's decision.
  const auto hold = HoldDispatchRecords();
  // Has to come before the queue is fetched, since the walk reads the queue in place and relies on
  // its order staying as it is.
  MakeDispatchDecision();

  factory.SetCurrentLotQueue(equipment_);
  const FactoryState::LotList* queue = factory.GetCurrentQueuePointer(equipment_);
  if (queue == nullptr || queue->empty()) return;
  // In place, until the walk drops a terminated lot or takes a lot out of
  // the own queue.
  QueueWalk walk(*queue, walk_);

  ModelData& model = *services_.model;
  const ProcessTimeQuery times(model);
  const int64_t now = GetSimTime();
  const int equipment_id = equipment_->GetId();
  const bool agent_mode = IsAgentMode(equipment_->GetDispatchMode());
  const bool schedule_driven = equipment_->IsSchedulePolicy();
  const double n = static_cast<double>(queue->size());
  const double factor = services_.operators->GetOperatorFactor(equipment_);
  double x = 1.0;

  // The earliest scheduled down not before now: a schedule equipment starts
  // no lot that would still run at its start.
  int64_t next_down = std::numeric_limits<int64_t>::max();
  if (schedule_driven) {
    // Fills the batch list that IsScheduleOpen goes through for the lots of this walk, so it must
    // come before the loop.
    model.GetRuleAttributeStore().GetEquipmentRuleAttributes(schedule_batches_, equipment_);
    for (const ScheduledDown* down : equipment_->ViewScheduledDowns()) {
      // A down that starts at this very instant still counts; earlier ones are ignored.
      if (down->GetStart() >= now) next_down = std::min(next_down, down->GetStart());
    }
  }

  while (Lot* lot = walk.Next()) {
    if (lot->IsFinished()) {
      walk.Detach();
      RemoveLotFromFactory(lot);
      continue;
    }
    // A toggle block holds for this equipment at this time only, so the lot stays in the queue. In
    // the agent modes a lot without a decision for this equipment is passed by as well.
    if (factory.IsToggleBlocked(lot, equipment_, now) ||
        (agent_mode && !lot->HasDecisionFor(equipment_id))) {
      continue;
    }
    // A lot that already stands at an equipment is taken out of this queue here, so that it is not
    // started a second time.
    if (factory.GetLotEquipment(lot) != nullptr) {
      walk.Detach();
      factory.RemoveFromEquipmentQueue(equipment_, lot);
      continue;
    }
    // With an operator factor below 1 the head of the ranked queue is passed
    // over in proportion: about (1 - factor) * n lots. Never the last lot
    // of the walk: else a lone lot, or a head that stays ahead of every
    // later arrival, would wait for ever on an idle tool.
    if (x > factor && walk.More()) {
      // With 8 lots and a factor of 0.75, x goes 1.0, 0.875, 0.75: two lots are passed over and
      // the third is examined, as 0.75 is no longer above the factor. Lots skipped by the earlier
      // tests do not lower x.
      x -= 1.0 / n;
      continue;
    }
    const Step* step = model.GetStep(lot->GetStepId());
    // A lot that arrived at 100 with a minimum wait of 60 is passed over at 130, and the tool
    // wakes itself at 160, when the difference is no longer below 60.
    if (step != nullptr && now - lot->GetArrivalTime() < step->GetMinimumWait()) {
      // Tried again once its wait is over, whether or not anything else
      // wakes the tool by then.
      SignalSelfAt(lot->GetArrivalTime() + step->GetMinimumWait());
      continue;
    }
    if (schedule_driven) {
      bool stop = false;
      const bool open = IsScheduleOpen(lot, stop);
      // Ends the whole walk, not just this lot: otherwise a lot further back could occupy the tool
      // that is being kept for the planned one.
      if (stop) return;
      if (!open) continue;
      if (next_down != std::numeric_limits<int64_t>::max()) {
        const double process = times.GetProcessTime(*lot, *equipment_, factory, true);
        // Ending exactly when the down starts is allowed: at 100 with a down at 400, a process of
        // 300 may start and one of 301 may not.
        if (now + SecondsOf(process) > next_down) continue;
      }
    }
    Reticle* reticle = factory.SelectReticle(lot, equipment_);
    if (reticle == nullptr) {
      // The start of a wait for a reticle is noted only while the tool's state is idle. The field
      // is 0 when no wait is noted.
      if (services_.states->GetEquipmentState(equipment_) == EQUIPMENT_IDLE)
        reticle_wait_start_ = now;
      continue;
    }
    // The default reticle is not written to the lot. GrabReticle and ReturnReticle pass over a lot
    // whose id is negative, so such a lot runs without touching any reticle.
    if (reticle != model.GetDefaultReticle()) lot->SetReticleId(reticle->GetId());
    if (!services_.kanbans->CheckKanbanAvailable(lot)) continue;
    // When the tool dispatches by itself, lots whose step has a litho cluster order are left in
    // the queue.
    if (self_dispatch_ != 0 && step != nullptr && step->GetLithoClusterOrder() >= 0) continue;

    // The noted wait is charged to the lot that now starts. The record carries the time the wait
    // was noted, not the present, and clearing the field keeps it from being recorded again.
    if (reticle_wait_start_ != 0) {
      Record(lot, StatEventType::LOT_WAIT_RETICLE_EVENT, nullptr, nullptr, 0, reticle_wait_start_);
      reticle_wait_start_ = 0;
    }
    StartLot(lot);
    return;
  }
}

// Tells whether the schedule lets this lot start now. A lot without an entry for this equipment is
// closed; stop is set only when the lot is next but its active start still lies ahead.
bool UnitProcessor::IsScheduleOpen(Lot* lot, bool& stop) {
  const RuleAttributeStore& store = services_.model->GetRuleAttributeStore();
  const int64_t now = GetSimTime();
  const RuleAttribute* attribute = store.FindRuleAttribute(*lot, equipment_, now);
  if (attribute == nullptr) return false;
  // A batch earlier in the schedule that must go first keeps this one back.
  for (int batch : schedule_batches_) {
    // Only batches ahead of the lot's own matter: with the list 5, 7, 9 and a lot of batch 7,
    // batch 5 is asked and batch 9 is not.
    if (batch == attribute->GetBatchId()) break;
    if (store.GetRuleAttributeValue(equipment_, batch)) return false;
  }
  if (now < attribute->GetActiveStart()) {
    // Nothing else need happen on the tool by then: it looks again itself.
    SignalSelfAt(attribute->GetActiveStart());
    stop = true;
    return false;
  }
  return true;
}

// Takes the chosen lot out of the queue and commits the tool to it. The queued lot and the one
// that runs can be different objects: schedule and queue are settled for the queued one, while the
// load list, reticle, windows and kanbans belong to the one started.
void UnitProcessor::StartLot(Lot* lot) {
  Lot* started = GetRepresentativeLot(lot);
  if (started != lot) started->ReduceQuantity(lot->GetQuantity());
  CompleteLotSchedule(lot);
  RemoveLotFromQueue(lot);
  SplitLot(started);
  // A plan still kept for the lot belongs to an earlier run: an interval
  // that ended with its process at the same instant.
  SettleTakenPlan(started, false);
  AddPendingLoadLot(started, kNoChamberMask);
  // Capacity is taken here and not at the load, so a lot still waiting for a load operator already
  // holds its unit and the next dispatch counts it.
  ConsumeCapacity();
  const int64_t now = GetSimTime();
  Record(started, StatEventType::LOT_WAIT_OPERATOR_LOAD_EVENT, nullptr, nullptr, 0, now);
  GrabReticle(started);
  Record(started, StatEventType::CONSUME_RETICLE_EVENT, nullptr, nullptr, 0, now);
  // Opens the windows that start at this step, but schedules no expiry; that happens in
  // CompleteUnload.
  StartTimeWindows(started);
  ConsumeStepKanbans(started);
  RegisterLotStart(started);
}

// ---------------------------------------------------------------------------
// Operators
// ---------------------------------------------------------------------------

bool UnitProcessor::ChooseOperatorGroup(Activity activity, OperatorChoice& choice) {
  // Picks the first candidate group with enough free operators for the activity. Nothing is booked
  // here: ScheduleOperatorRelease does that, so the caller must go on to it before it chooses
  // again. On false the lot stays on its pending list for the next pass.
  const ModelData& model = *services_.model;
  OperatorGroup* const default_group = model.GetDefaultOperatorGroup();
  const std::vector<Shift*>& shifts = services_.operators->ViewActiveShifts();
  // With no shift in force only the default group can be chosen, and
  // whether it is depends on the equipment's operator needs alone, which
  // come with the model: decided once, so that a load, process or unload
  // start need not read them from the equipment record.
  if (shifts.empty()) {
    if (shiftless_operators_ == kShiftlessUndecided) {
      const bool default_takes =
          equipment_->GetOperatorNeedSlots() == 1 || !equipment_->HasOperatorGroups();
      // The default group's needs are the empty ones unless it was given a
      // slot of its own.
      const bool needs_none =
          &equipment_->GetOperatorNeed(default_group) == &equipment_->GetOperatorNeed(nullptr);
      shiftless_operators_ = default_takes && needs_none ? kShiftlessDefault : kShiftlessByTable;
    }
    // When the decision was "by table", control falls through to the search below with the empty
    // shift list.
    if (shiftless_operators_ == kShiftlessDefault) {
      choice.group = default_group;
      choice.shift = nullptr;
      choice.count = 0;
      choice.need = &equipment_->GetOperatorNeed(nullptr);
      return true;
    }
  }
  // Asked at every lot start: one list per thread, reused.
  thread_local std::vector<OperatorGroup*> candidates;
  model.CollectOperatorGroups(activity == Activity::kLoad      ? OPERATOR_LOAD
                              : activity == Activity::kProcess ? OPERATOR_PROCESS
                                                               : OPERATOR_UNLOAD,
                              shifts, equipment_, candidates);
  // An equipment that names no operator group at all needs none: without
  // this its lots would wait for an operator forever.
  if (candidates.empty() && !equipment_->HasOperatorGroups()) {
    candidates.push_back(default_group);
  }
  for (OperatorGroup* group : candidates) {
    const Equipment::OperatorNeed& need = equipment_->GetOperatorNeed(group);
    const int32_t count = activity == Activity::kLoad      ? need.load_quantity
                          : activity == Activity::kProcess ? need.process_quantity
                                                           : need.unload_quantity;
    // The default group is never short. Any other needs at least the count free: for a need of 2,
    // 2 free are enough and 1 passes on to the next candidate.
    if (group != default_group && services_.operators->GetOperatorAvailable(group) < count)
      continue;
    choice.group = group;
    choice.shift = group != default_group ? services_.operators->GetOperatorShift(group) : nullptr;
    choice.count = count;
    // A pointer into the equipment's own table, not a copy; the start methods read their times and
    // fractions through it.
    choice.need = &need;
    return true;
  }
  return false;
}

void UnitProcessor::RecordBooking(const Lot* lot, const OperatorChoice& choice,
                                  const SimEvent* release) {
  const int64_t now = GetSimTime();
  Record(lot, StatEventType::CONSUME_OPERATOR_EVENT, choice.group, choice.shift, choice.count, now);
  // Without a release event nothing would write the release record later, so it is written now, at
  // the same instant as the booking.
  if (release == nullptr) {
    Record(lot, StatEventType::RELEASE_OPERATOR_EVENT, choice.group, choice.shift, choice.count,
           now);
  }
}

void UnitProcessor::Record(const Lot* lot, StatEventType type, const OperatorGroup* group,
                           const Shift* shift, int32_t count, int64_t time) {
  // The time is passed on as given, which lets a caller stamp a record with an instant other than
  // now, as for a reticle wait or a start-of-run lot.
  RecordLotEvent(-1, -1, lot, -1, equipment_, nullptr, kNoChamberMask, shift, group, count, type,
                 time, nullptr);
}

// ---------------------------------------------------------------------------
// Load
// ---------------------------------------------------------------------------

void UnitProcessor::StartPendingLoads() {
  if (pending_load_lots_.empty()) return;
  // Walks a snapshot, because RemovePendingLoadLot changes the list during the loop. The unload
  // and process passes use the same buffer, which works because the passes run one after another
  // and are not nested.
  LotListSnapshot lots(pending_walk_, pending_load_lots_);
  for (Lot* lot : lots) {
    OperatorChoice choice;
    if (!ChooseOperatorGroup(Activity::kLoad, choice)) continue;
    StartLoad(lot, choice);
    RemovePendingLoadLot(lot);
  }
}

void UnitProcessor::StartLoad(Lot* lot, const OperatorChoice& choice) {
  const ModelData& model = *services_.model;
  const int64_t now = GetSimTime();
  const Equipment::OperatorNeed& need = *choice.need;
  // The sample is drawn even when the group's own load time then replaces it, so the number of
  // draws does not depend on which group was chosen.
  double load_time = equipment_->SampleLoadTime();
  if (need.load_time < Equipment::kUnlimited) load_time = static_cast<double>(need.load_time);

  lot->SetEquipmentState(Lot::STATE_LOADING);
  lot->SetLoadStartTime(now);
  lot->SetStateEquipmentId(equipment_->GetId());
  Record(lot, StatEventType::LOT_START_LOAD_EVENT, choice.group, choice.shift, choice.count, now);

  SimEvent* loaded = createEvent(LOT_COMPLETE_LOAD_EVENT, now + SecondsOf(load_time), this);
  loaded->SetLoadData(choice.group, lot, kNoChamberMask.c_str());
  schedule(loaded);

  // The operators may leave before the load is over: with a load time of 120 and a fraction of 0.5
  // they are free at now + 60, the lot at now + 120.
  SimEvent* release =
      ScheduleOperatorRelease(-1, lot, choice.group, choice.shift, equipment_,
                              now + SecondsOf(need.load_fraction * load_time), choice.count, 0);
  RecordBooking(lot, choice, release);
  // Events kept under the lot must be taken off again when they arrive, which CompleteLoad,
  // ReleaseOperators and CompleteSetup do.
  AddLotPendingEvent(lot, loaded);
  AddLotPendingEvent(lot, release);

  const Step* step = model.GetStep(lot->GetStepId());
  Setup* setup = step != nullptr ? step->GetSetup() : nullptr;
  // The setup starts together with the load, not after it. With a load of 120 and a setup of 300
  // the process can start at now + 300 at the earliest, since it waits for both.
  const double change = equipment_->GetSetupTime(current_setup_, setup, model.GetDefaultSetup());
  AddLotPendingEvent(lot, StartLotSetup(lot, setup, SecondsOf(change)));
}

SimEvent* UnitProcessor::StartLotSetup(Lot* lot, Setup* setup, int64_t setup_time) {
  // Scheduled first, and also for a setup of length 0: the gate recognises a setup by its end
  // event, and CompleteSetup has to run for the tool's setup to change.
  SimEvent* end = ScheduleSetupEnd(lot, setup, setup_time);
  constexpr StatEventType kStart = StatEventType::MACH_START_SETUP_EVENT;
  // The setup both records carry is that of the lot's step, as here.
  const SetupRecordGate::Start start{end, lot->GetId(), IdOrNone(setup), GetSimTime()};
  // Both records have to be written as keys alone before the start may be held; if either is
  // written whole, the start goes out at once.
  const bool key_only = RecordsKeysOnly(kStart) &&
                        RecordsKeysOnly(StatEventType::MACH_COMPLETE_SETUP_EVENT);
  const bool held = setup_records_.OnStart(
      start, setup_time, key_only,
      [this](const SetupRecordGate::Start& h) { WriteHeldSetupStart(h); });
  if (!held) {
    RecordLotEvent(lot->GetId(), -1, lot, -1, equipment_, nullptr, kNoChamberMask, nullptr,
                   nullptr, 0, kStart, start.time, nullptr);
  }
  return end;
}

void UnitProcessor::WriteHeldSetupStart(const SetupRecordGate::Start& start) {
  // As RecordLotEvent writes the start of a lot's setup as keys alone.
  RecordKeys(StatEventType::MACH_START_SETUP_EVENT, start.time, start.lot_id, start.setup_id,
             start.lot_id, -1, equipment_);
}

void UnitProcessor::CompleteLoad(SimEvent* ev) {
  const LotLoadData& load = ev->as<LotLoadData>();
  Lot* lot = load.lot;
  // A cancelled load still arrives here. It moves the lot nowhere, but its event must leave the
  // pending list all the same.
  if (!ev->isCancelled()) {
    auto* group = static_cast<OperatorGroup*>(load.data);
    Record(lot, StatEventType::LOT_COMPLETE_LOAD_EVENT, group,
           services_.operators->GetOperatorShift(group), 0, ev->time);
    // The lot is only listed; StartPendingProcesses leaves it there until its setup is done and
    // operators are found.
    AddPendingProcessLot(lot, kNoChamberMask);
  }
  RemoveLotPendingEvent(lot, ev);
}

void UnitProcessor::CompleteSetup(SimEvent* ev) {
  const SetupCompleteData& data = ev->as<SetupCompleteData>();
  const Step* step =
      data.lot != nullptr ? services_.model->GetStep(data.lot->GetStepId()) : nullptr;
  const int32_t setup_id = step != nullptr ? IdOrNone(step->GetSetup()) : -1;
  // The gate is told of cancelled ends too, because a cancelled end is what makes it write a start
  // it still holds.
  const bool write = setup_records_.OnEnd(
      ev, ev->isCancelled(), setup_id,
      [this](const SetupRecordGate::Start& h) { WriteHeldSetupStart(h); });
  if (!ev->isCancelled()) {
    // The tool's setup changes whether or not the gate wants a record: a dropped record concerns
    // the statistics only.
    SetCurrentSetup(data.lot, static_cast<Setup*>(data.setup));
    if (write) {
      Record(data.lot, StatEventType::MACH_COMPLETE_SETUP_EVENT, nullptr, nullptr, 0,
             GetSimTime());
    }
  }
  RemoveLotPendingEvent(data.lot, ev);
}

// ---------------------------------------------------------------------------
// Process and interval
// ---------------------------------------------------------------------------

void UnitProcessor::StartPendingProcesses() {
  if (pending_process_lots_.empty()) return;
  FactoryState& factory = *services_.factory;
  // Each lot started here gets a completion, an interval end after which the tool counts as idle,
  // and, unless the default group serves it, an operator release.
  const ProcessTimeQuery times = ProcessTimes();
  LotListSnapshot lots(pending_walk_, pending_process_lots_);
  for (Lot* lot : lots) {
    if (!IsSetupDone(lot)) continue;
    OperatorChoice choice;
    if (!ChooseOperatorGroup(Activity::kProcess, choice)) continue;
    const int64_t now = GetSimTime();
    // The part of the process still to run. It is below 1 only for a lot that was interrupted, on
    // equipment that resumes process times; otherwise the full time is run.
    const double share = equipment_->IsResumeProcessTime() ? lot->GetRemainingFraction() : 1.0;
    const auto [process, interval] = times.GetStartTimes(*lot, *equipment_, factory, false);
    const Equipment::OperatorNeed& need = *choice.need;

    const double run = process * share;
    double next_start;
    if (share < 1.0 && equipment_->IsPreemption()) {
      // A resumed lot on a pre-empting tool: the interval already served
      // counts against the new one.
      const double served = static_cast<double>(SecondsOf((1.0 - share) * process));
      // With a process of 1000, an interval of 400 and 0.75 of it left, 250 has been served and
      // 150 of the interval remains. An interval of 200 would already be used up and gives 0.
      next_start = interval < served ? 0.0 : interval - served;
    } else {
      // Otherwise the interval shrinks in step with the process: the same figures give the smaller
      // of 750 and 300, so 300.
      next_start = std::min(run, interval * share);
    }
    const int64_t end = now + SecondsOf(run);
    SimEvent* completion = ScheduleProcessComplete(lot, now, end);
    UpdateUsageCounters(lot, end - now);
    SimEvent* release =
        ScheduleOperatorRelease(-1, lot, choice.group, choice.shift, equipment_,
                                now + SecondsOf(need.process_fraction * run), choice.count, 0);
    int64_t interval_seconds = SecondsOf(next_start);
    if (equipment_->IsVirtualBatching()) interval_seconds = VirtualBatchInterval(interval_seconds);
    // The interval is capped at the end of the process, so the tool does not stay occupied by a
    // lot that has finished.
    SimEvent* interval_event = ScheduleIntervalComplete(lot, std::min(end, now + interval_seconds));
    Record(lot, StatEventType::CONSUME_OPERATOR_EVENT, choice.group, choice.shift, choice.count,
           now);
    AddLotPendingEvent(lot, interval_event);
    AddLotPendingEvent(lot, completion);
    AddLotPendingEvent(lot, release);
    if (release == nullptr) {
      Record(lot, StatEventType::RELEASE_OPERATOR_EVENT, choice.group, choice.shift, choice.count,
             now);
    }
    // The mark is used up by this start, so that it cannot stand for the setup of a later visit.
    RemoveSetupDone(lot);
    RemovePendingProcessLot(lot);
  }
}

// Serves both a start at this instant and a start-of-run lot, for which start comes from the WIP
// row and may differ from now.
SimEvent* UnitProcessor::ScheduleProcessComplete(Lot* lot, int64_t start, int64_t end) {
  const int64_t now = GetSimTime();
  SimEvent* ev = createEvent(LOT_COMPLETE_PROCESS_EVENT, end, this);
  ev->SetLotProcessData(lot, nullptr, 0.0, kNoChamberMask.c_str());
  schedule(ev);
  // Process events are also kept in a list of their own; CompleteProcess removes the event from
  // it, cancelled or not.
  InsertProcessEvent(ev);
  // A start-of-run lot may start after the run's start: a snapshot lot still
  // loading then starts to process as its load ends.
  RecordLotProcessEvent(lot, -1, StatEventType::LOT_START_PROCESS_EVENT, kNoChamberMask, 1.0,
                        lot->GetRemainingFraction(), std::max(now, start), 0);
  lot->SetEquipmentState(Lot::STATE_PROCESSING);
  lot->SetProcessStartTime(now);
  lot->SetStateEquipmentId(equipment_->GetId());
  StartLotProcess(lot, start);
  // Both callers go on to ScheduleIntervalComplete, so the free time given last is the end of the
  // interval, not that of the process.
  services_.factory->SetEquipmentFreeTime(equipment_, end, false);
  return ev;
}

int64_t UnitProcessor::VirtualBatchInterval(int64_t interval) {
  // Within a virtual batch the lots follow each other faster, and only the last keeps the full
  // interval. With a lot count of 3, an interval of 300 and a reduction of 60 the intervals are
  // 240, 240, 300, and then the count begins again.
  if (++virtual_batch_started_ >= equipment_->GetVirtualBatchLotCount()) {
    virtual_batch_started_ = 0;
    return interval;
  }
  // A reduction larger than the interval gives 0, never an interval end in the past.
  return std::max<int64_t>(0, interval - equipment_->GetVirtualBatchStartTimeReduction());
}

SimEvent* UnitProcessor::ScheduleIntervalComplete(Lot* lot, int64_t time) {
  SimEvent* ev = createEvent(MACH_INTERVAL_COMPLETE_EVENT, time, this);
  ev->SetIntervalData(lot, nullptr, 0.0, kNoChamberMask.c_str());
  schedule(ev);
  services_.factory->SetEquipmentFreeTime(equipment_, time, false);
  return ev;
}

void UnitProcessor::CompleteInterval(SimEvent* ev) {
  Lot* lot = ev->as<LotProcessData>().lot;
  if (!ev->isCancelled()) {
    // Only the idle mark changes here. The lot may still be processing and keeps its capacity unit
    // until CompleteProcess, so a further lot can start only if another unit is free.
    SetIdle(true);
    Record(lot, StatEventType::MACH_INTERVAL_COMPLETE_EVENT, nullptr, nullptr, 0, GetSimTime());
    if (equipment_->IsSchedulePolicy()) {
      // Kept while the lot processes: an interruption sends it back to the
      // queue, where it needs its planned batch again.
      kept_plans_.Take(services_.model->GetRuleAttributeStore(), equipment_, lot,
                       std::span<Lot* const>(&lot, 1), GetSimTime());
    }
    HookLotCompleteInterval(lot);
  }
  RemoveLotPendingEvent(lot, ev);
}

void UnitProcessor::CompleteProcess(SimEvent* ev) {
  Lot* lot = ev->as<LotProcessData>().lot;
  if (!ev->isCancelled()) {
    // Capacity, windows, kanbans and reticle are given back before the latest down is looked at
    // near the end, so that it meets the tool as the finished lot leaves it.
    ReleaseCapacity();
    lot->SetStepDone(true);
    // The process ran to its end, so the plan kept since the interval is not restored; RejoinQueue
    // restores it for an interrupted lot.
    SettleTakenPlan(lot, false);
    // A litho cluster unloads the lots it chains itself.
    if (equipment_->GetLithoCluster() == nullptr || lot->GetLithoChainMarker() < 0) {
      AddPendingUnloadLot(lot, kNoChamberMask);
    }
    RecordLotProcessEvent(lot, -1, StatEventType::LOT_COMPLETE_PROCESS_EVENT, kNoChamberMask, 1.0,
                          1.0, GetSimTime(), 0);
    // False for leaving: the lot still has its unload ahead, so only the windows and kanbans that
    // end at this step are closed.
    EndTimeWindows(lot, false);
    ReleaseLotKanbans(lot, false);
    ReturnReticle(lot);
    // The lot still carries its reticle id after the return, and the signal needs it to name the
    // reticle that became free.
    const Reticle* reticle = services_.model->GetReticle(lot->GetReticleId());
    SignalDispatch(nullptr, reticle, nullptr, nullptr, GetSimTime());
    Record(lot, StatEventType::RELEASE_RETICLE_EVENT, nullptr, nullptr, 0, GetSimTime());
    CompleteLotProcess(lot);
    services_.factory->SetEquipmentFreeTime(equipment_, GetSimTime(), false);
    // A down that waited for a shorter queue may start now.
    ProcessLatestDownStartEvent();
  }
  // Done for a cancelled completion too, since both lists hold the event itself.
  RemoveLotPendingEvent(lot, ev);
  RemoveProcessEvent(ev);
}

// ---------------------------------------------------------------------------
// Unload, bank end, rejoin
// ---------------------------------------------------------------------------

void UnitProcessor::StartPendingUnloads() {
  if (pending_unload_lots_.empty()) return;
  LotListSnapshot lots(pending_walk_, pending_unload_lots_);
  for (Lot* lot : lots) {
    OperatorChoice choice;
    if (!ChooseOperatorGroup(Activity::kUnload, choice)) continue;
    const int64_t now = GetSimTime();
    const double unload_time = equipment_->SampleUnloadTime();
    const double fraction = choice.need->unload_fraction;
    ScheduleUnloadComplete(lot, choice, now + SecondsOf(unload_time));
    // A fraction above 1 puts the release after the unload's end: an unload of 100 with 1.5 frees
    // the operators at now + 150. Neither this event nor the unload's end is kept under the lot.
    SimEvent* release =
        ScheduleOperatorRelease(-1, lot, choice.group, choice.shift, equipment_,
                                now + SecondsOf(fraction * unload_time), choice.count, 0);
    RecordBooking(lot, choice, release);
    RemovePendingUnloadLot(lot);
  }
}

void UnitProcessor::ScheduleUnloadComplete(Lot* lot, const OperatorChoice& choice, int64_t time) {
  const int64_t now = GetSimTime();
  Record(lot, StatEventType::LOT_START_UNLOAD_EVENT, choice.group, choice.shift, choice.count, now);
  SimEvent* ev = createEvent(LOT_COMPLETE_UNLOAD_EVENT, time, this);
  ev->SetUnloadData(choice.group, lot);
  schedule(ev);
  lot->SetEquipmentState(Lot::STATE_UNLOADING);
  lot->SetStateEquipmentId(equipment_->GetId());
  lot->SetUnloadStartTime(now);
}

void UnitProcessor::CompleteUnload(SimEvent* ev) {
  const LotUnloadData& data = ev->as<LotUnloadData>();
  Lot* lot = data.lot;
  auto* group = static_cast<OperatorGroup*>(data.data);
  const int64_t now = GetSimTime();
  // The event carries the group but no shift, so the shift is looked up at this moment.
  Record(lot, StatEventType::LOT_COMPLETE_UNLOAD_EVENT, group,
         services_.operators->GetOperatorShift(group), 0, ev->time);

  ModelData& model = *services_.model;
  const Step* step = WindowStepOf(model.GetStep(lot->GetStepId()));
  // The limits run from the end of the unload, although the windows were opened in StartLot: a
  // constraint of 3600 and an unload that ends at 5000 give an expiry at 8600. The windows are
  // found by the lot's current step, so this must come before the lot moves on.
  if (model.IsTimeWindowStart(step)) {
    for (TimeWindow* window : model.ViewTimeWindowsStartingAt(step)) {
      RecordLotEvent(-1, -1, lot, -1, equipment_, nullptr, kNoChamberMask, nullptr, nullptr, 0,
                     StatEventType::TIME_WINDOW_START_MVOUT, now, window);
    }
    ScheduleTimeWindowExpiries(lot);
  }
  // A quantity put aside earlier is restored before the scrap steps, so that they work on the
  // restored amount.
  if (lot->GetSavedQuantity() != 0) lot->RestoreQuantity();

  DrawStepScrap(lot);
  ApplyPlannedScrap(lot);
  CompleteLotUnload(lot);
  // A banked lot goes no further here; EndBank moves it on when its bank time is over.
  if (BankLot(lot, now)) return;
  if (MoveLotToNextStep(lot, now)) LeaveFactory(lot);
}

void UnitProcessor::EndBank(SimEvent* ev) {
  Lot* lot = ev->as<LotHoldData>().lot;
  const int64_t now = GetSimTime();
  Record(lot, StatEventType::LOT_END_BANK_EVENT, nullptr, nullptr, 0, now);
  // False means that the lot has gone on to a further step and is still in the factory.
  if (!MoveLotToNextStep(lot, now)) return;
  // Leaving from a bank keeps the lot's rule attributes and user values.
  EndTimeWindows(lot, true);
  // With leaving set, the kanbans the lot still holds are given back wherever they end. This has
  // to happen before the lot is removed.
  ReleaseLotKanbans(lot, true);
  RemoveLotFromFactory(lot);
}

// Takes an interrupted lot off the tool: its capacity unit, plan and reticle are settled first,
// and only then is it queued again.
void UnitProcessor::RejoinQueue(SimEvent* ev) {
  const LotRejoinData& data = ev->as<LotRejoinData>();
  Lot* lot = data.lot;
  const int64_t now = GetSimTime();
  ReleaseCapacity();
  // Before the lot rejoins, so that its group's queue finds its record.
  SettleTakenPlan(lot, true);
  RecordLotRejoin(lot, data.flag != 0, now);
  ReturnReticle(lot);
  const Reticle* reticle = services_.model->GetReticle(lot->GetReticleId());
  SignalDispatch(nullptr, reticle, nullptr, nullptr, now);
  Record(lot, StatEventType::RELEASE_RETICLE_EVENT, nullptr, nullptr, 0, now);
  // Cleared only after the signal and the record, which still need the id. The next dispatch then
  // selects a reticle afresh.
  lot->SetReticleId(-1);
  RequeueRejoiningLot(ev, lot);
}

void UnitProcessor::SettleTakenPlan(const Lot* lot, bool restore) {
  // Restore is true only for a lot that goes back to a queue; a new start and a completed process
  // pass false.
  kept_plans_.Settle(services_.model->GetRuleAttributeStore(), equipment_, lot, restore);
}

void UnitProcessor::ReleaseOperators(SimEvent* ev) {
  const ReleaseOperatorData& data = ev->as<ReleaseOperatorData>();
  // A cancelled release gives nothing back and wakes no one; only its entry among the pending
  // events is removed.
  if (!ev->isCancelled()) {
    auto* shift = static_cast<Shift*>(data.shiftData);
    const int64_t now = GetSimTime();
    services_.operators->ReleaseOperator(data.group, shift, data.operatorCount);
    // The lot may have left the factory since the booking (an unload or
    // process fraction above 1): the record comes from the booking's ids.
    RecordOperatorRelease(data, now);
    // Comes after the operators are back in the pool, so that whoever is woken finds them there.
    WakeOperatorWaiters(data.group, now);
  }
  // Found by the event alone, for the same reason.
  lot_pending_events_.RemoveEvent(ev);
}

// ---------------------------------------------------------------------------
// Capacity
// ---------------------------------------------------------------------------

void UnitProcessor::ConsumeCapacity() { TakeCapacityUnit(equipment_->GetLithoCluster() != nullptr); }

// Returns the unit that StartLot or PlaceInitialLot took, from CompleteProcess or, for an
// interrupted lot, from RejoinQueue.
void UnitProcessor::ReleaseCapacity() { GiveCapacityUnit(); }

// ---------------------------------------------------------------------------
// Start-of-run lots
// ---------------------------------------------------------------------------

void UnitProcessor::AddInitialWip(WipLot* row, Lot* lot) { initial_wip_.emplace_back(row, lot); }

void UnitProcessor::LoadInitialWip(const std::set<EquipmentGroup*, RecordIdLess>& groups) {
  // The list is taken first: placing a lot may hand events to other objects
  // but never adds to it.
  std::vector<std::pair<WipLot*, Lot*>> rows;
  rows.swap(initial_wip_);
  for (const auto& [row, lot] : rows) {
    // A row kept for another equipment means the lists are mixed up, and the run is stopped.
    if (row->GetEquipment() != equipment_) {
      failureStop("Process wip equipment is different from simObj " + row->GetName() + "," +
                  equipment_->GetName() + "\n");
    }
    if (CanPlaceInitialLot(lot, groups)) {
      PlaceInitialLot(row, lot);
    } else {
      consolePrintf("WIP not able to process at equipment %s, requeue wip: %d\n",
                    equipment_->GetName().c_str(), lot->GetId());
      RequeueInitialLot(lot);
    }
  }
  // Compared by address: the caller may pass this object's own set. It can be cleared only after
  // the loop, which reads it through groups.
  if (&groups == &regrouped_groups_) {
    regrouped_groups_.clear();
  }
}

bool UnitProcessor::CanPlaceInitialLot(Lot* lot,
                                       const std::set<EquipmentGroup*, RecordIdLess>& groups) {
  const ModelData& model = *services_.model;
  // The checks do not stop at the first failure, so the console shows both a capacity and a group
  // error for the same lot.
  bool placeable = true;
  if (free_capacity_ <= 0) {
    consoleWrite("WIP DATA_ERROR: Not enough capacity for lot/unit equipment: " +
                 equipment_->GetName() + "\n");
    placeable = false;
  }
  const Step* step = model.GetStep(lot->GetStepId());
  EquipmentGroup* group = step != nullptr ? step->GetEquipmentGroup() : nullptr;
  if (group == nullptr || groups.count(group) == 0) {
    consoleWrite("WIP DATA_ERROR: Process WIP EG is not the same as shift start EG: " +
                 equipment_->GetName() + "\n");
    placeable = false;
  }
  if (!ChooseInitialReticle(lot)) placeable = false;
  const int state = services_.states->GetEquipmentState(equipment_);
  // A range test on the state's number, both ends included, so it depends on the order in which
  // the states are declared.
  if (state >= EQUIPMENT_SD && state <= EQUIPMENT_PENDING_DOWN) placeable = false;
  return placeable;
}

void UnitProcessor::RequeueInitialLot(Lot* lot) {
  // Not before the model's start: at time 0 with a start at 500 the lot is sent at 500.
  const int64_t at = std::max(GetSimTime(), services_.model->GetStartTime());
  if (!SendInitialLotToGroup(lot, at)) {
    // Nowhere to send it: keep it visible rather than drop it silently.
    failureStop(formatText("WIP lot %d has no equipment group to requeue to\n", lot->GetId()));
  }
  Record(lot, StatEventType::START_TRAVELLING_EVENT, nullptr, nullptr, 0, at);
}

void UnitProcessor::PlaceInitialLot(WipLot* row, Lot* lot) {
  ModelData& model = *services_.model;
  FactoryState& factory = *services_.factory;
  const ProcessTimeQuery times(model);
  // May lie well before the run's start, because the lot was already being processed when the
  // snapshot was taken.
  const int64_t process_start = row->GetStartProcessTime();
  const int64_t run_start = model.GetStartTime();
  const auto [process, interval] = times.GetStartTimes(*lot, *equipment_, factory, false);
  Step* step = model.GetStep(lot->GetStepId());

  if (row->IsInRework()) {
    RecordLotEvent(-1, -1, lot, -1, nullptr, nullptr, kNoChamberMask, nullptr, nullptr, 0,
                   StatEventType::LOT_REWORK_EVENT, row->GetArrivalTime(), nullptr);
  }
  Record(lot, StatEventType::LOT_TO_MACHSET_EVENT, nullptr, nullptr, 0, row->GetArrivalTime());
  // The wait, the load's start and its end all carry the start of the process, so the load counts
  // as taking no time and books no operators.
  Record(lot, StatEventType::LOT_WAIT_OPERATOR_LOAD_EVENT, nullptr, nullptr, 0, process_start);
  Record(lot, StatEventType::LOT_START_LOAD_EVENT, nullptr, nullptr, 0, process_start);
  Record(lot, StatEventType::LOT_COMPLETE_LOAD_EVENT, nullptr, nullptr, 0, process_start);

  MarkInitialWindowArrival(lot);
  // Works with the reticle id on the lot; ChooseInitialReticle has already run in
  // CanPlaceInitialLot.
  GrabReticle(lot);
  Record(lot, StatEventType::CONSUME_RETICLE_EVENT, nullptr, nullptr, 0, process_start);
  ConsumeCapacity();

  // Work started long before the run completes at the run's start at the
  // earliest.
  const int64_t end = std::max(process_start + SecondsOf(process), run_start);
  AddLotPendingEvent(lot, ScheduleProcessComplete(lot, process_start, end));
  // Held to the same lower limit and never later than the process: in the second case an interval
  // of 1200 ends at 2200, and one of 300 at 2000.
  const int64_t interval_end =
      std::min(end, std::max(process_start + SecondsOf(std::min(process, interval)), run_start));
  AddLotPendingEvent(lot, ScheduleIntervalComplete(lot, interval_end));

  SettleInitialLotInProcess(lot, step);
}
