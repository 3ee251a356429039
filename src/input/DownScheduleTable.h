#pragma once
// The down_schedule table's columns, in header order: the reader maps the
// header by them and the down snapshot writer writes them in this order.
#include "input/TableRow.h"

namespace down_schedule_table {

enum Column : int {
  EQPT_ID,
  CHAMBER,
  START_TIME,
  SCHEDULED_START,
  LATEST_START,
  DURATION_IN_MINS,
  OP_GROUP,
  OP_DOWN_FRACTION,
  OP_DOWN_QTY,
  DOWN_TYPE,
  REMARK,
  TRIGGER_LATEST_WIP,
  DELAY_PRODUCTION_START,
  DELAY_PRODUCTION_START_DIST,
  COLUMN_COUNT
};

inline constexpr auto kColumns = ColumnList<COLUMN_COUNT>({
    {EQPT_ID, "EQPT_ID", ColumnRule::kMandatory},
    {CHAMBER, "CHAMBER", ColumnRule::kMandatory},
    {START_TIME, "START_TIME", ColumnRule::kMandatory},
    {SCHEDULED_START, "SCHEDULED_START", ColumnRule::kMandatory},
    {LATEST_START, "LATEST_START", ColumnRule::kMandatory},
    {DURATION_IN_MINS, "DURATION_IN_MINS", ColumnRule::kMandatory},
    {OP_GROUP, "OP_GROUP", ColumnRule::kMandatory},
    {OP_DOWN_FRACTION, "OP_DOWN_FRACTION", ColumnRule::kMandatory},
    {OP_DOWN_QTY, "OP_DOWN_QTY", ColumnRule::kMandatory},
    {DOWN_TYPE, "DOWN_TYPE", ColumnRule::kMandatory},
    {REMARK, "REMARK", ColumnRule::kMandatory},
    {TRIGGER_LATEST_WIP, "TRIGGER_LATEST_WIP", ColumnRule::kOptional},
    {DELAY_PRODUCTION_START, "DELAY_PRODUCTION_START", ColumnRule::kOptional},
    {DELAY_PRODUCTION_START_DIST, "DELAY_PRODUCTION_START_DIST", ColumnRule::kOptional},
});

}  // namespace down_schedule_table
