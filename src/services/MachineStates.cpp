/*
 * Keeps a state code and a mark per equipment in tables indexed by id, and passes mark changes of
 * a watched machine on to the wake set of its group. ResizeEquipment has to run first, because ids
 * beyond the tables are ignored or read as idle. Watch ties a machine to a set; from then on a
 * change of its mark arrives there through NoteMark. A new state code also wakes the machine
 * before it goes on to the factory state.
 */
#include "services/MachineStates.h"

#include "factory/EquipmentState.h"
#include "factory/FactoryState.h"
#include "model/Equipment.h"

// The three tables get the same size, so an id checked against one fits the others. Existing
// watches are dropped here and have to be entered again.
void MachineStates::ResizeEquipment(size_t equipment) {
  equipment_state_.assign(equipment, EQUIPMENT_IDLE);
  quiet_.assign(equipment, 0);
  watches_.assign(equipment, WatchEntry{});
}

GroupWakeSet& MachineStates::WakeSetOf(int32_t group_id) {
  const size_t slot = group_id >= 0 ? static_cast<size_t>(group_id) : 0;
  if (slot >= wake_sets_.size()) wake_sets_.resize(slot + 1);
  return wake_sets_[slot];
}

void MachineStates::Watch(int32_t equipment_id, int32_t group_id, uint32_t rank) {
  if (equipment_id < 0 || static_cast<size_t>(equipment_id) >= watches_.size() || group_id < 0) {
    return;
  }
  GroupWakeSet& set = WakeSetOf(group_id);
  watches_[static_cast<size_t>(equipment_id)] = WatchEntry{group_id, rank, &set};
  const uint8_t mark = quiet_[static_cast<size_t>(equipment_id)];
  set.SetWaiting(rank, mark == kWaiting);
  if (mark == kAwake) set.ListAwake(rank);
}

void MachineStates::Unwatch(int32_t equipment_id, int32_t group_id) {
  if (equipment_id < 0 || static_cast<size_t>(equipment_id) >= watches_.size()) return;
  WatchEntry& watch = watches_[static_cast<size_t>(equipment_id)];
  // A group that has since lost the machine to another group's Watch must not end the newer watch.
  if (watch.group == group_id) watch = WatchEntry{};
}

// SetMark calls this only for a watched machine whose mark really changed, so the set pointer is
// filled in. From waiting (2) to awake (0) the waiting entry is cleared and the rank listed awake;
// from awake to quiet (1) the set is not touched.
void MachineStates::NoteMark(int32_t equipment_id, uint8_t was, uint8_t mark) {
  const WatchEntry& watch = watches_[static_cast<size_t>(equipment_id)];
  GroupWakeSet& set = *watch.set;
  if (was == kWaiting) set.SetWaiting(watch.rank, false);
  if (mark == kWaiting) set.SetWaiting(watch.rank, true);
  if (mark == kAwake) set.ListAwake(watch.rank);
}

void MachineStates::SetEquipmentState(Equipment* equipment, int code, int64_t down_duration) {
  if (equipment == nullptr) return;
  const int32_t id = equipment->GetId();
  if (id >= 0 && static_cast<size_t>(id) < equipment_state_.size()) {
    equipment_state_[static_cast<size_t>(id)] = static_cast<uint8_t>(code);
  }
  Wake(id);
  factory_.SetEquipmentState(equipment, IsUpState(code), code,
                             IsDownState(code) ? down_duration : 0);
}

int MachineStates::GetEquipmentState(const Equipment* equipment) const {
  return equipment != nullptr ? StateOf(equipment->GetId()) : EQUIPMENT_IDLE;
}

int MachineStates::StateOf(int32_t equipment_id) const {
  if (equipment_id < 0 || static_cast<size_t>(equipment_id) >= equipment_state_.size()) {
    return EQUIPMENT_IDLE;
  }
  return equipment_state_[static_cast<size_t>(equipment_id)];
}

void MachineStates::SetReady(int32_t object_id, bool on) {
  if (object_id >= 0 && static_cast<size_t>(object_id) < ready_.size()) {
    ready_[static_cast<size_t>(object_id)] = on;
  }
}

void MachineStates::SetGroupFlag(int32_t group_id, bool on) {
  if (group_id >= 0 && static_cast<size_t>(group_id) < group_flags_.size()) {
    group_flags_[static_cast<size_t>(group_id)] = on;
  }
}

bool MachineStates::GetGroupFlag(int32_t group_id) const {
  return group_id >= 0 && static_cast<size_t>(group_id) < group_flags_.size() &&
         group_flags_[static_cast<size_t>(group_id)];
}
