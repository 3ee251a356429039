#pragma once
// The split-and-merge pass over the process_flow table: turns the split
// columns of a row into a SplitRule on the alternative step the row names. A
// lot at that step is split, at SPLIT_RATE (with SPLIT_RATE_DIST), into a part
// of SPLIT_SIZE wafers; the parts come together again at the merge step, or
// never when the rule has none. It runs only when the main pass saw a
// SPLIT_RATE (OPTION_SPLIT), reads every file with the main pass's mandatory
// columns, skips the rows the main pass rejected, and creates no step.
//
// The merge step is found as FindEndStep finds MERGE_STEP and MERGE_SUB_STEP
// in the row's route (StepNameIndex): without a sub-step, the last route step
// of that name. An empty or unknown MERGE_STEP gives a permanent split; a
// header without MERGE_SUB_STEP reads as empty cells. A row gives no rule,
// silently, without SPLIT_RATE, for an unknown fab or route, a step the lookup
// does not find, a merge step before the split step (the same route step is
// fine), a rate of 0 or less, or a SPLIT_SIZE empty or 0 or less. A SPLIT_RATE
// or SPLIT_SIZE that cannot be represented drops the row with a line in
// process_flow.warning.
//
// Every rule is registered (ModelData::AddSplitRule, slot = id, from 1) and
// listed; a second row for the same alternative step registers a second rule
// and the step keeps that one.
//
// Each file appends "==============SPLIT_MERGE_STEP===========" (and any such
// line) to process_flow.warning.
class FlowStepIndex;
class ModelData;

class SplitMergeStepReader {
 public:
  static void Read(ModelData& model, FlowStepIndex& flow_steps);
};
