#pragma once
// Stand-in operations for the equipment models that are not built yet: every
// event addressed to them is accepted by the machine's frame (clock, signal
// mark, count) and given back, start-of-run lots are only kept, capacity
// never runs out and nothing is ever started. Each model leaves this base
// for Machine once its own operations exist.
#include <set>

#include "equipment/Machine.h"

class MachineStandIn : public Machine {
 public:
  using Machine::Machine;

  void endOfStep() override { Machine::endOfStep(); }
  void AddInitialWip(WipLot* row, Lot* lot) override { initial_wip_.emplace_back(row, lot); }
  void LoadInitialWip(const std::set<EquipmentGroup*, RecordIdLess>&) override {}
  void NotImplemented() override { StopNotImplemented(); }
  void ConsumeCapacity() override {}
  void ReleaseCapacity() override {}
  bool IsIdle() const override { return true; }
  void SetIdle(bool) override {}
  bool HasFreeCapacity() const override { return true; }

 protected:
  EventFate HandleEventType(SimEvent*) override { return EventFate::kFree; }
};
