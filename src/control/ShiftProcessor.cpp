#include "control/ShiftProcessor.h"

#include <string>

#include "model/ModelData.h"

ShiftProcessor::ShiftProcessor(ManufManager* manager) : manager_(manager) {
  stream_.Attach(*ModelData::GetInstance(), "ShiftProcessor", std::to_string(getId()));
}

void ShiftProcessor::ScheduleShiftStarts() {}

void ShiftProcessor::handleEvent(SimEvent* ev) {
  manager_->AcceptEvent(*ev, "ShiftProcessor", nullptr);
  free_event(ev, static_cast<int>(ev->type));
}
