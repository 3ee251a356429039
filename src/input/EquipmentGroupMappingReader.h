#pragma once
// The equipment_equipmentgroup_mapping table: the only source of group
// membership. A row puts an equipment, or one chamber of it, into a group of
// a fab (empty FAB: "FAB") for a period; rows naming a fab, group, equipment
// or chamber that does not exist are skipped silently, and nothing is
// created but memberships.
//
// Empty dates give the run's start and end; a start before the run's start
// is raised to it, and an end before the run's start means the end of the
// run. A row with an empty CHAMBER for an equipment with chambers (and no
// chamber of empty name) makes one membership per chamber, in the order of
// the equipment's chamber list. Every membership also enters the
// group-to-equipment and equipment-to-group maps of the store.
class ModelData;

class EquipmentGroupMappingReader {
 public:
  static void Read(ModelData& model);
};
