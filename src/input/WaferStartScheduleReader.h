#pragma once
// The wafer_start_schedule table: each row plans the release of one lot at a
// fixed time. The entry goes to its product's list (table order) and to the
// store's index by lot id (a repeated lot id: the later row is indexed, both
// stay planned); the lot id and the lot type are numbered in the store's
// two dictionaries.
//
// An empty FAB is the default fab "DEFAULT_NO_VALUE", not "FAB". A row is
// dropped silently, before anything is registered, when its fab or product
// does not exist, or when the product has no route in that fab: such a lot
// could neither find its steps nor be released onto a route.
//
// An empty DUE_DATE is the start plus the product's target cycle time; an
// empty PRIORITY is 9999. STEP and END_STEP (with their sub-steps, empty
// meaning none) are searched on the product's route in the row's fab; a name
// the route does not have leaves that step null and keeps the row. A
// PRODUCT_CHAIN that names no chain is ignored.
class ModelData;

class WaferStartScheduleReader {
 public:
  static void Read(ModelData& model);
};
