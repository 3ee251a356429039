/*
 * Links tools and work centres in both directions, row by row: the tool is only looked up, while
 * the work centre is created if need be.
 */
#include "input/EquipmentWorkcenterMappingReader.h"

#include "input/TableReader.h"
#include "model/Equipment.h"
#include "model/ModelData.h"
#include "model/Workcenter.h"

namespace {

enum Column : int { WORK_CENTER, EQPT_ID, COLUMN_COUNT };

constexpr auto kColumns = ColumnList<COLUMN_COUNT>({
    {WORK_CENTER, "WORK_CENTER", ColumnRule::kMandatory},
    {EQPT_ID, "EQPT_ID", ColumnRule::kMandatory},
});

}  // namespace

void EquipmentWorkcenterMappingReader::Read(ModelData& model) {
  TableReader reader(model, TABLE_EQUIPMENT_WORKCENTER_MAPPING, kColumns);
  reader.Read([&model](const TableRow& row) {
    Equipment* equipment = model.FindEquipment(row.Text(EQPT_ID));
    // Both tests must stay ahead of FindOrAddWorkcenter, which would otherwise add a centre for a
    // row that links nothing.
    if (equipment == nullptr || row.IsEmpty(WORK_CENTER)) return;
    Workcenter* workcenter = model.FindOrAddWorkcenter(row.Text(WORK_CENTER));
    workcenter->AddEquipment(equipment);
    equipment->AddWorkcenter(workcenter);
  });
}
