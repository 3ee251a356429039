/*
 * Links equipment and chambers to equipment groups, row by row. Read looks up the group, equipment
 * and chamber, fits the dates to the run and passes each resulting link to AddMembership, which
 * enters it in the store. The lookups create nothing, so all three must be in the model before
 * this runs.
 */
#include "input/EquipmentGroupMappingReader.h"

#include <cstdint>
#include <vector>

#include "input/TableReader.h"
#include "model/Chamber.h"
#include "model/Equipment.h"
#include "model/EquipmentGroup.h"
#include "model/GroupMembership.h"
#include "model/ModelData.h"

namespace {

enum Column : int { FAB, EQPT_GROUP_NAME, EQPT_ID, CHAMBER, START_DATE, END_DATE, COLUMN_COUNT };

constexpr auto kColumns = ColumnList<COLUMN_COUNT>({
    {FAB, "FAB", ColumnRule::kMandatory},
    {EQPT_GROUP_NAME, "EQPT_GROUP_NAME", ColumnRule::kMandatory},
    {EQPT_ID, "EQPT_ID", ColumnRule::kMandatory},
    {CHAMBER, "CHAMBER", ColumnRule::kMandatory},
    {START_DATE, "START_DATE", ColumnRule::kMandatory},
    {END_DATE, "END_DATE", ColumnRule::kMandatory},
});

// Each call also records the pair of group and equipment, so an equipment with three chambers has
// the same pair recorded three times.
void AddMembership(ModelData& model, int64_t start, int64_t end, EquipmentGroup* group,
                   Equipment* equipment, Chamber* chamber) {
  auto* membership = new GroupMembership(start, end, group, equipment, chamber);
  model.AddGroupMembership(membership);
  model.AppendToList(membership);
  model.AddEquipmentToGroup(group, equipment);
}

}  // namespace

void EquipmentGroupMappingReader::Read(ModelData& model) {
  TableReader reader(model, TABLE_EQUIPMENT_EQUIPMENTGROUP_MAPPING, kColumns);
  reader.Read([&model](const TableRow& row) {
    EquipmentGroup* group =
        model.FindEquipmentGroup(row.TextOr(FAB, "FAB"), row.Text(EQPT_GROUP_NAME));
    if (group == nullptr) return;
    Equipment* equipment = model.FindEquipment(row.Text(EQPT_ID));
    if (equipment == nullptr) return;
    Chamber* chamber = equipment->FindChamber(row.Text(CHAMBER));
    // A chamber that is named but unknown drops the row here; passed on as null, it would widen
    // the row to every chamber.
    if (!row.IsEmpty(CHAMBER) && chamber == nullptr) return;

    const int64_t run_start = model.GetStartTime();
    const int64_t run_end = model.GetEndTime();
    int64_t start = row.IsEmpty(START_DATE) ? run_start : row.Date(START_DATE);
    int64_t end = row.IsEmpty(END_DATE) ? run_end : row.Date(END_DATE);
    if (start < run_start) start = run_start;
    // With a run from 100 to 500, an end of 50 becomes 500, while an end of 600 stays 600.
    if (end < run_start) end = run_end;

    const std::vector<Chamber*>& chambers = equipment->ViewChambers();
    if (chamber == nullptr && !chambers.empty()) {
      for (Chamber* each : chambers) AddMembership(model, start, end, group, equipment, each);
    } else {
      AddMembership(model, start, end, group, equipment, chamber);
    }
  });
}
