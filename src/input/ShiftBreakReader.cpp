/*
 * Builds a break from each row of a known shift, registers it with the model and attaches it to
 * the shift if its start is acceptable. It depends on ShiftInfoReader having run, which makes the
 * shifts and decides option 7.
 */
#include "input/ShiftBreakReader.h"

#include <cstdint>

#include "input/OperatorFeature.h"
#include "input/TableReader.h"
#include "model/ModelData.h"
#include "model/Shift.h"
#include "model/ShiftBreak.h"

namespace {

enum Column : int {
  SHIFT,
  BREAK_START_TIME,
  OP_BREAK_FRACTION,
  DURATION_IN_MINS,
  DURATION_DIST,
  COLUMN_COUNT,
};

constexpr auto kColumns = ColumnList<COLUMN_COUNT>({
    {SHIFT, "SHIFT", ColumnRule::kMandatory},
    {BREAK_START_TIME, "BREAK_START_TIME", ColumnRule::kMandatory},
    {OP_BREAK_FRACTION, "OP_BREAK_FRACTION", ColumnRule::kMandatory},
    {DURATION_IN_MINS, "DURATION_IN_MINS", ColumnRule::kMandatory},
    {DURATION_DIST, "DURATION_DIST", ColumnRule::kMandatory},
});

}  // namespace

void ShiftBreakReader::Read(ModelData& model) {
  if (!OperatorFeature::IsOnFor(model, "shift_break")) return;
  const int64_t run_start = model.GetStartTime();
  TableReader reader(model, TABLE_SHIFT_BREAK, kColumns);
  reader.Read([&](const TableRow& row) {
    Shift* shift = model.FindShift(row.Text(SHIFT));
    if (shift == nullptr) return;
    const int64_t start = row.Date(BREAK_START_TIME);
    const double seconds = row.RealTimes(DURATION_IN_MINS, 60.0);
    const double fraction = row.Real(OP_BREAK_FRACTION);
    // Registered with the model before the start is tested, so a break that its shift does not
    // take still has a holder and the early return does not lose the pointer.
    auto* shift_break = new ShiftBreak(
        start, fraction, model.MakeDistribution(row.Text(DURATION_DIST), seconds, 0.0), shift);
    model.AddShiftBreak(shift_break);
    // With a run start of 800 and a shift start of 1000, a break at 900 passes the first test but
    // fails the second.
    if (start < run_start || start < shift->GetStart()) return;
    shift->AddBreak(shift_break);
  });
}
