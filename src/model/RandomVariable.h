#pragma once
// A stochastic quantity of the model: a distribution plus the two numbers
// kept from the table cells it was made from. Named distributions are shared
// by every variable that names them, so a rescale of one acts on all of them.
#include <memory>
#include <random>

#include "model/Distribution.h"

class RandomVariable {
 public:
  explicit RandomVariable(std::shared_ptr<Distribution> distribution);
  RandomVariable(const RandomVariable&) = delete;
  RandomVariable& operator=(const RandomVariable&) = delete;

  // Always finite: a value that overflows from extreme parameters reads as 0.
  double Sample(std::mt19937& engine);
  void Scale(double factor) { distribution_->Scale(factor); }

  Distribution* GetDistribution() const { return distribution_.get(); }
  int GetType() const { return distribution_->GetType(); }
  // From a process-wide counter of the variables' own; the first is 0.
  int GetId() const { return id_; }

  // The nominal value stands for the variable when no draw is wanted and is
  // what rate decisions compare a draw with; the value is the table's number.
  double GetNominalValue() const { return nominal_value_; }
  void SetNominalValue(double value) { nominal_value_ = value; }
  double GetValue() const { return value_; }
  void SetValue(double value) { value_ = value; }

 private:
  std::shared_ptr<Distribution> distribution_;  // never null
  double nominal_value_ = 0;
  double value_ = 0;
  int id_;
};
