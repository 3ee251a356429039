// ManufManager: what the agent's commands and queue lists reach on the
// equipment models (MachineAccess).
#include "equipment/ClusterTool.h"
#include "equipment/Machine.h"
#include "kernel/run/ManufManager.h"

void ManufManager::SetEmptyDecision(int32_t equipment_id, bool on) {
  if (Machine* machine = GetMachine(equipment_id)) machine->SetDecisionSignal(on);
}

ChamberMask ManufManager::GetGroupChamberMask(int32_t equipment_id,
                                              const EquipmentGroup* group) const {
  // Only the cluster tools keep chambers; every other model has none.
  const auto* tool = dynamic_cast<const ClusterTool*>(GetMachine(equipment_id));
  return tool != nullptr ? tool->GetEquipmentGroupChamberMask(group) : ChamberMask();
}
