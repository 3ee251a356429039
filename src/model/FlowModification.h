#pragma once
// One row of the process_flow_modification table: a period in which a step is
// available (function codes other than 0) or not (function code 0).

class FlowModification {
 public:
  FlowModification();

  int GetId() const { return id_; }

  // Advances the FlowModification id counter and returns the new value without
  // creating a record.
  static int NextId();

 private:
  int id_;
};
