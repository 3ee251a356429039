#pragma once
// bank_step_condition: bank steps, before which a lot that is early for its
// due date waits. A row names a step of a route and two durations in days:
// a lot is banked when more than IN_DAY is left to its due date, and leaves
// the bank OUT_DAY before it. Each accepted row is one BankStepCondition
// (days as whole seconds, cut toward zero), filed by id and under its step,
// where a later row for the same step takes the place of an earlier one.
// Option 2 is cleared before the first file and set by every accepted row.
//
// The step is found by walking the route from its first step: the first
// step named STEP, or the first whose head step is named STEP, which then
// gives the head step's first member.
//
// A row is dropped silently for an unknown fab (an empty cell names
// "DEFAULT_NO_VALUE") or route, a STEP the walk does not meet, or an IN_DAY
// or OUT_DAY that is empty or not above 0. Days that do not fit 64-bit
// seconds refuse the row.
class ModelData;

class BankStepConditionReader {
 public:
  static void Read(ModelData& model);
};
