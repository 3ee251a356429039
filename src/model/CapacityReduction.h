#pragma once
// One recurring partial loss of capacity of an equipment or chamber
// (equipment_capacity_reduction).

class CapacityReduction {
 public:
  CapacityReduction();

  int GetId() const { return id_; }

  // Advances the CapacityReduction id counter and returns the new value without
  // creating a record.
  static int NextId();

 private:
  int id_;
};
