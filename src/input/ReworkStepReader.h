#pragma once
// The rework pass over the process_flow table: gives the alternative step a
// row names its rework definition (Step::SetRework): the rate, the route and
// step where the rework starts and, for a rework into another route, where
// the lot comes back. It runs only when the main pass saw a REWORK_STEP
// (OPTION_REWORK), reads every file with the main pass's mandatory columns,
// skips the rows the main pass rejected, and creates no step: the row's steps
// are looked up (FlowStepIndex::LookupFlowStep), the rework and return steps
// found as FindStep finds them (StepNameIndex).
//
// A row gives no rework, silently, without REWORK_ROUTE, for an unknown fab,
// route or rework route, a step the lookup does not find, or a REWORK_STEP
// the rework route does not have. Then:
// - rework inside the row's route: the lot goes back to the rework step and
//   runs forward again, so no return point is stored (whatever the return
//   columns say); a rework step after the row's route step is ignored, one at
//   the same place or earlier is stored;
// - rework into another route: the lot returns to REWORK_RETURN_STEP of
//   REWORK_RETURN_ROUTE; when the return route is empty or unknown it is the
//   row's route, and when the return step names nothing there the lot returns
//   to the route step after the row's, on the row's route. A row at the last
//   route step has nowhere to return to and is ignored.
// The rate is REWORK_RATE (0 when empty) with REWORK_RATE_DIST; the later of
// two rows for one alternative step wins. A REWORK_RATE that cannot be
// represented drops the row with a line in process_flow.warning.
//
// Each file appends "==============REWORK_STEP===========" (and any such
// line) to process_flow.warning.
class FlowStepIndex;
class ModelData;

class ReworkStepReader {
 public:
  static void Read(ModelData& model, FlowStepIndex& flow_steps);
};
