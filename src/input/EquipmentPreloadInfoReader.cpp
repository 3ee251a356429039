#include "input/EquipmentPreloadInfoReader.h"

#include <algorithm>
#include <cstdint>

#include "input/TableReader.h"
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

}  // namespace

void EquipmentPreloadInfoReader::Read(ModelData& model) {
  TableReader reader(model, TABLE_EQUIPMENT_PRELOAD_INFO, kColumns);
  reader.Read([&model](const TableRow& row) {
    if (row.IsEmpty(FAB) || model.FindFab(row.Text(FAB)) == nullptr) return;
    Equipment* equipment = model.FindEquipment(row.Text(EQPT_ID));
    if (equipment == nullptr || equipment->GetPreloadType() == 0) return;
    if (row.IsEmpty(MIN_LOT_SIZE) || row.IsEmpty(MAX_LOT_SIZE)) return;
    // The table is indexed by lot size: sizes no batch can have are cut so
    // that every size up to kMaxLotSize gets what the row gives it and the
    // table stays bounded. A MIN beyond the bound pads the whole table and
    // fills nothing; a MIN far below 0 fills sizes from 0 as any negative
    // MIN does.
    const int min_size = std::clamp(row.Int(MIN_LOT_SIZE), -kMaxLotSize, kMaxLotSize + 1);
    const int max_size = std::min(row.Int(MAX_LOT_SIZE), kMaxLotSize);
    const int64_t preload_time = row.Seconds(PRELOAD_MIN, kSecondsPerMinute);
    equipment->AddPreload(min_size, max_size, preload_time);
  });
}
