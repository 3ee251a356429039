#pragma once
// One lot attribute of the lot_attribute table with its per-step sampling
// (lot_attribute_sampling).
#include <map>
#include <string>

#include "model/RecordIdLess.h"

class RandomVariable;
class Step;

class LotAttribute {
 public:
  // An attribute numbered 0 without a name.
  LotAttribute();
  LotAttribute(int number, std::string name);

  int GetId() const { return id_; }
  int GetNumber() const { return number_; }
  const std::string& GetName() const { return name_; }

  // Sets the sampling variable and size of the step.
  void AddSampling(Step* step, RandomVariable* variable, int size);
  bool HasSampling(const Step* step) const;
  RandomVariable* GetSamplingVariable(const Step* step) const;  // null when none
  int GetSamplingSize(const Step* step) const;                  // 0 when none

  // Advances the LotAttribute id counter and returns the new value without
  // creating a record.
  static int NextId();

 private:
  int id_;
  int number_;
  std::string name_;
  std::map<const Step*, RandomVariable*, RecordIdLess> sampling_variables_;
  std::map<const Step*, int, RecordIdLess> sampling_sizes_;
};
