#include "equipment/Machine.h"

#include "model/Equipment.h"

Machine::Machine(Equipment* equipment, ManufManager* manager)
    : equipment_(equipment),
      manager_(manager),
      homogeneous_(equipment->IsHomogeneous()),
      dispatch_mode_(equipment->GetDispatchMode()) {}

void Machine::ScheduleForecastLotArrivals() {}

void Machine::ScheduleDispatchRuleChanges() {}

void Machine::handleEvent(SimEvent* ev) {
  manager_->AcceptEvent(*ev, "Machine", &event_counts_);
  free_event(ev, static_cast<int>(ev->type));
}

void Machine::endOfStep() { setEndOfStepFlag(false); }
