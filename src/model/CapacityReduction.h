#pragma once
// One recurring partial loss of capacity of an equipment or chamber
// (equipment_capacity_reduction): how often it comes and how long it lasts,
// in minutes, active between start and end (seconds). Its kind is always CR.
#include <cstdint>
#include <string>

class OperatorGroup;
class RandomVariable;

class CapacityReduction {
 public:
  // state is the STATE text of the row; it does not change the kind.
  CapacityReduction(RandomVariable* frequency, RandomVariable* duration, double frequency_value,
                    int64_t start, int64_t end, OperatorGroup* operator_group,
                    double operator_fraction, int operator_quantity, const std::string& state,
                    std::string remark);
  // A reduction without variables, period, operators or remark.
  CapacityReduction();

  RandomVariable* GetFrequency() const { return frequency_; }
  RandomVariable* GetDuration() const { return duration_; }
  int64_t GetStart() const { return start_; }
  int64_t GetEnd() const { return end_; }
  // The frequency in minutes as given.
  double GetFrequencyValue() const { return frequency_value_; }
  int GetId() const { return id_; }
  OperatorGroup* GetOperatorGroup() const { return operator_group_; }
  double GetOperatorFraction() const { return operator_fraction_; }
  int GetOperatorQuantity() const { return operator_quantity_; }
  int GetKind() const { return kind_; }
  const std::string& GetRemark() const { return remark_; }
  RandomVariable* GetProductionStartDelay() const { return production_start_delay_; }
  void SetProductionStartDelay(RandomVariable* delay) { production_start_delay_ = delay; }

  // Advances the CapacityReduction id counter and returns the new value without
  // creating a record. The first id is 1.
  static int NextId();

 private:
  RandomVariable* frequency_;
  RandomVariable* duration_;
  int64_t start_;
  int64_t end_;
  double frequency_value_;
  int id_;
  OperatorGroup* operator_group_;
  double operator_fraction_;
  int operator_quantity_;
  int kind_;
  std::string remark_;
  RandomVariable* production_start_delay_ = nullptr;
};
