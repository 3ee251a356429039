#pragma once
// The simulation object that starts and ends the operator shifts and their
// breaks. It owns one random stream, which gets its starting state when the
// object is constructed (scope "ShiftProcessor", named after the object id
// it has then, -1, since it is registered afterwards).
//
// Stand-in: the constructor with its stream and the event acceptance of
// every simulation object, until the shift model is built.
#include "kernel/SimObj.h"
#include "kernel/EventCounts.h"
#include "services/RunServices.h"
#include "model/RandomStream.h"

class ShiftProcessor : public SimObj {
 public:
  explicit ShiftProcessor(const RunServices& services);

  RandomStream& GetRandomStream() { return stream_; }

  // Stand-in: schedules no shift start yet.
  void ScheduleShiftStarts();

  // Accepts the event (clock, signal suspension) and gives it back.
  void handleEvent(SimEvent* ev) override;
  void endOfStep() override { setEndOfStepFlag(false); }

 private:
  const RunServices& services_;
  RandomStream stream_;
  int64_t last_event_time_ = 0;
};
