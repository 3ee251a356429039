#include "control/DownScheduler.h"

#include <cinttypes>

#include "kernel/Console.h"
#include "services/EventFrame.h"
#include "services/SignalGuard.h"

void DownScheduler::ScheduleDowns() {}

void DownScheduler::ScheduleUnscheduledDowns() {}

void DownScheduler::ScheduleCapacityReductions() {}

void DownScheduler::handleEvent(SimEvent* ev) {
  const int type = static_cast<int>(ev->type);
  services_.frame->Accept(*ev, last_event_time_, "DownScheduler", &event_counts_, [&] {
    return formatText("%" PRId64 ", down scheduler etype: %d;event flow backward \n",
                      getSimTime(), type);
  });
  free_event(ev, static_cast<int>(ev->type));
}

void DownScheduler::endOfStep() {
  services_.signals->CountSignal(getId());
  setEndOfStepFlag(false);
}
