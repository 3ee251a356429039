#pragma once
// The lot_attribute table: the attribute values that named lots carry. Each
// (ATTR_ID, ATTR_VALUE) pair is one record shared by every lot that names
// it; a lot may carry several values of one attribute. ATTR_ID reads as its
// leading integer (a text without one is attribute 0). A row with an empty
// ATTR_ID or ATTR_VALUE is dropped silently; LOT_ID is not checked against
// any lot. The lot-attribute option is cleared before the table and set by
// every stored row, so it is on exactly when some file stored a row.
class ModelData;

class LotAttributeReader {
 public:
  static void Read(ModelData& model);
};
