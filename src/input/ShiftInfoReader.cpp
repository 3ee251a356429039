/*
 * Replaces the shift option with what the table supports: it is cleared, then set again by an
 * accepted row, and the collected shifts are sorted once at the end.
 */
#include "input/ShiftInfoReader.h"

#include <algorithm>
#include <cstdint>
#include <string>

#include "input/TableReader.h"
#include "model/ModelData.h"
#include "model/Shift.h"

namespace {

enum Column : int { SHIFT, START_TIME, END_TIME, COLUMN_COUNT };

constexpr auto kColumns = ColumnList<COLUMN_COUNT>({
    {SHIFT, "SHIFT", ColumnRule::kMandatory},
    {START_TIME, "START_TIME", ColumnRule::kMandatory},
    {END_TIME, "END_TIME", ColumnRule::kMandatory},
});

}  // namespace

void ShiftInfoReader::Read(ModelData& model) {
  model.SetOption(OPTION_SHIFT, false);
  const int64_t run_start = model.GetStartTime();
  TableReader reader(model, TABLE_SHIFT_INFO, kColumns);
  reader.Read([&](const TableRow& row) {
    // With a run start of 100, a row from 40 to 160 becomes 100 to 160, while one from 40 to 100
    // becomes empty and is dropped below.
    const int64_t start = std::max(row.Date(START_TIME), run_start);
    const int64_t end = row.Date(END_TIME);
    if (start >= end) return;
    const std::string& name = row.Text(SHIFT);
    // Tested before the shift is allocated, so a repeated name creates nothing.
    if (model.FindShift(name) != nullptr) return;
    auto* shift = new Shift(name, start, end);
    model.AddShift(shift);
    model.AppendToList(shift);
    model.SetOption(OPTION_SHIFT, true);
  });
  model.SortShiftList();
}
