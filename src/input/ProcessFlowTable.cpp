#include "input/ProcessFlowTable.h"

#include <string>

#include "model/ModelData.h"

namespace {

constexpr const char* kNoValue = "DEFAULT_NO_VALUE";

const char* const kNames[ProcessFlowTable::COLUMN_COUNT] = {
    "FAB",
    "ROUTE",
    "STEP",
    "SUB_STEP",
    "ALTERNATIVE_NO",
    "RATE_TO_ALTERNATIVE",
    "EQPT_GROUP_NAME",
    "RECIPE",
    "SETUP",
    "BATCH_SETUP",
    "SAMPLING_RATE",
    "SAMPLING_RATE_DIST",
    "SAMPLING_SIZE",
    "REWORK_RATE",
    "REWORK_RATE_DIST",
    "REWORK_ROUTE",
    "REWORK_STEP",
    "REWORK_RETURN_ROUTE",
    "REWORK_RETURN_STEP",
    "SPLIT_RATE",
    "SPLIT_RATE_DIST",
    "SPLIT_SIZE",
    "MERGE_STEP",
    "MERGE_SUB_STEP",
    "HOLD_RATE",
    "HOLD_RATE_DIST",
    "HOLD_DURATION",
    "HOLD_DURATION_DIST",
    "SCRAP_RATE",
    "SCRAP_RATE_DIST",
    "SCRAP_SIZE",
    "STANDARD_LEAD_TIME",
    "ODD",
    "STAGE",
    "MASK_LAYER",
    "RTD_VAR",
    "STATS_VAR_1",
    "STATS_VAR_2",
    "STATS_VAR_3",
    "BRANCH_OPTION",
    "BRANCH_GROUP",
    "BRANCH_RATE",
    "NEXT_BRANCH_GROUP",
    "LITHO_CLUSTER_STEP",
    "ALTG_GROUP",
    "ALTG_OPTION",
    "ALTG_RATE",
    "WORK_CENTER",
    "OPTIONAL_STEP",
    "NOT_VALID_OP",
    "ALTERNATIVE_STEP_BY_RATE",
    "OPERATION_SEQ_NR",
    "SPS_MAIN_FLAG",
    "IS_LITHO",
    "WORKLOAD_MIN",
    "MIN_WAIT_MINUTE",
    "NEXT_WORK_CENTER",
};

bool IsOptionalInMainPass(int column) {
  return column == ProcessFlowTable::MERGE_SUB_STEP ||
         column == ProcessFlowTable::HOLD_DURATION_DIST ||
         column >= ProcessFlowTable::STATS_VAR_2;
}

}  // namespace

std::vector<TableColumn> ProcessFlowTable::Columns(const std::vector<RuleChange>& changes) {
  std::vector<TableColumn> columns;
  columns.reserve(COLUMN_COUNT);
  for (int column = 0; column < COLUMN_COUNT; ++column) {
    columns.push_back({kNames[column], IsOptionalInMainPass(column) ? ColumnRule::kOptional
                                                                    : ColumnRule::kMandatory});
  }
  for (const auto& [column, rule] : changes) {
    if (column >= 0 && column < COLUMN_COUNT) columns[static_cast<size_t>(column)].rule = rule;
  }
  return columns;
}

FlowStepNames ProcessFlowTable::StepNames(const TableRow& row) {
  FlowStepNames names;
  names.step = row.Text(STEP);
  names.sub_step = row.TextOr(SUB_STEP, kNoValue);
  names.alternative_no = row.TextOr(ALTERNATIVE_NO, kNoValue);
  names.altg_group = row.Text(ALTG_GROUP);
  names.altg_option = row.Text(ALTG_OPTION);
  names.branch_group = row.Text(BRANCH_GROUP);
  names.branch_option = row.Text(BRANCH_OPTION);
  return names;
}

Route* ProcessFlowTable::RouteOf(const TableRow& row) {
  ModelData& model = row.GetModel();
  Fab* fab = model.FindFab(row.TextOr(FAB, "FAB"));
  return fab == nullptr ? nullptr : model.FindRouteInFab(fab, row.Text(ROUTE));
}
