/*
 * Switches virtual batching on for single tools. The option starts cleared and is set again only
 * by a row that passes every check, so the option and the tools' settings change together.
 */
#include "input/VirtualBatchingReader.h"

#include <cstdint>

#include "input/TableReader.h"
#include "model/Equipment.h"
#include "model/ModelData.h"
#include "kernel/TimeUnits.h"

namespace {

enum Column : int {
  EQPT_ID,
  VIRTUAL_BATCH_LOT_COUNT,
  VIRTUAL_BATCH_START_TIME_REDUCTION_IN_MINS,
  COLUMN_COUNT,
};

constexpr auto kColumns = ColumnList<COLUMN_COUNT>({
    {EQPT_ID, "EQPT_ID", ColumnRule::kMandatory},
    {VIRTUAL_BATCH_LOT_COUNT, "VIRTUAL_BATCH_LOT_COUNT", ColumnRule::kMandatory},
    {VIRTUAL_BATCH_START_TIME_REDUCTION_IN_MINS, "VIRTUAL_BATCH_START_TIME_REDUCTION_IN_MINS",
     ColumnRule::kMandatory},
});


}  // namespace

void VirtualBatchingReader::Read(ModelData& model) {
  model.SetOption(OPTION_VIRTUAL_BATCHING, false);
  TableReader reader(model, TABLE_VIRTUAL_BATCHING, kColumns);
  reader.Read([&model](const TableRow& row) {
    Equipment* equipment = model.FindEquipment(row.Text(EQPT_ID));
    // Leaving before the conversions means that a number that cannot be represented prints no
    // refusal line for an unknown tool.
    if (equipment == nullptr) return;
    if (row.IsEmpty(VIRTUAL_BATCH_LOT_COUNT)) return;
    if (row.IsEmpty(VIRTUAL_BATCH_START_TIME_REDUCTION_IN_MINS)) return;
    const int lot_count = row.Int(VIRTUAL_BATCH_LOT_COUNT);
    const int64_t reduction =
        row.Seconds(VIRTUAL_BATCH_START_TIME_REDUCTION_IN_MINS, kSecondsPerMinute);
    // The reduction is already in whole seconds here: a count of 3 with 0.5 minutes is stored as 3
    // and 30, while a count of 1 is dropped whatever its reduction.
    if (lot_count <= 1 || reduction <= 0) return;
    equipment->SetVirtualBatching(lot_count, reduction);
    model.SetOption(OPTION_VIRTUAL_BATCHING, true);
  });
}
