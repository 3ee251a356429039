/*
 * Sets the trigger and the quantity of a toggle for an equipment group and an ordered pair of
 * recipe groups. The row logic converts both numbers, then resolves the three names, and stores
 * the pair only when all of them exist.
 */
#include "input/ToggleConditionReader.h"

#include "input/TableReader.h"
#include "model/EquipmentGroup.h"
#include "model/ModelData.h"

namespace {

enum Column : int {
  FAB,
  EQPT_GROUP_NAME,
  TOGGLE_GROUP_FROM,
  TOGGLE_GROUP_TO,
  TRIGGER_WIP,
  TOGGLE_QTY,
  COLUMN_COUNT,
};

constexpr auto kColumns = ColumnList<COLUMN_COUNT>({
    {FAB, "FAB", ColumnRule::kMandatory},
    {EQPT_GROUP_NAME, "EQPT_GROUP_NAME", ColumnRule::kMandatory},
    {TOGGLE_GROUP_FROM, "TOGGLE_GROUP_FROM", ColumnRule::kMandatory},
    {TOGGLE_GROUP_TO, "TOGGLE_GROUP_TO", ColumnRule::kMandatory},
    {TRIGGER_WIP, "TRIGGER_WIP", ColumnRule::kMandatory},
    {TOGGLE_QTY, "TOGGLE_QTY", ColumnRule::kMandatory},
});

}  // namespace

void ToggleConditionReader::Read(ModelData& model) {
  TableReader reader(model, TABLE_TOGGLE_CONDITION, kColumns);
  reader.Read([&model](const TableRow& row) {
    // Int would read an empty cell as 0, so emptiness is tested first. Both numbers are converted
    // ahead of the lookups, so one that cannot be represented prints the refusal line even when
    // the row names an unknown group.
    const int trigger_wip =
        row.IsEmpty(TRIGGER_WIP) ? EquipmentGroup::kNoToggleTrigger : row.Int(TRIGGER_WIP);
    const int toggle_qty = row.IsEmpty(TOGGLE_QTY) ? 0 : row.Int(TOGGLE_QTY);
    EquipmentGroup* group =
        model.FindEquipmentGroup(row.TextOr(FAB, "FAB"), row.Text(EQPT_GROUP_NAME));
    if (group == nullptr) return;
    RecipeGroup* from = model.FindRecipeGroup(row.Text(TOGGLE_GROUP_FROM));
    if (from == nullptr) return;
    RecipeGroup* to = model.FindRecipeGroup(row.Text(TOGGLE_GROUP_TO));
    if (to == nullptr) return;
    group->SetToggleCondition(from, to, trigger_wip, toggle_qty);
  });
}
