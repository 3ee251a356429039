/*
 * Gives a tool its allowed toggles, one ordered pair of recipe groups per row. Duration converts
 * both times, then the tool and the two groups are looked up, and the tool is changed only when
 * all three exist.
 */
#include "input/ToggleEquipmentReader.h"

#include <algorithm>
#include <cstdint>

#include "input/TableReader.h"
#include "kernel/TimeUnits.h"
#include "model/Equipment.h"
#include "model/ModelData.h"

namespace {

enum Column : int {
  EQPT_ID,
  TOGGLE_GROUP_FROM,
  TOGGLE_GROUP_TO,
  TOGGLE_TIME_MIN,
  TIME_SPAN_HR,
  INIT,
  COLUMN_COUNT,
};

constexpr auto kColumns = ColumnList<COLUMN_COUNT>({
    {EQPT_ID, "EQPT_ID", ColumnRule::kMandatory},
    {TOGGLE_GROUP_FROM, "TOGGLE_GROUP_FROM", ColumnRule::kMandatory},
    {TOGGLE_GROUP_TO, "TOGGLE_GROUP_TO", ColumnRule::kMandatory},
    {TOGGLE_TIME_MIN, "TOGGLE_TIME_MIN", ColumnRule::kMandatory},
    {TIME_SPAN_HR, "TIME_SPAN_HR", ColumnRule::kMandatory},
    {INIT, "INIT", ColumnRule::kMandatory},
});

// Whole seconds of the cell, 0 for an empty cell or a negative duration.
int64_t Duration(const TableRow& row, int column, int64_t seconds_per_unit) {
  // The clamp comes after the conversion, so a value too large for 64 bits is still refused. With
  // 60 seconds per unit, 1.5 gives 90 and -0.5 gives -30, which becomes 0.
  return std::max<int64_t>(0, row.Seconds(column, static_cast<double>(seconds_per_unit)));
}

}  // namespace

void ToggleEquipmentReader::Read(ModelData& model) {
  TableReader reader(model, TABLE_TOGGLE_EQUIPMENT, kColumns);
  reader.Read([&model](const TableRow& row) {
    const int64_t toggle_time = Duration(row, TOGGLE_TIME_MIN, kSecondsPerMinute);
    const int64_t time_span = Duration(row, TIME_SPAN_HR, kSecondsPerHour);
    Equipment* equipment = model.FindEquipment(row.Text(EQPT_ID));
    if (equipment == nullptr) return;
    RecipeGroup* from = model.FindRecipeGroup(row.Text(TOGGLE_GROUP_FROM));
    if (from == nullptr) return;
    RecipeGroup* to = model.FindRecipeGroup(row.Text(TOGGLE_GROUP_TO));
    if (to == nullptr) return;
    // Placed after both group lookups, so a row with an unknown 'to' group does not set the
    // initial group either.
    if (row.IsOne(INIT)) equipment->SetInitialToggleGroup(from);
    equipment->SetToggle(from, to, toggle_time, time_span);
  });
}
