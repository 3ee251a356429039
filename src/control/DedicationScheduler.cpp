#include "control/DedicationScheduler.h"

void DedicationScheduler::ScheduleDedicationChanges() {}

void DedicationScheduler::handleEvent(SimEvent* ev) {
  manager_->AcceptEvent(*ev, "DedicationScheduler", &event_counts_);
  free_event(ev, static_cast<int>(ev->type));
}
