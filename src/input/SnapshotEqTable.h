#pragma once
// The snapshot_eq table's columns, in header order: the reader maps the header
// by them and the snapshot writer writes them in this order.
#include "input/TableRow.h"

namespace snapshot_eq_table {

enum Column : int {
  FAB,
  EQPT_ID,
  SETUP,
  IDLE_START_TIME,
  COLUMN_COUNT,
};

inline constexpr auto kColumns = ColumnList<COLUMN_COUNT>({
    {FAB, "FAB", ColumnRule::kMandatory},
    {EQPT_ID, "EQPT_ID", ColumnRule::kMandatory},
    {SETUP, "SETUP", ColumnRule::kMandatory},
    {IDLE_START_TIME, "IDLE_START_TIME", ColumnRule::kMandatory},
});

}  // namespace snapshot_eq_table
