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

  // --- planned releases (change_wafer_start) ---
  // The wafer-start entry's start time was changed: its planned release
  // moves there (nothing to move once released). False, changing nothing,
  // when the new start is not later than now. The run's manager overrides
  // it; without a run there is no release to move.
  virtual bool ChangeWaferStart(int32_t /*wafer_start_id*/) { return true; }

 protected:
  ~MachineAccess() = default;
};
