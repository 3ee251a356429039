#pragma once
// The simulation object that applies the group-membership and efficiency
// periods of the model and runs the daily kanban check.
//
// Stand-in: the constructor and the event acceptance of every simulation
// object (clock, signal suspension, event count), until the regrouping model
// is built.
#include "kernel/SimObj.h"
#include "kernel/run/ManufManager.h"

class EquipmentGrouper : public SimObj {
 public:
  explicit EquipmentGrouper(ManufManager* manager) : manager_(manager) {}

  const EventCountMap& GetEventCounts() const { return event_counts_; }

  // Stand-ins: schedule nothing yet.
  void ScheduleInitialEvents();
  void ScheduleDailyCheck();

  void handleEvent(SimEvent* ev) override;
  void endOfStep() override { setEndOfStepFlag(false); }

 private:
  ManufManager* manager_;
  EventCountMap event_counts_;
};
