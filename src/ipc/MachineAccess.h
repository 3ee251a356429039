#pragma once
// What the agent's commands change on the equipment models, which sit above
// the channel: the run's manager implements it and hands it to
// IpcChannel::Init.
#include <cstdint>

#include "model/ChamberMask.h"

class EquipmentGroup;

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

  // --- recipe permissions (change_recipe_dedication) ---
  // Lots were let back into the queue of the group: its idle equipment
  // looks at them at the end of this instant, as after a lot's arrival,
  // instead of waiting for some later event at the group. Without a run
  // there is nothing to wake.
  virtual void WakeGroup(int32_t /*group_id*/) {}

  // --- the agent's dispatch decisions and queue lists ---
  // Whether the agent last answered the equipment with an empty decision
  // while its queue held lots: until the deadline, the equipment waits for
  // it instead of asking again. Unknown ids change nothing.
  virtual void SetEmptyDecision(int32_t /*equipment_id*/, bool /*on*/) {}
  // The chambers of a cluster tool that the group may start a lot on now;
  // empty for any other equipment and for unknown ids.
  virtual ChamberMask GetGroupChamberMask(int32_t /*equipment_id*/,
                                          const EquipmentGroup* /*group*/) const {
    return {};
  }

 protected:
  ~MachineAccess() = default;
};
