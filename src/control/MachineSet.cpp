#include "control/MachineSet.h"

void MachineSet::ScheduleToggleCheck() {}

void MachineSet::handleEvent(SimEvent* ev) {
  manager_->AcceptEvent(*ev, "MachineSet", &event_counts_);
  free_event(ev, static_cast<int>(ev->type));
}

void MachineSet::endOfStep() {
  manager_->CountSignal(getId());
  setEndOfStepFlag(false);
}
