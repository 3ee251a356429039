#include "control/DownScheduler.h"

void DownScheduler::ScheduleDowns() {}

void DownScheduler::ScheduleUnscheduledDowns() {}

void DownScheduler::ScheduleCapacityReductions() {}

void DownScheduler::handleEvent(SimEvent* ev) {
  manager_->AcceptEvent(*ev, "DownScheduler", &event_counts_);
  free_event(ev, static_cast<int>(ev->type));
}

void DownScheduler::endOfStep() {
  manager_->CountSignal(getId());
  setEndOfStepFlag(false);
}
