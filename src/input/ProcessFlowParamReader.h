#pragma once
// The process_flow_param table: six cycle-time parameters (P0..P5) per step,
// and their sums along every route.
//
// A row names its step as the other tables do (FindStep; an empty SUB_STEP
// takes the head step's first route step). The step, its head step and its
// alternative steps take the six values (an empty cell or a missing optional
// column is 0); the head step also takes the step's standard lead time and
// workload. A row whose fab (empty: "FAB"), route or step is unknown is
// dropped silently. FAB, ROUTE, STEP and SUB_STEP are mandatory.
//
// After each file the sums are made again over every route (the result does
// not depend on how often they are made, so the last file's run stands):
// along the route's chain of group steps, each branch group weighs the steps
// of its options by the option's probability (bin k of the group's rate
// variable for the k-th option, 0 without such a bin). Inside an option a
// step counts only when its stage differs from the stage of the step counted
// before it (the stage before the group to begin with) and it has all six
// parameters. Each step of an option (and its alternative steps) takes the
// running sums from the start of the route up to itself along that option;
// the group step takes the weighted sums, the weighted standard lead time of
// its counted steps and the stage of the last step walked in its options;
// the route takes the totals (six zeros for a route outside branch groups,
// whose steps get no running sums). No warning file is written.
class ModelData;

class ProcessFlowParamReader {
 public:
  static void Read(ModelData& model);
  // The sums over every route in the list of all routes; a route without
  // steps is left alone.
  static void Accumulate(ModelData& model);
};
