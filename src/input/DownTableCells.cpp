/*
 * Cell parsing for the down tables, giving empty cells a fixed meaning instead of parsing them.
 * Where a helper returns a bool, false means that a name was not found, and DownScheduleReader
 * then drops the row.
 */
#include "input/DownTableCells.h"

#include <cmath>
#include <string>

#include "input/TableRow.h"
#include "model/Equipment.h"
#include "model/ModelData.h"

namespace {
// Seconds at or beyond 2^63 do not fit a signed 64-bit integer.
constexpr double kInt64Limit = 9223372036854775808.0;
// A fraction must be above this for the down to need operators.
constexpr double kSmallestFraction = 0.000001;
}  // namespace

int64_t DownTableCells::TimeOr(const TableRow& row, int column, int64_t empty_value) {
  return row.IsEmpty(column) ? empty_value : row.Date(column);
}

double DownTableCells::Minutes(const TableRow& row, int column, double to_minutes) {
  if (row.IsEmpty(column)) return 0;
  const double minutes = row.RealTimes(column, to_minutes);
  // The limit applies to seconds, not minutes: 1e18 minutes is 6e19 seconds, beyond 2^63. The
  // negated comparison also catches NaN, which a plain >= would let through.
  if (!(std::fabs(std::trunc(minutes * 60.0)) < kInt64Limit)) {
    row.Refuse(row.ColumnName(column), row.Text(column));
  }
  return minutes;
}

bool DownTableCells::FindChamber(const TableRow& row, int column, const Equipment& equipment,
                                 Chamber*& chamber) {
  chamber = nullptr;
  // Success with a null chamber: the down is for the equipment as a whole.
  if (row.IsEmpty(column)) return true;
  chamber = equipment.FindChamber(row.Text(column));
  return chamber != nullptr;
}

bool DownTableCells::ReadOperators(const TableRow& row, int group_column, int fraction_column,
                                   int quantity_column, Operators& operators) {
  operators = Operators{};
  const bool has_group = !row.IsEmpty(group_column);
  if (has_group && !row.IsEmpty(fraction_column)) operators.fraction = row.Real(fraction_column);
  if (!has_group || row.IsEmpty(quantity_column)) return true;
  operators.quantity = row.Int(quantity_column);
  // Too small a quantity or fraction means no operators, so the row is kept and the group name is
  // not even looked up.
  if (operators.quantity < 1 || !(operators.fraction > kSmallestFraction)) return true;
  operators.group = row.GetModel().FindOperatorGroup(row.Text(group_column));
  return operators.group != nullptr;
}

RandomVariable* DownTableCells::MakeDelay(ModelData& model, const TableRow& row, int dist_column,
                                          double delay_minutes) {
  static const std::string kConstant = "0";
  const std::string& text = row.Text(dist_column);
  // An empty cell counts as "0", a constant delay of delay_minutes.
  return model.MakeDistribution(text.empty() ? kConstant : text, delay_minutes, 0);
}
