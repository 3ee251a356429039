#pragma once
// The dispatch_rule_attribute_priority table: rule attributes, records that
// give a priority and up to ten parameters to the lots matching their
// filters (equipment, product, product group, route and step, recipe, lot,
// active period), filed in the model's RuleAttributeStore.
//
// A row is dropped silently when PRIORITY is empty, FAB names no fab, or a
// given PROCESS_GROUP, PRODUCT, ROUTE (with STEP and SUB_STEP), RECIPE or
// LOT_ID (a name of the lot-name dictionary) names nothing; ROUTE empty with
// STEP given drops it too. An EQPT_ID that names no equipment only leaves the
// record without equipment (and batch -1). PARAM_6 is a date, kept in
// minutes; the other parameters are numbers.
//
// Filing: a row of a schedule equipment (POLICY "SCHEDULE") that names a lot
// is part of the external schedule (ScheduleBatchTables); any schedule
// equipment row keeps MAX_LOT. Other rows go to their equipment's list (when
// they have one) and then to their lot's list, kept in rule order as each
// row arrives, or to the list of unnamed records. The list of all records
// and the unnamed list are put in rule order after each file.
//
// Without any file for the table nothing happens, no schedule check
// included.
class ModelData;

class RuleAttributeReader {
 public:
  static void Read(ModelData& model);
};
