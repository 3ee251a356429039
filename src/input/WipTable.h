/*
 * Defines the layout of the wip table once for both directions, reading and export. The enum gives
 * each column its position, and the list ties that position to the header text and to whether the
 * column may be absent. The reader addresses cells by the enum, while the export takes only the
 * header from the list.
 */
#pragma once
// The wip table's columns, in header order: the reader maps the header by them
// and the WIP export writes them in this order.
#include "input/TableRow.h"

namespace wip_table {

// Positions run from 0 to 24, which makes COLUMN_COUNT 25. The export places its cells by order
// and not by these names, so a column inserted or moved here must be changed there too.
enum Column : int {
  FAB,
  LOT_ID,
  PRODUCT,
  ARRIVAL_TIME,
  LOT_SIZE,
  LOT_TYPE,
  START_PROCESS_TIME,
  STEP,
  SUB_STEP,
  PRIORITY,
  SCHEDULE_TIME,
  EXPECTED_RELEASE_TIME,
  EQPT_ID,
  REWORK_ROUTE,
  REWORK_RETURN_STEP,
  FAB_START_DATE,
  FAB_DUE_DATE,
  HOLD,
  HOLD_DURATION,
  ORIG_PLAN_FAB_OUT_DATE,
  CURR_PLAN_FAB_OUT_DATE,
  PRODUCT_CHAIN,
  TW_START_TIME,
  END_STEP,
  END_SUB_STEP,
  COLUMN_COUNT,
};

// Mandatory concerns the header, not the cells: an empty PRIORITY, for example, is read as 9999.
// The optional columns are the last four.
inline constexpr auto kColumns = ColumnList<COLUMN_COUNT>({
    {FAB, "FAB", ColumnRule::kMandatory},
    {LOT_ID, "LOT_ID", ColumnRule::kMandatory},
    {PRODUCT, "PRODUCT", ColumnRule::kMandatory},
    {ARRIVAL_TIME, "ARRIVAL_TIME", ColumnRule::kMandatory},
    {LOT_SIZE, "LOT_SIZE", ColumnRule::kMandatory},
    {LOT_TYPE, "LOT_TYPE", ColumnRule::kMandatory},
    {START_PROCESS_TIME, "START_PROCESS_TIME", ColumnRule::kMandatory},
    {STEP, "STEP", ColumnRule::kMandatory},
    {SUB_STEP, "SUB_STEP", ColumnRule::kMandatory},
    {PRIORITY, "PRIORITY", ColumnRule::kMandatory},
    {SCHEDULE_TIME, "SCHEDULE_TIME", ColumnRule::kMandatory},
    {EXPECTED_RELEASE_TIME, "EXPECTED_RELEASE_TIME", ColumnRule::kMandatory},
    {EQPT_ID, "EQPT_ID", ColumnRule::kMandatory},
    {REWORK_ROUTE, "REWORK_ROUTE", ColumnRule::kMandatory},
    {REWORK_RETURN_STEP, "REWORK_RETURN_STEP", ColumnRule::kMandatory},
    {FAB_START_DATE, "FAB_START_DATE", ColumnRule::kMandatory},
    {FAB_DUE_DATE, "FAB_DUE_DATE", ColumnRule::kMandatory},
    {HOLD, "HOLD", ColumnRule::kMandatory},
    {HOLD_DURATION, "HOLD_DURATION", ColumnRule::kMandatory},
    {ORIG_PLAN_FAB_OUT_DATE, "ORIG_PLAN_FAB_OUT_DATE", ColumnRule::kMandatory},
    {CURR_PLAN_FAB_OUT_DATE, "CURR_PLAN_FAB_OUT_DATE", ColumnRule::kMandatory},
    {PRODUCT_CHAIN, "PRODUCT_CHAIN", ColumnRule::kOptional},
    {TW_START_TIME, "TW_START_TIME", ColumnRule::kOptional},
    {END_STEP, "END_STEP", ColumnRule::kOptional},
    {END_SUB_STEP, "END_SUB_STEP", ColumnRule::kOptional},
});

}  // namespace wip_table
