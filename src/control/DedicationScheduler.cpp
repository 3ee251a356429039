#include "control/DedicationScheduler.h"

#include "kernel/Console.h"
#include "services/EventFrame.h"

void DedicationScheduler::ScheduleDedicationChanges() {}

void DedicationScheduler::handleEvent(SimEvent* ev) {
  const int type = static_cast<int>(ev->type);
  services_.frame->Accept(
      *ev, services_.frame->MembershipClock(), "DedicationScheduler", &event_counts_, [&] {
        return formatText("%d, DedicationScheduler etype: %d;event flow backward \n", getId(),
                          type);
      });
  free_event(ev, static_cast<int>(ev->type));
}
