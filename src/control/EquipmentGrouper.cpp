#include "control/EquipmentGrouper.h"

void EquipmentGrouper::ScheduleInitialEvents() {}

void EquipmentGrouper::ScheduleDailyCheck() {}

void EquipmentGrouper::handleEvent(SimEvent* ev) {
  manager_->AcceptEvent(*ev, "EquipmentGrouper", &event_counts_);
  free_event(ev, static_cast<int>(ev->type));
}
