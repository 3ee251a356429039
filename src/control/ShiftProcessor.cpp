#include "control/ShiftProcessor.h"

#include <string>

#include <cinttypes>

#include "kernel/Console.h"
#include "model/ModelData.h"
#include "services/EventFrame.h"

ShiftProcessor::ShiftProcessor(const RunServices& services) : services_(services) {
  stream_.Attach(*services.model, "ShiftProcessor", std::to_string(getId()));
}

void ShiftProcessor::ScheduleShiftStarts() {}

void ShiftProcessor::handleEvent(SimEvent* ev) {
  const int type = static_cast<int>(ev->type);
  services_.frame->Accept(*ev, last_event_time_, "ShiftProcessor", nullptr, [&] {
    return formatText("%" PRId64 ", shiftprocessor etype: %d;event flow backward \n",
                      getSimTime(), type);
  });
  free_event(ev, static_cast<int>(ev->type));
}
