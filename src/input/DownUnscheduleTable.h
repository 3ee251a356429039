/*
 * Holds the one column list that reading and writing of the down_unschedule table share. The enum
 * numbers the columns, and kColumns ties each number to its header text and its presence rule.
 */
#pragma once
// The down_unschedule table's columns, in header order: the reader maps the
// header by them and the down snapshot writer writes them in this order.
#include "input/TableRow.h"

namespace down_unschedule_table {

// COLUMN_COUNT must stay last: numbering starts at 0, so it equals the number of columns, here 15.
// A new column goes before it and needs its own entry in kColumns.
enum Column : int {
  EQPT_ID,
  CHAMBER,
  START_TIME,
  END_TIME,
  MTTF_IN_MINS,
  MTTR_IN_MINS,
  MTTF_DIST,
  MTTR_DIST,
  OP_GROUP,
  OP_DOWN_FRACTION,
  OP_DOWN_QTY,
  DOWN_TYPE,
  REMARK,
  DELAY_PRODUCTION_START,
  DELAY_PRODUCTION_START_DIST,
  COLUMN_COUNT
};

// Only the two delay columns may be absent from the header.
inline constexpr auto kColumns = ColumnList<COLUMN_COUNT>({
    {EQPT_ID, "EQPT_ID", ColumnRule::kMandatory},
    {CHAMBER, "CHAMBER", ColumnRule::kMandatory},
    {START_TIME, "START_TIME", ColumnRule::kMandatory},
    {END_TIME, "END_TIME", ColumnRule::kMandatory},
    {MTTF_IN_MINS, "MTTF_IN_MINS", ColumnRule::kMandatory},
    {MTTR_IN_MINS, "MTTR_IN_MINS", ColumnRule::kMandatory},
    {MTTF_DIST, "MTTF_DIST", ColumnRule::kMandatory},
    {MTTR_DIST, "MTTR_DIST", ColumnRule::kMandatory},
    {OP_GROUP, "OP_GROUP", ColumnRule::kMandatory},
    {OP_DOWN_FRACTION, "OP_DOWN_FRACTION", ColumnRule::kMandatory},
    {OP_DOWN_QTY, "OP_DOWN_QTY", ColumnRule::kMandatory},
    {DOWN_TYPE, "DOWN_TYPE", ColumnRule::kMandatory},
    {REMARK, "REMARK", ColumnRule::kMandatory},
    {DELAY_PRODUCTION_START, "DELAY_PRODUCTION_START", ColumnRule::kOptional},
    {DELAY_PRODUCTION_START_DIST, "DELAY_PRODUCTION_START_DIST", ColumnRule::kOptional},
});

}  // namespace down_unschedule_table
