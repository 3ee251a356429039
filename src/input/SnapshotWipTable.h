#pragma once
// The snapshot_wip table's columns, in header order: the reader maps the header
// by them and the snapshot writer writes them in this order.
#include "input/TableRow.h"

namespace snapshot_wip_table {

enum Column : int {
  FAB,
  LOT_ID,
  FAB_START_DATE,
  PRODUCT,
  ROUTE,
  STEP,
  SUB_STEP,
  ALTERNATIVE_NO,
  EVENT_TIME,
  EVENT,
  ENTER_STEP_TIME,
  EQPT_ID,
  FAB_DUE_DATE,
  LOT_SIZE,
  LOT_TYPE,
  PRIORITY,
  COLUMN_COUNT,
};

inline constexpr auto kColumns = ColumnList<COLUMN_COUNT>({
    {FAB, "FAB", ColumnRule::kMandatory},
    {LOT_ID, "LOT_ID", ColumnRule::kMandatory},
    {FAB_START_DATE, "FAB_START_DATE", ColumnRule::kMandatory},
    {PRODUCT, "PRODUCT", ColumnRule::kMandatory},
    {ROUTE, "ROUTE", ColumnRule::kMandatory},
    {STEP, "STEP", ColumnRule::kMandatory},
    {SUB_STEP, "SUB_STEP", ColumnRule::kMandatory},
    {ALTERNATIVE_NO, "ALTERNATIVE_NO", ColumnRule::kMandatory},
    {EVENT_TIME, "EVENT_TIME", ColumnRule::kMandatory},
    {EVENT, "EVENT", ColumnRule::kMandatory},
    {ENTER_STEP_TIME, "ENTER_STEP_TIME", ColumnRule::kMandatory},
    {EQPT_ID, "EQPT_ID", ColumnRule::kMandatory},
    {FAB_DUE_DATE, "FAB_DUE_DATE", ColumnRule::kMandatory},
    {LOT_SIZE, "LOT_SIZE", ColumnRule::kMandatory},
    {LOT_TYPE, "LOT_TYPE", ColumnRule::kMandatory},
    {PRIORITY, "PRIORITY", ColumnRule::kMandatory},
});

}  // namespace snapshot_wip_table
