#pragma once
// One process-time entry of the equipment_time table: the process-time and
// interval variables of a lot of one recipe, product and stage on one equipment
// or equipment group.

class EquipmentTime {
 public:
  EquipmentTime();

  int GetId() const { return id_; }

  // Advances the EquipmentTime id counter and returns the new value without
  // creating a record.
  static int NextId();

 private:
  int id_;
};
