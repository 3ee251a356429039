#pragma once
// The equipment_dedication table: the recipes each equipment is dedicated
// to. Every row whose EQPT_ID names an equipment makes it a dedicated
// equipment, whatever its RECIPE; a RECIPE that names a recipe ("*" or an
// empty cell names none) is added to the equipment's dedicated recipes. Rows
// naming no equipment or recipe are dropped silently. All three columns are
// mandatory, REMARK (never used) included.
class ModelData;

class EquipmentDedicationReader {
 public:
  static void Read(ModelData& model);
};
