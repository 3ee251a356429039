#pragma once
// The product table: one row says that a product is made in a fab along a
// named route. Rows create the products, their two group levels (level 1 is
// made for every row, with the empty name when PRODUCT_GROUP_2 is empty or
// absent), the fabs (empty: "FAB") and the routes, the latter without steps:
// the process flow fills them later.
//
// A product keeps the groups and target cycle time of the row that created
// it (TARGET_CYCLE_TIME_IN_DAYS in whole seconds; an empty cell is 90 days).
// It has one route per fab: a later row for a fab that already has its
// route changes nothing beyond the groups, fab and route it may create. The
// other settings come from each row that gives the product a route in a new
// fab. The workload group is looked up among the equipment groups that
// exist when this table is read, which normally is none.
class ModelData;

class ProductReader {
 public:
  static void Read(ModelData& model);
};
