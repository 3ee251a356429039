#pragma once
// The main pass over the process_flow table: it builds every route. Each
// accepted row is one alternative step of one route step of one head step
// (FlowStepIndex); the first row of a route step also fills the route step
// and appends it to the route, so a route's order is the order in which its
// route steps first occur. A later row for an existing route step adds or
// refills an alternative step and never moves the route step.
//
// Along the way it creates the recipes, setups, batch setups, stages, work
// centres and statistic keys (Operation) that rows name, and fills the
// store's work-centre sets, statistic-key entries, recipe steps, per-route
// dedication flags and group recipes.
//
// A row whose fab or equipment group is unknown, or whose ROUTE or STEP is
// empty, is rejected silently: its line goes to the rejected-row register, so
// the later passes over the table skip it. Options 10, 11 and 12 are cleared
// first and raised by any row, rejected or not, that has a cell in
// ALTERNATIVE_STEP_BY_RATE, a SPLIT_RATE or a REWORK_STEP.
//
// After the last file the choice variables are cumulated; a route that got no
// step (one the product table made) is removed and its products lose their
// names; every other route's steps become route steps (type 0) and their
// alternative steps copy their links. process_flow.warning is replaced by an
// empty line and the path of every file.
class FlowStepIndex;
class ModelData;

class ProcessFlowReader {
 public:
  // The index is the one every later pass over the table uses.
  static void Read(ModelData& model, FlowStepIndex& flow_steps);
};
