#pragma once
// One row of the shift_break table: a break of a shift, its start, duration and
// the share of the operators it takes.
#include <cstdint>

class RandomVariable;
class Shift;

class ShiftBreak {
 public:
  // A break of no shift.
  ShiftBreak();
  ShiftBreak(int64_t start, double operator_fraction, RandomVariable* duration, Shift* shift);

  int GetId() const { return id_; }
  int64_t GetStart() const { return start_; }
  double GetOperatorFraction() const { return operator_fraction_; }
  RandomVariable* GetDuration() const { return duration_; }
  Shift* GetShift() const { return shift_; }

  // Advances the ShiftBreak id counter and returns the new value without
  // creating a record.
  static int NextId();

 private:
  int id_;
  int64_t start_;
  double operator_fraction_;
  RandomVariable* duration_;
  Shift* shift_;
};
