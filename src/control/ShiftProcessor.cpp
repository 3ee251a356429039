/*
 * Moves operators on and off duty through a chain of events that feeds itself. ScheduleShiftStarts
 * seeds one start per shift, StartShift plans the breaks and the shift's end, and StartBreak and
 * EndBreak then trigger each other wave by wave. The handlers share no state of their own beyond
 * the random stream: the counts sit in the operator pool, so the order of pool calls and record
 * submissions decides what a record shows. When operators come on duty or return, objects that may
 * need them are signalled at the current time.
 */
#include "control/ShiftProcessor.h"

#include <algorithm>
#include <cinttypes>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "control/MachineSet.h"
#include "kernel/Console.h"
#include "kernel/RunStop.h"
#include "model/EquipmentGroup.h"
#include "model/ModelData.h"
#include "model/OperatorGroup.h"
#include "model/RandomVariable.h"
#include "model/RecordId.h"
#include "model/Shift.h"
#include "model/ShiftBreak.h"
#include "services/EventFrame.h"
#include "services/ObjectDirectory.h"
#include "services/OperatorPool.h"
#include "services/SignalGuard.h"
#include "stats/StatRecord.h"
#include "stats/TraceManager.h"

namespace {

// One shift or break record: the shift, the group and an operator count.
void SubmitShiftRecord(const ModelData& model, StatEventType type, const Shift* shift,
                       const OperatorGroup* group, int32_t operators, bool remaining,
                       int64_t time) {
  auto* record = new StatRecord();
  record->shift_id_ = IdOrNone(shift);
  record->operator_group_id_ = IdOrNone(group);
  // Shift records carry the group's free operators, break records the
  // operators of the wave.
  if (remaining) {
    record->remaining_operator_qty_ = operators;
  } else {
    record->operator_qty_ = operators;
  }
  record->StampSystemTime();
  record->type_ = type;
  record->time_ = time;
  record->in_trace_window_ = model.IsInTracePeriod(time);
  TraceManager::GetInstance().SubmitStatRecord(record);
}

// now + seconds, whole seconds toward zero; a duration below 0 (or not a
// number) counts as 0, and a sum beyond the time range saturates, so a
// break never ends before it starts.
int64_t TimeAfter(int64_t now, double seconds) {
  // The negated test is what catches NaN, for which each comparison is false; `seconds <= 0` would
  // let it through to the cast.
  if (!(seconds > 0)) return now;
  const double room = static_cast<double>(std::numeric_limits<int64_t>::max() - now);
  // Compared as doubles before the cast, because casting a double beyond the int64_t range is
  // undefined. With now 100 and 59.9 seconds the result is 159.
  if (seconds >= room) return std::numeric_limits<int64_t>::max();
  return now + static_cast<int64_t>(seconds);
}

}  // namespace

ShiftProcessor::ShiftProcessor(const RunServices& services) : services_(services) {
  stream_.Attach(*services.model, "ShiftProcessor", std::to_string(getId()));
}

SimEvent* ShiftProcessor::CreateEvent(int type, int64_t time) {
  return createEvent("*DATA_ERROR* ShiftProcessor", type, time, getId());
}

void ShiftProcessor::ScheduleShiftStarts() {
  const ModelData& model = *services_.model;
  const int64_t end = model.GetEndTime();
  for (Shift* shift : model.ViewAllShifts()) {
    // A shift skipped here gets no breaks and no end event either, since StartShift schedules
    // those.
    if (shift == nullptr || shift->GetStart() > end) continue;
    SimEvent* ev = CreateEvent(SHIFT_START_EVENT, shift->GetStart());
    ev->SetShiftData(shift);
    schedule(ev);
  }
}

