#pragma once
// The simulation object that starts and ends the dedications of the model.
//
// Stand-in: the constructor and the event acceptance of every simulation
// object (clock, signal suspension, event count), until the dedication
// model is built.
#include "kernel/SimObj.h"
#include "kernel/EventCounts.h"
#include "services/RunServices.h"

class DedicationScheduler : public SimObj {
 public:
  explicit DedicationScheduler(const RunServices& services) : services_(services) {}

  const EventCounts& GetEventCounts() const { return event_counts_; }

  // Stand-in: schedules nothing yet.
  void ScheduleDedicationChanges();

  void handleEvent(SimEvent* ev) override;
  void endOfStep() override { setEndOfStepFlag(false); }

 private:
  const RunServices& services_;
  EventCounts event_counts_;
};
