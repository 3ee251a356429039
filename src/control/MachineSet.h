#pragma once
// The simulation object of one equipment group: receives the lots sent to
// the group and checks the group's toggle conditions.
//
// Stand-in: the constructor, the event acceptance of every simulation object
// (clock, signal suspension, event count) and the end-of-instant signal
// count, until the group model is built.
#include "kernel/SimObj.h"
#include "kernel/run/ManufManager.h"

class EquipmentGroup;

class MachineSet : public SimObj {
 public:
  MachineSet(EquipmentGroup* group, ManufManager* manager) : group_(group), manager_(manager) {}

  EquipmentGroup* GetEquipmentGroup() const { return group_; }
  const EventCountMap& GetEventCounts() const { return event_counts_; }

  // Stand-in: schedules no toggle check yet.
  void ScheduleToggleCheck();

  void handleEvent(SimEvent* ev) override;
  // Counts itself with the signal guard, then clears its flag.
  void endOfStep() override;

 private:
  EquipmentGroup* group_;
  ManufManager* manager_;
  EventCountMap event_counts_;
};
