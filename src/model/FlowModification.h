#pragma once
// One row of the process_flow_modification table: a period in which a step is
// available (function codes other than 0) or not (function code 0). Its step
// keeps it in the list of its function code.
#include <cstdint>

class Step;

class FlowModification {
 public:
  // An empty period of function code 0 on no step.
  FlowModification();
  FlowModification(Step* step, int64_t start, int64_t end, int function_code);

  Step* GetStep() const { return step_; }
  // Both ends belong to the period.
  int64_t GetStart() const { return start_; }
  int64_t GetEnd() const { return end_; }
  int GetFunctionCode() const { return function_code_; }
  int GetId() const { return id_; }

  // Advances the FlowModification id counter and returns the new value without
  // creating a record.
  static int NextId();

 private:
  Step* step_;
  int64_t start_;
  int64_t end_;
  int function_code_;
  int id_;
};
