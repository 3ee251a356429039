#pragma once
// One row of the equipment_equipmentgroup_mapping table: an equipment (or one
// of its chambers) that belongs to an equipment group during a period.
#include <cstdint>

class Chamber;
class Equipment;
class EquipmentGroup;

class GroupMembership {
 public:
  // An empty period that names nothing.
  GroupMembership();
  GroupMembership(int64_t start, int64_t end, EquipmentGroup* group, Equipment* equipment,
                  Chamber* chamber);

  int GetId() const { return id_; }
  int64_t GetStart() const { return start_; }
  int64_t GetEnd() const { return end_; }
  EquipmentGroup* GetGroup() const { return group_; }
  Equipment* GetEquipment() const { return equipment_; }
  // Null when the whole equipment belongs to the group.
  Chamber* GetChamber() const { return chamber_; }

  // Advances the GroupMembership id counter and returns the new value without
  // creating a record.
  static int NextId();

 private:
  int id_;
  int64_t start_;
  int64_t end_;
  EquipmentGroup* group_;
  Equipment* equipment_;
  Chamber* chamber_;
};
