#pragma once
// The equipmentgroup_info table: one equipment group per row, unique by name
// within its fab. Which equipment belongs to a group comes from the mapping
// table, not from here.
//
// A row first finds or creates its location (empty: "DEFAULT_NO_VALUE") and
// its fab (empty: "FAB"), also when it names no group. A name already taken
// in the fab, by this file or an earlier one, prints "duplicated equipment
// group <name>" and ends the run. LOCATION "PREVIOUS" (exactly) also marks
// the group as taking the location of the lot's previous step. The three
// times are given in minutes and kept as fractional seconds.
//
// Every row that has a cell in the DISPATCH_POLICY column, an empty one
// included, switches model option 13 on.
class ModelData;

class EquipmentGroupInfoReader {
 public:
  static void Read(ModelData& model);
};
