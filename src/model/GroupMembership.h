#pragma once
// One row of the equipment_equipmentgroup_mapping table: an equipment (or one
// of its chambers) that belongs to an equipment group during a period.

class GroupMembership {
 public:
  GroupMembership();

  int GetId() const { return id_; }

  // Advances the GroupMembership id counter and returns the new value without
  // creating a record.
  static int NextId();

 private:
  int id_;
};