void ShiftProcessor::handleEvent(SimEvent* ev) {
  const int type = static_cast<int>(ev->type);
  services_.frame->Accept(*ev, last_event_time_, "ShiftProcessor", nullptr, [&] {
    return formatText("%" PRId64 ", shiftprocessor etype: %d;event flow backward \n",
                      getSimTime(), type);
  });
  switch (type) {
    case SHIFT_START_EVENT:
      StartShift(ev->as<ShiftData>().shift);
      break;
    case SHIFT_END_EVENT:
      EndShift(ev->as<ShiftData>().shift);
      break;
    case SHIFT_BREAK_START_EVENT: {
      const ShiftBreakStartData& data = ev->as<ShiftBreakStartData>();
      StartBreak(data.group, static_cast<ShiftBreak*>(data.shiftBreak));
      break;
    }
    case SHIFT_BREAK_END_EVENT: {
      const ShiftBreakEndData& data = ev->as<ShiftBreakEndData>();
      EndBreak(data.group, static_cast<ShiftBreak*>(data.shiftBreak), data.operatorsOnBreak);
      break;
    }
    default:
      break;
  }
  // Freed only after the handler has returned, because the handlers' arguments come from its
  // payload. A handler that needs a follow-up creates a new event and does not reuse this one.
  free_event(ev, type);
}

void ShiftProcessor::StartShift(Shift* shift) {
  if (shift == nullptr) return;
  OperatorPool& operators = *services_.operators;
  const int64_t now = getSimTime();
  for (OperatorGroup* group : shift->ViewOperatorGroups()) {
    // Comes before the record below, which reads the group's free operators after this change.
    operators.StartShift(shift, group, group->GetOperatorCount(shift));
    for (ShiftBreak* shift_break : shift->ViewBreaks()) {
      // The end itself is already too late: a break at 28800 in a shift ending at 28800 stops the
      // run.
      if (shift_break->GetStart() >= shift->GetEnd()) {
        failureStop("Shift Break Time not within shift " + shift->GetName() + "\n");
      }
      // One event per pair of group and break, so two groups and three breaks give six events and
      // each group runs its waves independently.
      SimEvent* ev = CreateEvent(SHIFT_BREAK_START_EVENT, shift_break->GetStart());
      ev->SetShiftBreakStartData(group, shift_break);
      schedule(ev);
    }
    SubmitShiftRecord(*services_.model, StatEventType::SHIFT_START_EVENT, shift, group,
                      operators.GetOperatorAvailable(group), true, now);
  }
  // Done once after the loop, when all groups of the shift are on duty, and not once per group.
  SignalMachineSets();
  SignalDownScheduler();
  SimEvent* end = CreateEvent(SHIFT_END_EVENT, shift->GetEnd());
  end->SetShiftData(shift);
  schedule(end);
}

void ShiftProcessor::EndShift(Shift* shift) {
  if (shift == nullptr) return;
  OperatorPool& operators = *services_.operators;
  const int64_t now = getSimTime();
  // The records must be written before the pool ends the shift, as they report the operators still
  // free at that moment.
  for (const OperatorGroup* group : shift->ViewOperatorGroups()) {
    SubmitShiftRecord(*services_.model, StatEventType::SHIFT_END_EVENT, shift, group,
                      operators.GetOperatorAvailable(group), true, now);
  }
  operators.EndShift(shift);
}

void ShiftProcessor::StartBreak(OperatorGroup* group, ShiftBreak* shift_break) {
  if (group == nullptr || shift_break == nullptr) return;
  OperatorPool& operators = *services_.operators;
  Shift* shift = shift_break->GetShift();
  const int64_t now = getSimTime();
  const int32_t quantity = operators.GetShiftOperators(group);
  // For a fraction of 0.25 and 10 operators the wave is ceil(2.5) = 3. If 5 are free but 8 have
  // already had the break, the bound below is min(5, 10 - 8) = 2, and only 2 go.
  const double wave = std::ceil(shift_break->GetOperatorFraction() * quantity);
  int64_t count = std::min<int64_t>(operators.GetOperatorAvailable(group),
                                    int64_t{quantity} - operators.GetBreakOperators(group));
  // A fraction above 1 asks for more than the shift has; the other two
  // bounds hold the wave to what there is.
  if (wave < static_cast<double>(count)) count = static_cast<int64_t>(wave);
  RandomVariable* duration = shift_break->GetDuration();
  // Drawn before the count is tested, so a start that ends up parked uses up a draw too. Moving
  // this into the other branch would change the durations drawn afterwards.
  const double seconds = duration != nullptr ? duration->Sample(stream_.GetEngine()) : 0.0;
  if (count < 1) {
    // Handed to the pool and not scheduled; EndBreak sets its time anew when it takes it out.
    SimEvent* parked = CreateEvent(SHIFT_BREAK_START_EVENT, now);
    parked->SetShiftBreakStartData(group, shift_break);
    operators.AddOperatorWaitingEvent(group, parked);
  } else {
    operators.ConsumeOperator(group, shift, static_cast<int32_t>(count));
    operators.AddBreakOperators(group, static_cast<int32_t>(count));
    // The wave is back by the shift's end at the latest: at 57000 with 900 seconds drawn and an
    // end of 57600, it returns at 57600, not 57900.
    const int64_t until = shift != nullptr ? std::min(shift->GetEnd(), TimeAfter(now, seconds))
                                           : TimeAfter(now, seconds);
    SimEvent* ev = CreateEvent(SHIFT_BREAK_END_EVENT, until);
    ev->SetShiftBreakEndData(group, shift_break, static_cast<int32_t>(count));
    schedule(ev);
  }
  // A parked start is recorded as well, with 0 operators, and gives another record when it is
  // handled again.
  SubmitShiftRecord(*services_.model, StatEventType::SHIFT_BREAK_START_EVENT, shift, group,
                    static_cast<int32_t>(std::max<int64_t>(count, 0)), false, now);
}

