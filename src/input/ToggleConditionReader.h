#pragma once
// The toggle_condition table: per equipment group, the queued wafers of the
// 'to' recipe group that make the group's daily toggle check move tools from
// the 'from' group (TRIGGER_WIP, empty: never), and how many tools it moves
// at most (TOGGLE_QTY, empty: 0).
//
// Rows naming a fab (empty FAB: "FAB"), group or recipe group that does not
// exist are dropped silently, and so is a pair of recipe groups the
// equipment group's steps do not run (EquipmentGroup::SetToggleCondition).
// A later row of the same pair replaces both values.
class ModelData;

class ToggleConditionReader {
 public:
  static void Read(ModelData& model);
};
