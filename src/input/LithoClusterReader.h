#pragma once
// The litho_cluster table: the chains of equipment that a lot passes in
// sequence (CLUSTER_NAME, EQPT_ID, SEQ; all three mandatory). Rows of one
// name build one cluster; a cluster is created, listed and registered at its
// first row, before its equipment is looked up, so a cluster whose rows all
// name unknown equipment still exists (empty).
//
// SEQ does not place an equipment: an equipment goes to the end of its
// cluster's chain, and SEQ only refuses a row whose value is below the count
// already accepted (so 3, 1, 2 keeps the row order, 2, 1, 1 drops the third
// row). An accepted row also points the equipment at the cluster (a later
// cluster of the same equipment replaces the reference) and turns
// OPTION_LITHO_CLUSTER on; the option is cleared before the first file.
//
// After each file every cluster that does not hold exactly three equipment
// is emptied: its equipment lose their cluster reference (even one that
// another cluster also holds) and its list is cleared; the cluster itself
// stays registered and listed. Rows of a cluster split over two files
// therefore start it again from empty in the second. Nothing is reported:
// dropped rows and emptied clusters write no warning line.
class ModelData;

class LithoClusterReader {
 public:
  static void Read(ModelData& model);
};
