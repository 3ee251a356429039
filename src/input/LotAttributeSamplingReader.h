#pragma once
// The lot_attribute_sampling table: per attribute value and step, the
// sampling rate and size that replace the step's own for the lots carrying
// that value.
//
// The (ATTR_ID, ATTR_VALUE) pair must be one that lot_attribute named. FAB
// (empty: "DEFAULT_NO_VALUE"), ROUTE within it and STEP with SUB_STEP (empty:
// "DEFAULT_NO_VALUE", the group's first member) must exist. The rate is
// SAMPLING_RATE (empty: 1) made into a variable with SAMPLING_RATE_DIST; the
// size is SAMPLING_SIZE only when the cell is filled and the rate is below 1
// (a size below 1 then drops the row), otherwise 50. The step found and each
// of its sub-steps get the same rate and size; a later row for the same value
// and step replaces both. Every dropped row goes silently.
class ModelData;

class LotAttributeSamplingReader {
 public:
  static void Read(ModelData& model);
};
