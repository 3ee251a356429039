/*
 * Turns each accepted row into equal, back-to-back time bins and gives them, with the bin length
 * in seconds, to the tool the row names. Rows that name nothing usable leave early, and the number
 * of bins is worked out and checked before the first one is built.
 */
#include "input/EquipmentTimeWindowInfoReader.h"

#include <cstdint>
#include <utility>

#include "input/TableReader.h"
#include "kernel/Console.h"
#include "kernel/TimeUnits.h"
#include "model/Equipment.h"
#include "model/ModelData.h"

namespace {

enum Column : int { FAB, EQPT_ID, TW_LOAD_BIN_HR, TW_LOAD_BIN_START_TIME, COLUMN_COUNT };

constexpr auto kColumns = ColumnList<COLUMN_COUNT>({
    {FAB, "FAB", ColumnRule::kMandatory},
    {EQPT_ID, "EQPT_ID", ColumnRule::kMandatory},
    {TW_LOAD_BIN_HR, "TW_LOAD_BIN_HR", ColumnRule::kMandatory},
    {TW_LOAD_BIN_START_TIME, "TW_LOAD_BIN_START_TIME", ColumnRule::kMandatory},
});

}  // namespace

void EquipmentTimeWindowInfoReader::Read(ModelData& model) {
  TableReader reader(model, TABLE_EQUIPMENT_TIMEWINDOW_INFO, kColumns);
  reader.Read([&model](const TableRow& row) {
    if (row.IsEmpty(FAB) || model.FindFab(row.Text(FAB)) == nullptr) return;
    Equipment* equipment = model.FindEquipment(row.Text(EQPT_ID));
    if (equipment == nullptr || row.IsEmpty(TW_LOAD_BIN_HR)) return;
    const int hours = row.Int(TW_LOAD_BIN_HR);
    if (hours < 1) return;
    // Widened to 64 bits before the multiplication, so a large hour count cannot overflow an int.
    const int64_t length = int64_t{hours} * kSecondsPerHour;
    const int64_t first = row.Date(TW_LOAD_BIN_START_TIME);
    const int64_t end = model.GetEndTime();

    // Bins start at first + k * length for every k with a start <= end.
    const int64_t bins = first > end ? 0 : (end - first) / length + 1;
    // With first = 0, end = 86400 and a length of 43200 the count is 86400 / 43200 + 1 = 3, for
    // the starts 0, 43200 and 86400. The check must stay ahead of the loop, which allocates one
    // entry per bin.
    if (bins > EquipmentTimeWindowInfoReader::kMaxBins) {
      row.Fatal(formatText("%s line %d : bins of %d hours from %s to the end time make %lld bins"
                           " for one tool, more than %d",
                           row.GetPath().c_str(), row.GetLineNumber(), hours,
                           row.Text(TW_LOAD_BIN_START_TIME).c_str(), static_cast<long long>(bins),
                           EquipmentTimeWindowInfoReader::kMaxBins));
    }
    Equipment::LoadBins load_bins;
    for (int64_t k = 0; k < bins; ++k) {
      const int64_t start = first + k * length;
      // Starts ascend, so the end is the right hint for each insertion and no search is needed.
      load_bins.emplace_hint(load_bins.end(), start, start + length);
    }
    equipment->SetTimeWindowLoad(std::move(load_bins), length);
  });
}
