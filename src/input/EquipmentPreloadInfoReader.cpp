#include "input/EquipmentPreloadInfoReader.h"

#include <cstdint>

#include "input/TableReader.h"
#include "kernel/Console.h"
#include "kernel/TimeUnits.h"
#include "model/Equipment.h"
#include "model/ModelData.h"

namespace {

enum Column : int { FAB, EQPT_ID, MIN_LOT_SIZE, MAX_LOT_SIZE, PRELOAD_MIN, COLUMN_COUNT };

constexpr auto kColumns = ColumnList<COLUMN_COUNT>({
    {FAB, "FAB", ColumnRule::kMandatory},
    {EQPT_ID, "EQPT_ID", ColumnRule::kMandatory},
    {MIN_LOT_SIZE, "MIN_LOT_SIZE", ColumnRule::kMandatory},
    {MAX_LOT_SIZE, "MAX_LOT_SIZE", ColumnRule::kMandatory},
    {PRELOAD_MIN, "PRELOAD_MIN", ColumnRule::kMandatory},
});

[[noreturn]] void SizeOutOfRange(const TableRow& row, int column) {
  row.Fatal(formatText("%s line %d column %s : value %s is not a lot size from 0 to %d",
                       row.GetPath().c_str(), row.GetLineNumber(), row.ColumnName(column),
                       row.Text(column).c_str(), EquipmentPreloadInfoReader::kMaxLotSize));
}

}  // namespace

void EquipmentPreloadInfoReader::Read(ModelData& model) {
  TableReader reader(model, TABLE_EQUIPMENT_PRELOAD_INFO, kColumns);
  reader.Read([&model](const TableRow& row) {
    if (row.IsEmpty(FAB) || model.FindFab(row.Text(FAB)) == nullptr) return;
    Equipment* equipment = model.FindEquipment(row.Text(EQPT_ID));
    if (equipment == nullptr || equipment->GetPreloadType() == 0) return;
    if (row.IsEmpty(MIN_LOT_SIZE) || row.IsEmpty(MAX_LOT_SIZE)) return;
    const int min_size = row.Int(MIN_LOT_SIZE);
    const int max_size = row.Int(MAX_LOT_SIZE);
    const int64_t preload_time = row.Seconds(PRELOAD_MIN, kSecondsPerMinute);
    // MIN alone decides how far the table is padded, so it is bounded too.
    if (min_size < 0 || min_size > kMaxLotSize) SizeOutOfRange(row, MIN_LOT_SIZE);
    if (max_size > kMaxLotSize) SizeOutOfRange(row, MAX_LOT_SIZE);
    equipment->AddPreload(min_size, max_size, preload_time);
  });
}
