/*
 * Passes the rows of the equipment_dedication table on to the model's DedicationManager. Equipment
 * and recipes must be loaded first, because they are only looked up.
 */
#include "input/EquipmentDedicationReader.h"

#include <string>

#include "input/TableReader.h"
#include "model/DedicationManager.h"
#include "model/ModelData.h"

namespace {

enum Column : int { EQPT_ID, RECIPE, REMARK, COLUMN_COUNT };

constexpr auto kColumns = ColumnList<COLUMN_COUNT>({
    {EQPT_ID, "EQPT_ID", ColumnRule::kMandatory},
    {RECIPE, "RECIPE", ColumnRule::kMandatory},
    {REMARK, "REMARK", ColumnRule::kMandatory},
});

}  // namespace

void EquipmentDedicationReader::Read(ModelData& model) {
  DedicationManager& dedication = *model.GetDedicationManager();
  TableReader reader(model, TABLE_EQUIPMENT_DEDICATION, kColumns);
  reader.Read([&](const TableRow& row) {
    Equipment* equipment = model.FindEquipment(row.Text(EQPT_ID));
    if (equipment == nullptr) return;
    // Done before RECIPE is looked at, so a row with "*" or an unknown recipe still marks the
    // equipment.
    dedication.AddDedicatedEquipment(equipment);
    const std::string& recipe_name = row.Text(RECIPE);
    // Both texts leave before the lookup, so "*" is never searched for as a recipe name.
    if (recipe_name.empty() || recipe_name == "*") return;
    if (Recipe* recipe = model.FindRecipe(recipe_name)) dedication.AddEquipmentRecipe(equipment, recipe);
  });
}
