#pragma once
// The equipment_capacity_reduction table: recurring short downs of kind CR
// (whatever STATE says) of an equipment or of one of its chambers, with a
// frequency (CAPACITY_REDUCTION_FREQ_HR, kept in minutes) and a duration in
// minutes, each drawn from its variable. Each accepted row makes one
// CapacityReduction, kept alive by the store and listed by
// Equipment::AddCapacityReduction.
//
// The down scheduler chains one reduction after the other, one period
// apart, so the period must be positive and longer than a reduction: a row
// whose frequency lies outside 1 to 168 hours (inclusive) or whose duration
// is not below its frequency is dropped. Also dropped, all without a
// message: an equipment, chamber or operator group that names nothing, a
// start after the end (equal is kept), a distribution text that names
// nothing with a value of -1 or below. The duration variable is made before
// the frequency variable.
//
// Unlike the other down tables, a header without DELAY_PRODUCTION_START or
// DELAY_PRODUCTION_START_DIST prints "<column> not found : warning" for each;
// the rows then have no delay (a constant 0).
class ModelData;

class EquipmentCapacityReductionReader {
 public:
  static void Read(ModelData& model);
};
