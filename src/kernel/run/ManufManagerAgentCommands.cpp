// What the agent's commands change above the channel, for the run's
// manager (MachineAccess): planned releases.
#include "control/LotRelease.h"
#include "kernel/run/ManufManager.h"

bool ManufManager::ChangeWaferStart(int32_t wafer_start_id) {
  return lot_release_ == nullptr || lot_release_->ChangeWaferStart(wafer_start_id);
}
