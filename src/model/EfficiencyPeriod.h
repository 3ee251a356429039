#pragma once
// One row of the equipment_efficiency table: an efficiency that applies to one
// equipment during a period.

class EfficiencyPeriod {
 public:
  EfficiencyPeriod();

  int GetId() const { return id_; }

  // Advances the EfficiencyPeriod id counter and returns the new value without
  // creating a record.
  static int NextId();

 private:
  int id_;
};
