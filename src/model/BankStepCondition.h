#pragma once
// One row of the bank_step_condition table: the in-days and out-days limits of
// a bank step.

class BankStepCondition {
 public:
  BankStepCondition();

  int GetId() const { return id_; }

  // Advances the BankStepCondition id counter and returns the new value without
  // creating a record.
  static int NextId();

 private:
  int id_;
};
