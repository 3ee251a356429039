/*
 * Holds the one column list of the process_flow table and the helpers that turn a row into the
 * names and the route a pass looks up. A pass first calls Columns to get its own copy of the list
 * with its rule changes, and reads the table with that. For each row it can then call RouteOf for
 * the route and StepNames for the key of the step within it. Nothing here keeps state between
 * calls, and the shared list is constant, so one pass's rules never reach another.
 */
#include "input/ProcessFlowTable.h"

#include <string>

#include "model/ModelData.h"

namespace {

// Stands in for an empty SUB_STEP or ALTERNATIVE_NO in the lookup key. Changing this text changes
// the key of every row that leaves either cell empty.
constexpr const char* kNoValue = "DEFAULT_NO_VALUE";

using enum ProcessFlowTable::Column;

// Every column with its rule in the main pass.
constexpr auto kColumns = ColumnList<COLUMN_COUNT>({
    {FAB, "FAB", ColumnRule::kMandatory},
    {ROUTE, "ROUTE", ColumnRule::kMandatory},
    {STEP, "STEP", ColumnRule::kMandatory},
    {SUB_STEP, "SUB_STEP", ColumnRule::kMandatory},
    {ALTERNATIVE_NO, "ALTERNATIVE_NO", ColumnRule::kMandatory},
    {RATE_TO_ALTERNATIVE, "RATE_TO_ALTERNATIVE", ColumnRule::kMandatory},
    {EQPT_GROUP_NAME, "EQPT_GROUP_NAME", ColumnRule::kMandatory},
    {RECIPE, "RECIPE", ColumnRule::kMandatory},
    {SETUP, "SETUP", ColumnRule::kMandatory},
    {BATCH_SETUP, "BATCH_SETUP", ColumnRule::kMandatory},
    {SAMPLING_RATE, "SAMPLING_RATE", ColumnRule::kMandatory},
    {SAMPLING_RATE_DIST, "SAMPLING_RATE_DIST", ColumnRule::kMandatory},
    {SAMPLING_SIZE, "SAMPLING_SIZE", ColumnRule::kMandatory},
    {REWORK_RATE, "REWORK_RATE", ColumnRule::kMandatory},
    {REWORK_RATE_DIST, "REWORK_RATE_DIST", ColumnRule::kMandatory},
    {REWORK_ROUTE, "REWORK_ROUTE", ColumnRule::kMandatory},
    {REWORK_STEP, "REWORK_STEP", ColumnRule::kMandatory},
    {REWORK_RETURN_ROUTE, "REWORK_RETURN_ROUTE", ColumnRule::kMandatory},
    {REWORK_RETURN_STEP, "REWORK_RETURN_STEP", ColumnRule::kMandatory},
    {SPLIT_RATE, "SPLIT_RATE", ColumnRule::kMandatory},
    {SPLIT_RATE_DIST, "SPLIT_RATE_DIST", ColumnRule::kMandatory},
    {SPLIT_SIZE, "SPLIT_SIZE", ColumnRule::kMandatory},
    {MERGE_STEP, "MERGE_STEP", ColumnRule::kMandatory},
    {MERGE_SUB_STEP, "MERGE_SUB_STEP", ColumnRule::kOptional},
    {HOLD_RATE, "HOLD_RATE", ColumnRule::kMandatory},
    {HOLD_RATE_DIST, "HOLD_RATE_DIST", ColumnRule::kMandatory},
    {HOLD_DURATION, "HOLD_DURATION", ColumnRule::kMandatory},
    {HOLD_DURATION_DIST, "HOLD_DURATION_DIST", ColumnRule::kOptional},
    {SCRAP_RATE, "SCRAP_RATE", ColumnRule::kMandatory},
    {SCRAP_RATE_DIST, "SCRAP_RATE_DIST", ColumnRule::kMandatory},
    {SCRAP_SIZE, "SCRAP_SIZE", ColumnRule::kMandatory},
    {STANDARD_LEAD_TIME, "STANDARD_LEAD_TIME", ColumnRule::kMandatory},
    {ODD, "ODD", ColumnRule::kMandatory},
    {STAGE, "STAGE", ColumnRule::kMandatory},
    {MASK_LAYER, "MASK_LAYER", ColumnRule::kMandatory},
    {RTD_VAR, "RTD_VAR", ColumnRule::kMandatory},
    {STATS_VAR_1, "STATS_VAR_1", ColumnRule::kMandatory},
    {STATS_VAR_2, "STATS_VAR_2", ColumnRule::kOptional},
    {STATS_VAR_3, "STATS_VAR_3", ColumnRule::kOptional},
    {BRANCH_OPTION, "BRANCH_OPTION", ColumnRule::kOptional},
    {BRANCH_GROUP, "BRANCH_GROUP", ColumnRule::kOptional},
    {BRANCH_RATE, "BRANCH_RATE", ColumnRule::kOptional},
    {NEXT_BRANCH_GROUP, "NEXT_BRANCH_GROUP", ColumnRule::kOptional},
    {LITHO_CLUSTER_STEP, "LITHO_CLUSTER_STEP", ColumnRule::kOptional},
    {ALTG_GROUP, "ALTG_GROUP", ColumnRule::kOptional},
    {ALTG_OPTION, "ALTG_OPTION", ColumnRule::kOptional},
    {ALTG_RATE, "ALTG_RATE", ColumnRule::kOptional},
    {WORK_CENTER, "WORK_CENTER", ColumnRule::kOptional},
    {OPTIONAL_STEP, "OPTIONAL_STEP", ColumnRule::kOptional},
    {NOT_VALID_OP, "NOT_VALID_OP", ColumnRule::kOptional},
    {ALTERNATIVE_STEP_BY_RATE, "ALTERNATIVE_STEP_BY_RATE", ColumnRule::kOptional},
    {OPERATION_SEQ_NR, "OPERATION_SEQ_NR", ColumnRule::kOptional},
    {SPS_MAIN_FLAG, "SPS_MAIN_FLAG", ColumnRule::kOptional},
    {IS_LITHO, "IS_LITHO", ColumnRule::kOptional},
    {WORKLOAD_MIN, "WORKLOAD_MIN", ColumnRule::kOptional},
    {MIN_WAIT_MINUTE, "MIN_WAIT_MINUTE", ColumnRule::kOptional},
    {NEXT_WORK_CENTER, "NEXT_WORK_CENTER", ColumnRule::kOptional},
});

}  // namespace

