#pragma once
// A usage counter of an equipment or chamber (equipment_counter): what it
// counts, its specification limits and the maintenance it triggers.
#include <string>

class EquipmentCounter {
 public:
  explicit EquipmentCounter(std::string name);

  const std::string& GetName() const { return name_; }
  int GetId() const { return id_; }

  // Advances the EquipmentCounter id counter and returns the new value without
  // creating a record.
  static int NextId();

 private:
  std::string name_;
  int id_;
};
