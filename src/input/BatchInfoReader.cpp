/*
 * Copies each batch_info row into the equipment it names, as the sizes and waits for one batch
 * setup. The numeric cells are converted first, then equipment and batch setup are looked up by
 * name, and only when both exist are the values stored.
 */
#include "input/BatchInfoReader.h"

#include <cstdint>

#include "input/TableReader.h"
#include "model/BatchSetup.h"
#include "model/Equipment.h"
#include "model/ModelData.h"
#include "kernel/TimeUnits.h"

namespace {

// COLUMN_COUNT must stay last, since it gives the column list its size.
enum Column : int {
  FAB,
  EQPT_ID,
  BATCH_SETUP,
  MAX_WAIT_MAX_BATCH_IN_MINS,
  MAX_WAIT_MIN_BATCH_IN_MINS,
  MIN_BATCH_SIZE,
  MAX_BATCH_SIZE,
  COLUMN_COUNT,
};

constexpr auto kColumns = ColumnList<COLUMN_COUNT>({
    {FAB, "FAB", ColumnRule::kMandatory},
    {EQPT_ID, "EQPT_ID", ColumnRule::kMandatory},
    {BATCH_SETUP, "BATCH_SETUP", ColumnRule::kMandatory},
    {MAX_WAIT_MAX_BATCH_IN_MINS, "MAX_WAIT_MAX_BATCH_IN_MINS", ColumnRule::kMandatory},
    {MAX_WAIT_MIN_BATCH_IN_MINS, "MAX_WAIT_MIN_BATCH_IN_MINS", ColumnRule::kMandatory},
    {MIN_BATCH_SIZE, "MIN_BATCH_SIZE", ColumnRule::kMandatory},
    {MAX_BATCH_SIZE, "MAX_BATCH_SIZE", ColumnRule::kMandatory},
});


}  // namespace

void BatchInfoReader::Read(ModelData& model) {
  TableReader reader(model, TABLE_BATCH_INFO, kColumns);
  reader.Read([&model](const TableRow& row) {
    // Conversion comes before the lookups, so the number cells of a row that is skipped below are
    // converted too. A wait of 2.5 minutes becomes 150 seconds.
    const int64_t max_wait_max_batch = row.Seconds(MAX_WAIT_MAX_BATCH_IN_MINS, kSecondsPerMinute);
    const int64_t max_wait_min_batch = row.Seconds(MAX_WAIT_MIN_BATCH_IN_MINS, kSecondsPerMinute);
    const int min_size = row.Int(MIN_BATCH_SIZE);
    const int max_size = row.Int(MAX_BATCH_SIZE);
    // The lookup uses EQPT_ID alone; the fab cell plays no part in it.
    Equipment* equipment = model.FindEquipment(row.Text(EQPT_ID));
    if (equipment == nullptr) return;
    BatchSetup* batch_setup = model.FindBatchSetup(row.Text(BATCH_SETUP));
    if (batch_setup == nullptr) return;
    // The timeout never lowers the equipment's smallest one.
    equipment->SetBatchParams(batch_setup, min_size, max_size, max_wait_max_batch,
                              max_wait_min_batch, Equipment::kUnlimited);
  });
}
