#pragma once
// A work centre (WORK_CENTER and NEXT_WORK_CENTER of the process flow) and the
// equipment mapped to it. The equipment set is ordered by equipment id.
#include <set>
#include <string>

#include "model/RecordIdLess.h"

class Equipment;

class Workcenter {
 public:
  using EquipmentSet = std::set<Equipment*, RecordIdLess>;

  explicit Workcenter(std::string name);

  const std::string& GetName() const { return name_; }
  int GetId() const { return id_; }

  // Inserts the equipment; an equipment already mapped is kept once.
  void AddEquipment(Equipment* equipment);
  EquipmentSet GetEquipment() const;

  // Advances the Workcenter id counter and returns the new value without
  // creating a record.
  static int NextId();

 private:
  std::string name_;
  int id_;
  EquipmentSet equipment_;
};
