#pragma once
// The three branch passes over the process_flow table, run in this order
// right after the main pass (ProcessFlowReader). The main pass already made,
// for every row that names them, the branch option, its branch group step
// (type 3, outside the route's order) and the links from the row's route and
// alternative step to the option; with a BRANCH_GROUP column an empty
// BRANCH_GROUP or BRANCH_OPTION stands for the row's STEP, so every route
// step of such a table is in exactly one option of one group.
//
//   ReadBranchOptionSteps     each option's last step: the route step of the
//                             last row, in file order, that names the option.
//   ReadBranchGroupSteps      each group step's options (in the order of their
//                             first rows, each once) and rate variable (a row
//                             without group or option counts with rate 1);
//                             after each file every group becomes a node of
//                             its route's chain (FlowGroups).
//   ReadNextBranchGroupSteps  NEXT_BRANCH_GROUP: the row's route step and
//                             alternative step, and its group step, lead to
//                             the named group step instead. A name of an
//                             earlier group makes a loop in the route.
//
// Each pass reads every file of the table and skips the rows the main pass
// rejected, a row whose fab, route, option or group is unknown, and (third
// pass) a row without NEXT_BRANCH_GROUP, silently. Headers: WORK_CENTER is
// mandatory here with the main pass's mandatory columns ("<COLUMN> not found
// : error" ends the run); a header without BRANCH_OPTION, BRANCH_GROUP or
// BRANCH_RATE (or, for the third pass, NEXT_BRANCH_GROUP) ends the pass
// quietly at that file. Each pass appends its marker line to
// process_flow.warning once per file it reads:
// "==============BRANCH_OPTION_STEP===========" for the first,
// "==============BRANCH_GROUP_STEP===========" for the two others.
class FlowStepIndex;
class ModelData;

class BranchGroupReader {
 public:
  // The three passes in their order.
  static void Read(ModelData& model, FlowStepIndex& flow_steps);

  static void ReadBranchOptionSteps(ModelData& model, FlowStepIndex& flow_steps);
  static void ReadBranchGroupSteps(ModelData& model, FlowStepIndex& flow_steps);
  static void ReadNextBranchGroupSteps(ModelData& model, FlowStepIndex& flow_steps);
};
