#pragma once
// Small run-time flags of the equipment models, by id: the state code of
// every equipment (factory/EquipmentState.h), its quiet mark, the ready bit
// of every object and the group flag of every equipment group.
#include <cstddef>
#include <cstdint>
#include <deque>
#include <vector>

#include "services/GroupWakeSet.h"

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
  // The same by equipment id, for a caller that keeps the id.
  int StateOf(int32_t equipment_id) const;

  // The quiet mark: set by a group's wake-up on a machine whose own state
  // (pending lists, idle, capacity, up, production) rules out any work, so
  // that the next wake-ups pass it by without looking at it. Whatever may
  // give the machine work again clears it: every event the machine handles,
  // a lot put on a pending list, capacity given back, a new state code. A
  // missed clear would leave a tool idle, so the marks err on the awake
  // side. Ids outside the table are never quiet.
  void SetQuiet(int32_t equipment_id) { SetMark(equipment_id, kQuiet); }
  void Wake(int32_t equipment_id) { SetMark(equipment_id, kAwake); }
  bool IsQuiet(int32_t equipment_id) const { return MarkOf(equipment_id) == kQuiet; }

  // The waiting mark: set by a group's wake-up on a machine with nothing on
  // its pending lists that found no lot in the group queue it shares, so
  // that while that queue stays empty the next wake-ups pass it by: its
  // ready bit could only come out false. The same things that clear the
  // quiet mark clear it (a lot put on a pending list among them); a quiet
  // machine stays quiet.
  void SetWaiting(int32_t equipment_id) {
    if (MarkOf(equipment_id) == kAwake) SetMark(equipment_id, kWaiting);
  }
  bool IsWaiting(int32_t equipment_id) const { return MarkOf(equipment_id) == kWaiting; }
  // 0 awake, 1 quiet, 2 waiting; ids outside the table read awake.
  uint8_t MarkOf(int32_t equipment_id) const {
    return equipment_id >= 0 && static_cast<size_t>(equipment_id) < quiet_.size()
               ? quiet_[static_cast<size_t>(equipment_id)]
               : kAwake;
  }
  static constexpr uint8_t kAwake = 0;
  static constexpr uint8_t kQuiet = 1;
  static constexpr uint8_t kWaiting = 2;

  // Watches: the marks of a watched equipment are kept in the wake set of
  // its group (services/GroupWakeSet.h) under its rank there, from now on
  // (its current mark is entered at once). One group at a time watches an
  // equipment; Unwatch lets it go only while that group watches it.
  GroupWakeSet& WakeSetOf(int32_t group_id);
  void Watch(int32_t equipment_id, int32_t group_id, uint32_t rank);
  void Unwatch(int32_t equipment_id, int32_t group_id);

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
  void SetMark(int32_t equipment_id, uint8_t mark) {
    if (equipment_id < 0 || static_cast<size_t>(equipment_id) >= quiet_.size()) return;
    uint8_t& slot = quiet_[static_cast<size_t>(equipment_id)];
    if (slot == mark) return;
    const uint8_t was = slot;
    slot = mark;
    if (watches_[static_cast<size_t>(equipment_id)].group >= 0) NoteMark(equipment_id, was, mark);
  }
  void NoteMark(int32_t equipment_id, uint8_t was, uint8_t mark);

  struct WatchEntry {
    int32_t group = -1;
    uint32_t rank = 0;
    // The group's wake set, kept here so that a change of mark goes to it
    // without indexing the deque (its sets never move).
    GroupWakeSet* set = nullptr;
  };

  FactoryState& factory_;
  std::vector<uint8_t> equipment_state_;  // per equipment id
  std::vector<uint8_t> quiet_;            // per equipment id: its mark
  std::vector<bool> ready_;               // per object id
  std::vector<bool> group_flags_;         // per equipment-group id
  std::vector<WatchEntry> watches_;       // per equipment id
  // Per equipment-group id; a deque, so that a set stays in place while
  // sets of further groups are added.
  std::deque<GroupWakeSet> wake_sets_;
};
