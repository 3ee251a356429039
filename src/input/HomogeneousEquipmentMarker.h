#pragma once
// Marks the equipment that can dispatch straight from their group's queue
// (the shared-queue flag, Equipment::SetHomogeneous): an equipment of
// exactly one group, with no dedication that tells it apart from that group
// (DedicationManager::CheckHomogeneous, which looks at entries of every
// period, not only those in force) and not dispatched by schedule. Runs once
// at load, after the dedication tables are read and activated.
//
// Each marked equipment appends "Homogenous non-schedule Equipment:<eq>,
// <group>,premption:<0|1>" to equipment_info.warning (when WARNING_FILE is
// on), groups in id order, equipment in id order within a group.
class ModelData;

class HomogeneousEquipmentMarker {
 public:
  static void Mark(ModelData& model);
};
