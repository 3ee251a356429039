#pragma once
// The equipment model base: one simulation object per equipment, built by
// the manufacturing manager from the equipment record and the manager. It
// keeps both, the record's homogeneous flag and dispatch mode, the
// dispatch-allowed flag and the per-type count of the events it handled.
//
// Stand-in: loading, processing, dispatching and the initial event
// schedules come with the equipment models. Until then an equipment accepts
// every event addressed to it (the factory clock moves, signals are
// suspended, the event is counted and given back) and does nothing else.
#include <cstdint>

#include "kernel/SimObj.h"
#include "kernel/run/ManufManager.h"

class Equipment;

class Machine : public SimObj {
 public:
  Machine(Equipment* equipment, ManufManager* manager);

  Equipment* GetEquipment() const { return equipment_; }
  ManufManager* GetManager() const { return manager_; }
  bool IsHomogeneous() const { return homogeneous_; }
  int GetDispatchMode() const { return dispatch_mode_; }

  // True from construction; the build clears it for the members of a litho
  // cluster, whose chain processor decides when they dispatch.
  bool IsDispatchAllowed() const { return dispatch_allowed_ != 0; }
  void SetDispatchAllowed(bool on) { dispatch_allowed_ = on ? 1 : 0; }

  const EventCountMap& GetEventCounts() const { return event_counts_; }

  // Stand-ins: schedule nothing yet.
  void ScheduleForecastLotArrivals();
  void ScheduleDispatchRuleChanges();

  void handleEvent(SimEvent* ev) override;
  void endOfStep() override;

 protected:
  Equipment* equipment_;
  ManufManager* manager_;
  bool homogeneous_;
  int dispatch_mode_;
  uint8_t dispatch_allowed_ = 1;
  EventCountMap event_counts_;
};
