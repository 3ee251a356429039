#pragma once
// One chamber of a cluster tool (equipment_chamber_info). Positions 1 to 18 are
// usable chamber positions.
#include <string>

class Equipment;

class Chamber {
 public:
  Chamber(std::string name, Equipment* equipment, int position);

  const std::string& GetName() const { return name_; }
  int GetId() const { return id_; }
  int GetPosition() const { return position_; }
  Equipment* GetEquipment() const { return equipment_; }

  // Advances the Chamber id counter and returns the new value without
  // creating a record.
  static int NextId();

 private:
  std::string name_;
  int id_;
  int position_;
  Equipment* equipment_;
};
