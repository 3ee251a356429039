#pragma once
// One lot attribute of the lot_attribute table with its per-step sampling
// (lot_attribute_sampling).

class LotAttribute {
 public:
  LotAttribute();

  int GetId() const { return id_; }

  // Advances the LotAttribute id counter and returns the new value without
  // creating a record.
  static int NextId();

 private:
  int id_;
};
