#pragma once
// Small run-time flags of the equipment models, by id: the state code of
// every equipment (factory/EquipmentState.h), the ready bit of every object
// and the group flag of every equipment group.
#include <cstddef>
#include <cstdint>
#include <vector>

class Equipment;
class FactoryState;

class MachineStates {
 public:
  explicit MachineStates(FactoryState& factory) : factory_(factory) {}

  void ResizeEquipment(size_t equipment);
  void ResizeObjects(size_t objects) { ready_.assign(objects, true); }
  void ResizeGroups(size_t groups) { group_flags_.assign(groups, false); }

  // Stores the code for the equipment and hands it to the factory state
  // with its up flag: down codes (2 to 7) are down, every other code up. A
  // caller that holds a down passes the down's duration in seconds.
  void SetEquipmentState(Equipment* equipment, int code, int64_t down_duration = 0);
  // The code last stored; 0 (IDLE) for an equipment outside the table.
  int GetEquipmentState(const Equipment* equipment) const;

  // The ready bit of an object: set while an equipment has lots to load,
  // process or unload, or queued lots it could start. Ids outside the table
  // are ignored by the setter and read as false.
  void SetReady(int32_t object_id, bool on);
  bool IsReady(int32_t object_id) const {
    return object_id >= 0 && static_cast<size_t>(object_id) < ready_.size() &&
           ready_[static_cast<size_t>(object_id)];
  }
  // The group flag of the batch equipment, by equipment-group id. Ids
  // outside the table are ignored by the setter and read as false.
  void SetGroupFlag(int32_t group_id, bool on);
  bool GetGroupFlag(int32_t group_id) const;

 private:
  FactoryState& factory_;
  std::vector<uint8_t> equipment_state_;  // per equipment id
  std::vector<bool> ready_;               // per object id
  std::vector<bool> group_flags_;         // per equipment-group id
};