void ShiftProcessor::EndBreak(OperatorGroup* group, ShiftBreak* shift_break, int32_t count) {
  if (group == nullptr || shift_break == nullptr) return;
  OperatorPool& operators = *services_.operators;
  Shift* shift = shift_break->GetShift();
  const int64_t now = getSimTime();
  operators.ReleaseOperator(group, shift, count);
  // The break count grows when a wave leaves and is not lowered here, so it tells how many have
  // had the break. Ten operators in waves of 3 bring it to 3, 6, 9 and 10, and then no further
  // wave is made.
  if (operators.GetBreakOperators(group) < operators.GetShiftOperators(group)) {
    // A parked start goes first; a fresh one for this break is made only when none waits. Either
    // way it runs as an event, after the release above.
    SimEvent* next = operators.PopOperatorWaitingEvent(group);
    if (next != nullptr) {
      next->time = now;
    } else {
      next = CreateEvent(SHIFT_BREAK_START_EVENT, now);
      next->SetShiftBreakStartData(group, shift_break);
    }
    schedule(next);
  }
  SignalMachineSets();
  SignalDownScheduler();
  SubmitShiftRecord(*services_.model, StatEventType::SHIFT_BREAK_END_EVENT, shift, group, count,
                    false, now);
}

void ShiftProcessor::SignalMachineSets() {
  const int64_t now = getSimTime();
  for (const EquipmentGroup* group : services_.model->ViewAllEquipmentGroups()) {
    MachineSet* set = services_.directory->GetMachineSet(group->GetId());
    // The null test must stay first, since the signal check needs the set's id.
    if (set == nullptr || !services_.signals->CheckSignal(set->getId(), now)) continue;
    SimEvent* ev =
        createEvent("*DATA_ERROR* ShiftProcessor", SIGNAL_SIMOBJ_EVENT, now, set->getId());
    ev->SetValueData(now);
    schedule(ev);
  }
}

void ShiftProcessor::SignalDownScheduler() {
  // Repairs waiting for maintenance operators are retried only at the end of
  // an instant in which the down scheduler was woken: operators who come on
  // duty or back from a break must wake it, or the repair waits until some
  // unrelated event of the scheduler happens to come.
  // The tools that repair their own chambers wait the same way.
  SimObj* downs = services_.directory->GetDownScheduler();
  const int64_t now = getSimTime();
  std::vector<int32_t> waiters = services_.operators->TakeRepairWaiters();
  // Put at the front so that the down scheduler's signal is scheduled before those of the waiting
  // tools.
  if (downs != nullptr) waiters.insert(waiters.begin(), downs->getId());
  for (int32_t waiter : waiters) {
    if (!services_.signals->CheckSignal(waiter, now)) continue;
    SimEvent* ev =
        createEvent("*DATA_ERROR* ShiftProcessor", SIGNAL_SIMOBJ_EVENT, now, waiter);
    ev->SetValueData(now);
    schedule(ev);
  }
}
