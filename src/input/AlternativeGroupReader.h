#pragma once
// The two alternative passes over the process_flow table, run in this order
// right after the branch passes (BranchGroupReader). The main pass already
// made, for every row that names both ALTG_GROUP and ALTG_OPTION, the
// alternative option and the links from the row's route and alternative step
// to it; a step named in two options is two route steps, one per option.
// Rows without both cells are in no alternative option.
//
//   ReadAltOptionSteps          each option's last step: the route step of the
//                               last row, in file order, that names it.
//   ReadAlternativeGroupSteps   one alternative group step (type 4, named after
//                               ALTG_GROUP, outside the route's order, position
//                               -1) per route and group, registered and listed
//                               in the store, with its options (in the order of
//                               their first rows, each once) and rate variable
//                               (an empty or unreadable ALTG_RATE is 0); turns
//                               option 8 on; after each file every group
//                               becomes a node of its route's chain
//                               (FlowGroups).
//
// Both passes skip the rows the main pass rejected and every row whose
// option, fab or route is unknown, silently. Headers: the mandatory columns of
// the branch passes (WORK_CENTER included) end the run when missing; a header
// without ALTG_GROUP, ALTG_OPTION or ALTG_RATE ends the pass quietly at that
// file. The branch columns are optional here; the branch cells are handed to
// the step resolution as they stand. Markers, once per file read:
// "==============ALT_OPTION_STEP===========" and
// "==============Alternative_GROUP_STEP===========".
class FlowStepIndex;
class ModelData;

class AlternativeGroupReader {
 public:
  // The two passes in their order.
  static void Read(ModelData& model, FlowStepIndex& flow_steps);

  static void ReadAltOptionSteps(ModelData& model, FlowStepIndex& flow_steps);
  static void ReadAlternativeGroupSteps(ModelData& model, FlowStepIndex& flow_steps);
};
