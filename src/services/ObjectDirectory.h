#pragma once
// Where the simulation objects find each other by model id: the equipment
// model of an equipment, the group object of an equipment group, the chain
// processor of a litho cluster, and the few single objects. The manager
// that builds the objects files them here; the objects only read.
//
// The classes are only named here, never used: an equipment model reaches a
// group as the SimObj it sends events to (GetGroupObject), so that it never
// depends on the control objects above it.
#include <cstddef>
#include <cstdint>
#include <vector>

class ChainProcessor;
class LotRelease;
class Machine;
class MachineSet;
class SimObj;

class ObjectDirectory {
 public:
  // Slots for that many equipment, groups and clusters (ids beyond them
  // still fit: adding grows the table).
  void Size(size_t equipment, size_t groups, size_t clusters);
  void AddMachine(int32_t equipment_id, Machine* machine);
  void AddMachineSet(int32_t group_id, MachineSet* set, SimObj* object);
  void AddChainProcessor(int32_t cluster_id, ChainProcessor* chain);
  void SetLotRelease(LotRelease* release) { lot_release_ = release; }
  void SetDownScheduler(SimObj* downs) { down_scheduler_ = downs; }

  // Out of range ids print their line and give null.
  // "Invalid eqpt id <id>".
  Machine* GetMachine(int32_t equipment_id) const;
  // "Invalid eqpt group id <id>".
  MachineSet* GetMachineSet(int32_t group_id) const;
  SimObj* GetGroupObject(int32_t group_id) const;
  // "Invalid eqpt id <id>", the same text as for equipment.
  ChainProcessor* GetChainProcessor(int32_t cluster_id) const;
  LotRelease* GetLotRelease() const { return lot_release_; }
  SimObj* GetDownScheduler() const { return down_scheduler_; }

 private:
  std::vector<Machine*> machines_;                 // per equipment id
  std::vector<MachineSet*> machine_sets_;          // per equipment-group id
  std::vector<SimObj*> group_objects_;             // per equipment-group id
  std::vector<ChainProcessor*> chain_processors_;  // per litho-cluster id
  LotRelease* lot_release_ = nullptr;
  SimObj* down_scheduler_ = nullptr;
};
