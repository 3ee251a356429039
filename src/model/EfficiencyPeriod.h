#pragma once
// One row of the equipment_efficiency table: an efficiency that applies to one
// equipment during a period.
#include <cstdint>

class Equipment;

class EfficiencyPeriod {
 public:
  // An empty period on no equipment.
  EfficiencyPeriod();
  EfficiencyPeriod(int64_t start, int64_t end, Equipment* equipment, double efficiency);

  int GetId() const { return id_; }
  int64_t GetStart() const { return start_; }
  int64_t GetEnd() const { return end_; }
  Equipment* GetEquipment() const { return equipment_; }
  double GetEfficiency() const { return efficiency_; }

  // Advances the EfficiencyPeriod id counter and returns the new value without
  // creating a record.
  static int NextId();

 private:
  int id_;
  int64_t start_;
  int64_t end_;
  Equipment* equipment_;
  double efficiency_;
};
