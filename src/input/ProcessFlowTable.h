#pragma once
// The columns of the process_flow table, shared by every pass over it. The
// main pass (ProcessFlowReader) builds the routes; each later pass re-reads
// the same files through TableReader with a column policy of its own and its
// own row logic:
//
//   TableReader reader(model, TABLE_PROCESS_FLOW,
//                      ProcessFlowTable::Columns({{ProcessFlowTable::WORK_CENTER,
//                                                  ColumnRule::kMandatory},
//                                                 {ProcessFlowTable::LITHO_CLUSTER_STEP,
//                                                  ColumnRule::kEndsRead}}));
//   reader.SkipRejectedRows().MarkWarnings("==============LITHO_CLUSTER_STEP===========");
//   reader.Read([&](const TableRow& row) {
//     FlowSteps steps;
//     if (!flow_steps.LookupFlowStep(route, ProcessFlowTable::StepNames(row), steps)) return;
//     ...
//   });
//
// The column numbers below are the positions in the column list, so every
// pass addresses a cell the same way.
#include <utility>
#include <vector>

#include "input/FlowStepIndex.h"
#include "input/TableRow.h"

class Route;

class ProcessFlowTable {
 public:
  enum Column : int {
    FAB,
    ROUTE,
    STEP,
    SUB_STEP,
    ALTERNATIVE_NO,
    RATE_TO_ALTERNATIVE,
    EQPT_GROUP_NAME,
    RECIPE,
    SETUP,
    BATCH_SETUP,
    SAMPLING_RATE,
    SAMPLING_RATE_DIST,
    SAMPLING_SIZE,
    REWORK_RATE,
    REWORK_RATE_DIST,
    REWORK_ROUTE,
    REWORK_STEP,
    REWORK_RETURN_ROUTE,
    REWORK_RETURN_STEP,
    SPLIT_RATE,
    SPLIT_RATE_DIST,
    SPLIT_SIZE,
    MERGE_STEP,
    MERGE_SUB_STEP,
    HOLD_RATE,
    HOLD_RATE_DIST,
    HOLD_DURATION,
    HOLD_DURATION_DIST,
    SCRAP_RATE,
    SCRAP_RATE_DIST,
    SCRAP_SIZE,
    STANDARD_LEAD_TIME,
    ODD,
    STAGE,
    MASK_LAYER,
    RTD_VAR,
    STATS_VAR_1,
    STATS_VAR_2,
    STATS_VAR_3,
    BRANCH_OPTION,
    BRANCH_GROUP,
    BRANCH_RATE,
    NEXT_BRANCH_GROUP,
    LITHO_CLUSTER_STEP,
    ALTG_GROUP,
    ALTG_OPTION,
    ALTG_RATE,
    WORK_CENTER,
    OPTIONAL_STEP,
    NOT_VALID_OP,
    ALTERNATIVE_STEP_BY_RATE,
    OPERATION_SEQ_NR,
    SPS_MAIN_FLAG,
    IS_LITHO,
    WORKLOAD_MIN,
    MIN_WAIT_MINUTE,
    NEXT_WORK_CENTER,
    COLUMN_COUNT,
  };

  using RuleChange = std::pair<Column, ColumnRule>;

  // The 57 columns in column order (the order of the mandatory check) with
  // the main pass's rules: MERGE_SUB_STEP, HOLD_DURATION_DIST and
  // STATS_VAR_2 to NEXT_WORK_CENTER optional, every other column mandatory.
  // A pass that needs other rules lists its changes.
  static std::vector<TableColumn> Columns(const std::vector<RuleChange>& changes = {});

  // The naming cells of a row as the find-only passes hand them to the step
  // lookup: SUB_STEP and ALTERNATIVE_NO "DEFAULT_NO_VALUE" when empty, the
  // option cells as they stand.
  static FlowStepNames StepNames(const TableRow& row);

  // The row's route as every later pass finds it: FAB ("FAB" when empty)
  // names the fab, ROUTE the route among the fab's routes. Null when either
  // is unknown (a route the main pass removed included).
  static Route* RouteOf(const TableRow& row);

  // Runs a later pass's cell conversions. A refused cell (a number that is
  // not finite or does not fit) drops the row with the refusal line in the
  // pass's warning list, after its marker, where these passes report: false.
  template <class Convert>
  static bool ConvertOrWarn(const TableRow& row, Convert convert) {
    try {
      convert();
      return true;
    } catch (const RowRefused& refused) {
      row.Warn(refused.what());
      return false;
    }
  }
};
