#pragma once
// The equipment_time table: the raw process time and the interval time of a
// lot of one recipe, product and stage on one equipment (equipment row) or on
// an equipment group (group row), for a full lot and, on equipment rows, for
// a half lot. Times are minutes in the table and seconds in the entries.
//
// Entries live in one pair of tables per recipe (by equipment, by group),
// keyed equipment or group id -> product id -> stage id; the first row of a
// key wins. A recipe's tables are shared by every step of the recipe that a
// row attaches them to, so an attached step sees all entries of its recipe.
// Rows with RECIPE "*" hang on the default step, the last resort of the time
// queries. A row that names something unknown, has a negative interval, or
// whose recipe no step uses is dropped without a message.
//
// After every file each route step and alternative step gets its nominal lot
// time: the longest nominal time that one of its group's equipment needs for
// a lot, divided by the group's equipment count and its largest batch, in
// whole seconds (0 for a group without equipment, which readers of the value
// treat as unset).
class ModelData;

class EquipmentTimeReader {
 public:
  static void Read(ModelData& model);
};
