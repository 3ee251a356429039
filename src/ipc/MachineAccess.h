#pragma once
// What the agent's commands change on the equipment models, which sit above
// the channel: the run's manager implements it and hands it to
// IpcChannel::Init.
#include <cstdint>

class MachineAccess {
 public:
  // The decision interval of the equipment's model ends at `time`. An id
  // outside the table prints "Invalid eqpt id <id>" and changes nothing.
  virtual void SetDecisionDeadline(int32_t equipment_id, int64_t time) = 0;

 protected:
  ~MachineAccess() = default;
};
