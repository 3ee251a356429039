#pragma once
// The simulation object that starts and ends the operator shifts and sends
// the operators on their breaks. The operator counts live in the operator
// pool of the run services; this object only moves them at the shift and
// break times. It owns one random stream, which gets its starting state
// when the object is constructed (scope "ShiftProcessor", named after the
// object id it has then, -1, since it is registered afterwards); the break
// durations are drawn from it.
//
// Breaks go in waves: at a break start a group sends ceil(fraction x its
// shift quantity) operators, fewer when fewer are free or fewer have not had
// their break yet; each wave lasts one drawn duration, cut at the shift's
// end, and when it returns the next wave goes at once, until every operator
// of the shift has had the break. A break start that finds no operator free
// is parked with the group's waiting events until a break end of the group
// (or the shift's end, which drops it).
#include <cstdint>

#include "kernel/SimObj.h"
#include "model/RandomStream.h"
#include "services/RunServices.h"

class OperatorGroup;
class Shift;
class ShiftBreak;

class ShiftProcessor : public SimObj {
 public:
  explicit ShiftProcessor(const RunServices& services);

  RandomStream& GetRandomStream() { return stream_; }

  // Build time: SHIFT_START_EVENT at the start of every shift of the model,
  // in the shift list's order, that starts no later than END_TIME.
  void ScheduleShiftStarts();

  // An event before the last one handled prints "<now>, shiftprocessor
  // etype: <type>;event flow backward " and stops the run.
  void handleEvent(SimEvent* ev) override;
  void endOfStep() override { setEndOfStepFlag(false); }
  void print(std::ostream& os) const override { os << "the operator shifts"; }

  // Event handlers, public for the tests.
  // Event 4: every group of the shift goes on duty with its operators of the
  // shift; the shift's breaks are planned per group (a break at or after
  // the shift's end prints "Shift Break Time not within shift <name>" and
  // stops the run); record 21 per group; every equipment group is woken;
  // the down scheduler is woken; SHIFT_END_EVENT at the shift's end.
  void StartShift(Shift* shift);
  // Event 3: record 22 per group of the shift, then the groups go off duty.
  void EndShift(Shift* shift);
  // Event 2: one wave of the break (see above); record 23 with the wave's
  // operators.
  void StartBreak(OperatorGroup* group, ShiftBreak* shift_break);
  // Event 1: the wave's operators come back; the next wave goes now while
  // some operators of the shift have not had the break; every equipment
  // group and the down scheduler are woken; record 24.
  void EndBreak(OperatorGroup* group, ShiftBreak* shift_break, int32_t count);

 private:
  SimEvent* CreateEvent(int type, int64_t time);
  // SIGNAL_SIMOBJ_EVENT now to every equipment group's object the signal
  // guard lets through.
  void SignalMachineSets();
  // SIGNAL_SIMOBJ_EVENT now to the down scheduler, when the signal guard
  // lets it through, so that pending repairs try the operators again.
  void SignalDownScheduler();

  const RunServices& services_;
  RandomStream stream_;
  int64_t last_event_time_ = 0;
};
