#pragma once
// The simulation object that plans the scheduled and unscheduled downs and
// the capacity reductions of the equipment and their chambers.
//
// Stand-in: the constructor, the event acceptance of every simulation object
// (clock, signal suspension, event count) and the end-of-instant signal
// count, until the down model is built.
#include "kernel/SimObj.h"
#include "kernel/EventCounts.h"
#include "services/RunServices.h"

class DownScheduler : public SimObj {
 public:
  explicit DownScheduler(const RunServices& services) : services_(services) {}

  const EventCounts& GetEventCounts() const { return event_counts_; }

  // Stand-ins: plan nothing yet.
  void ScheduleDowns();
  void ScheduleUnscheduledDowns();
  void ScheduleCapacityReductions();

  void handleEvent(SimEvent* ev) override;
  // Counts itself with the signal guard, then clears its flag.
  void endOfStep() override;

 private:
  const RunServices& services_;
  EventCounts event_counts_;
  int64_t last_event_time_ = 0;
};
