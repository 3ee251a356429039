// What the agent's commands change above the channel, for the run's
// manager (MachineAccess): planned releases and group wake-ups.
#include "control/LotRelease.h"
#include "factory/FactoryState.h"
#include "kernel/SimObj.h"
#include "kernel/run/ManufManager.h"

bool ManufManager::ChangeWaferStart(int32_t wafer_start_id) {
  return lot_release_ == nullptr || lot_release_->ChangeWaferStart(wafer_start_id);
}

void ManufManager::WakeGroup(int32_t group_id) {
  if (!built_) return;
  SimObj* set = directory_.GetGroupObject(group_id);
  if (set == nullptr) return;
  // As a lot's arrival at the group does: the group's batch flag is cleared
  // and the group wakes its equipment at the end of the instant, on the
  // factory's clock.
  states_.SetGroupFlag(group_id, false);
  if (set->inEndOfStep()) return;
  set->setSimTime(services_.factory->GetNow());
  set->requestEndOfStep();
}