// Copies the constant list, then overwrites the rule of each column named in the changes; names
// and order stay as they are. For example, {WORK_CENTER, kMandatory} alters only entry 47, and an
// empty list returns the main pass's rules.
std::vector<TableColumn> ProcessFlowTable::Columns(const std::vector<RuleChange>& changes) {
  std::vector<TableColumn> columns(kColumns.begin(), kColumns.end());
  for (const auto& [column, rule] : changes) {
    // The column number serves as the index, so entry n of the list must describe column n.
    // COLUMN_COUNT (57) is itself a value of the enum and would write one past the last entry, 56;
    // such a change is skipped without a message. If a column is listed twice, the later rule
    // wins.
    if (column >= 0 && column < COLUMN_COUNT) columns[static_cast<size_t>(column)].rule = rule;
  }
  return columns;
}

// With STEP "10" and an empty SUB_STEP, the key holds step "10" and sub_step "DEFAULT_NO_VALUE".
FlowStepNames ProcessFlowTable::StepNames(const TableRow& row) {
  FlowStepNames names;
  names.step = row.Text(STEP);
  names.sub_step = row.TextOr(SUB_STEP, kNoValue);
  names.alternative_no = row.TextOr(ALTERNATIVE_NO, kNoValue);
  // These four cells get no default, so an empty one is not replaced by the marker text used
  // above.
  names.altg_group = row.Text(ALTG_GROUP);
  names.altg_option = row.Text(ALTG_OPTION);
  names.branch_group = row.Text(BRANCH_GROUP);
  names.branch_option = row.Text(BRANCH_OPTION);
  return names;
}

// The fab is resolved first because the route is searched only among that fab's routes.
Route* ProcessFlowTable::RouteOf(const TableRow& row) {
  ModelData& model = row.GetModel();
  Fab* fab = model.FindFab(row.TextOr(FAB, "FAB"));
  // An unknown fab ends the lookup here, so the route search never receives a null fab. Callers
  // must test the result before using it.
  return fab == nullptr ? nullptr : model.FindRouteInFab(fab, row.Text(ROUTE));
}
