#pragma once
// equipment_operator: which operator group loads, unloads and processes on
// which equipment, with what share of the activity's time and how many
// operators, read only while option 7 is on (see OperatorFeature). An
// empty OP_GROUP names the default group. The first row that stores an
// activity for an equipment and group wins: later rows of the pair are
// ignored whole, while a row that stored nothing (every fraction or
// quantity 0) leaves the pair open. OP_LOAD_TIME is minutes (1.5 is 90 s);
// empty means not given. WAITING_TIME must be in the header; its cells are
// not used. Every row of a known pair also notes the equipment's groups as
// served by the operator group, whether or not it stored anything.
class ModelData;

class EquipmentOperatorReader {
 public:
  static void Read(ModelData& model);
};
