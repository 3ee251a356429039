/*
 * Turns each row of the equipment_efficiency table into an EfficiencyPeriod, which is given to the
 * model's store and list and not to the equipment itself. The dates are fitted to the run before
 * the period is made.
 */
#include "input/EquipmentEfficiencyReader.h"

#include <cstdint>

#include "input/TableReader.h"
#include "model/EfficiencyPeriod.h"
#include "model/Equipment.h"
#include "model/ModelData.h"

namespace {

enum Column : int { EQPT_ID, START_DATE, END_DATE, EFFICIENCY, COLUMN_COUNT };

constexpr auto kColumns = ColumnList<COLUMN_COUNT>({
    {EQPT_ID, "EQPT_ID", ColumnRule::kMandatory},
    {START_DATE, "START_DATE", ColumnRule::kMandatory},
    {END_DATE, "END_DATE", ColumnRule::kMandatory},
    {EFFICIENCY, "EFFICIENCY", ColumnRule::kMandatory},
});

}  // namespace

void EquipmentEfficiencyReader::Read(ModelData& model) {
  TableReader reader(model, TABLE_EQUIPMENT_EFFICIENCY, kColumns);
  reader.Read([&model](const TableRow& row) {
    Equipment* equipment = model.FindEquipment(row.Text(EQPT_ID));
    if (equipment == nullptr) return;
    const int64_t run_start = model.GetStartTime();
    int64_t start = row.IsEmpty(START_DATE) ? 0 : row.Date(START_DATE);
    int64_t end = row.IsEmpty(END_DATE) ? 0 : row.Date(END_DATE);
    // With a run from 1000 to 5000, a row from 500 to 3000 becomes 1000 to 3000.
    if (start < run_start) start = run_start;
    // In the same run an end of 800 becomes 5000, while an end of exactly 1000 stays, because the
    // comparison is strict.
    if (end < run_start) end = model.GetEndTime();
    // The dates come first: a malformed one ends the run even here.
    if (row.IsEmpty(EFFICIENCY)) return;
    const double efficiency = row.Real(EFFICIENCY);

    auto* period = new EfficiencyPeriod(start, end, equipment, efficiency);
    model.AddEfficiencyPeriod(period);
    model.AppendToList(period);
  });
}
