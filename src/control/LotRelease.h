#pragma once
// The simulation object that puts lots into the factory (start-of-run lots,
// wafer starts, replacement and closed-loop releases) and ticks the report
// intervals.
//
// Stand-in apart from ScheduleIntervalEvent: the constructor and the event
// acceptance of every simulation object (clock, signal suspension, event
// count), until the release model is built.
#include <cstdint>

#include "kernel/SimObj.h"
#include "kernel/run/ManufManager.h"

// The kinds of REPORT_INTERVAL_END_EVENT.
enum ReportIntervalKind : int {
  REPORT_INTERVAL_DAILY = 1,
  REPORT_INTERVAL_PERIOD = 2,
  REPORT_INTERVAL_AGENT_STEP = 3,
  REPORT_INTERVAL_DAY = 6,
};

class LotRelease : public SimObj {
 public:
  explicit LotRelease(ManufManager* manager) : manager_(manager) {}

  const EventCountMap& GetEventCounts() const { return event_counts_; }

  // Stand-ins: no start-of-run lot is created and no wafer start scheduled
  // yet.
  void CreateWipLots();
  void CreateSnapshotWipLots();
  void ScheduleWaferStarts();

  // Schedules a REPORT_INTERVAL_END_EVENT of the kind to this object at
  // time, or at time + interval once this object's clock has left 0 (the
  // next tick of a running interval). Nothing is scheduled after END_TIME.
  void ScheduleIntervalEvent(int64_t time, int64_t interval, int kind);

  void handleEvent(SimEvent* ev) override;
  void endOfStep() override { setEndOfStepFlag(false); }

 private:
  ManufManager* manager_;
  EventCountMap event_counts_;
};
