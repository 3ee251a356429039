#pragma once
// One row of the bank_step_condition table: the in-days and out-days limits of
// a bank step, in the units the reader stores.
#include <cstdint>

class Step;

class BankStepCondition {
 public:
  // A condition on no step.
  BankStepCondition();
  BankStepCondition(Step* step, int64_t in_days, int64_t out_days);

  int GetId() const { return id_; }
  Step* GetStep() const { return step_; }
  int64_t GetInDays() const { return in_days_; }
  int64_t GetOutDays() const { return out_days_; }

  // Advances the BankStepCondition id counter and returns the new value without
  // creating a record.
  static int NextId();

 private:
  int id_;
  Step* step_;
  int64_t in_days_;
  int64_t out_days_;
};
