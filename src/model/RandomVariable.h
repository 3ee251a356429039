#pragma once
// A stochastic quantity of the model: a distribution plus the two numbers
// kept from the table cells it was made from. Named distributions are shared
// by every variable that names them, so a rescale of one acts on all of them.
//
// Most variables of a process flow are constants of their own (a rate or a
// duration cell without a distribution): such a variable holds its constant
// inside, so that it costs one small record. Variables come from a slot pool
// (see SlotPool.h).
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <random>

#include "model/Distribution.h"
#include "model/RandomStream.h"

class RandomVariable {
 public:
  explicit RandomVariable(std::shared_ptr<Distribution> distribution);
  // A variable with a constant distribution of its own, held inside.
  explicit RandomVariable(double constant);
  RandomVariable(const RandomVariable&) = delete;
  RandomVariable& operator=(const RandomVariable&) = delete;

  static void* operator new(std::size_t size);
  static void operator delete(void* slot, std::size_t size);

  // Always finite: a value that overflows from extreme parameters reads as 0.
  // A constant of the variable's own is read in place: it draws nothing, and
  // the variable's record is the only memory it touches.
  double Sample(RandomEngine& engine) {
    if (own_constant_.has_value()) return Finite(own_constant_->GetValue());
    return SampleDistribution(engine);
  }
  // The same draw from the stream's engine; a constant leaves an engine not
  // yet built unbuilt.
  double Sample(RandomStream& stream) {
    if (own_constant_.has_value()) return Finite(own_constant_->GetValue());
    return SampleDistribution(stream.GetEngine());
  }
  void Scale(double factor) { distribution_->Scale(factor); }
  // A draw from the distribution as a variable made on it samples it; for
  // a caller that kept the distribution and not the variable.
  static double SampleFrom(Distribution& distribution, RandomEngine& engine) {
    return SampleKind(distribution.GetType(), distribution, engine);
  }

  Distribution* GetDistribution() const { return distribution_.get(); }
  // True for a variable that holds a constant of its own, whose Sample then
  // reads OwnConstant() and draws nothing.
  bool HoldsOwnConstant() const { return own_constant_.has_value(); }
  double OwnConstant() const { return Finite(own_constant_->GetValue()); }
  // Every later sample draws from `distribution` (a constant held inside is
  // dropped). Null is ignored.
  void ReplaceDistribution(std::shared_ptr<Distribution> distribution);
  // A choice variable keeps one bin per option, the bin's low value being
  // the option's id: the id a uniform draw u falls on, -1 for a null
  // variable or one without bins.
  static int PickedBinId(const RandomVariable* choice, double u);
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
  static double Finite(double x) { return std::isfinite(x) ? x : 0; }
  double SampleDistribution(RandomEngine& engine);
  static double SampleKind(int kind, Distribution& distribution, RandomEngine& engine);

  std::optional<ConstantVariable> own_constant_;  // set only by the constant constructor
  // Never null; points at own_constant_ (without owning it) when that is set.
  std::shared_ptr<Distribution> distribution_;
  double nominal_value_ = 0;
  double value_ = 0;
  int id_;
  // The distribution's type, kept beside the pointer (in what would be
  // padding) so that the common kinds are sampled without the virtual call.
  int8_t kind_;
};
