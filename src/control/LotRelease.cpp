#include "control/LotRelease.h"

#include "model/ModelData.h"

void LotRelease::CreateWipLots() {}

void LotRelease::CreateSnapshotWipLots() {}

void LotRelease::ScheduleWaferStarts() {}

void LotRelease::ScheduleIntervalEvent(int64_t time, int64_t interval, int kind) {
  if (getSimTime() != 0) time += interval;
  if (time > ModelData::GetInstance()->GetEndTime()) return;
  SimEvent* ev = createEvent("*DATA_ERROR* LotRelease", REPORT_INTERVAL_END_EVENT, time, getId());
  ev->SetReportIntervalData(time, kind);
  schedule(ev);
}

void LotRelease::handleEvent(SimEvent* ev) {
  manager_->AcceptEvent(*ev, "LotRelease", &event_counts_);
  free_event(ev, static_cast<int>(ev->type));
}
