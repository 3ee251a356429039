#pragma once
// The equipment_chamber_info table: the chambers of cluster tools. Each row
// of a known equipment turns it into a cluster tool before anything else is
// checked: processor type 3 (batch) or 5 becomes 5, 0, 2 and 4 become 4.
// Processor type 1 takes no chambers: its rows are skipped.
//
// ORDER_NUMBER is the chamber's position. Above 18 no chamber is made (the
// type stays raised); a position 1 to 18 that already holds a chamber keeps
// it. Positions of 0 or below make a chamber that joins the equipment's
// chamber list but no slot, so it cannot be named by the mapping table.
class ModelData;

class EquipmentChamberInfoReader {
 public:
  static void Read(ModelData& model);
};
