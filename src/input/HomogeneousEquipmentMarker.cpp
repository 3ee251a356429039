/*
 * Filters the equipment of each group through three tests and raises the shared-queue flag on what
 * is left, gathering the report lines as it goes and writing them in one call at the end.
 */
#include "input/HomogeneousEquipmentMarker.h"

#include <algorithm>
#include <string>
#include <vector>

#include "model/DedicationManager.h"
#include "model/Equipment.h"
#include "model/EquipmentGroup.h"
#include "model/ModelData.h"

void HomogeneousEquipmentMarker::Mark(ModelData& model) {
  const DedicationManager& dedication = *model.GetDedicationManager();
  std::vector<EquipmentGroup*> groups = model.GetAllEquipmentGroups();
  // Sorting a local copy fixes the order of the report lines and leaves the model's own group
  // order alone.
  std::sort(groups.begin(), groups.end(),
            [](const EquipmentGroup* a, const EquipmentGroup* b) { return a->GetId() < b->GetId(); });
  std::vector<std::string> lines;
  for (EquipmentGroup* group : groups) {
    for (Equipment* equipment : model.ViewEquipmentOfGroup(group)) {
      // Memberships are counted over the whole model, so equipment of two groups is passed over in
      // both.
      if (model.ViewGroupsOfEquipment(equipment).size() > 1) continue;
      if (!dedication.CheckHomogeneous(equipment, group)) continue;
      if (equipment->IsSchedulePolicy()) continue;
      equipment->SetHomogeneous(true);
      lines.push_back("Homogenous non-schedule Equipment:" + equipment->GetName() + "," +
                      group->GetName() + ",premption:" + (equipment->IsPreemption() ? "1" : "0"));
    }
  }
  model.WriteWarningFile("equipment_info", lines, true);
}
