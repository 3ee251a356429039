/*
 * Files the recipes of the recipe_group table under their groups, creating groups and recipes on
 * first mention and recording the link from both sides.
 */
#include "input/RecipeGroupReader.h"

#include "input/TableReader.h"
#include "model/ModelData.h"
#include "model/Recipe.h"
#include "model/RecipeGroup.h"

namespace {

enum Column : int { RECIPE_GROUP, RECIPE, COLUMN_COUNT };

constexpr auto kColumns = ColumnList<COLUMN_COUNT>({
    {RECIPE_GROUP, "RECIPE_GROUP", ColumnRule::kMandatory},
    {RECIPE, "RECIPE", ColumnRule::kMandatory},
});

RecipeGroup* FindOrAddRecipeGroup(ModelData& model, const std::string& name) {
  if (RecipeGroup* group = model.FindRecipeGroup(name)) return group;
  auto* group = new RecipeGroup(name);
  model.AddRecipeGroup(group);
  model.AppendToList(group);
  return group;
}

}  // namespace

void RecipeGroupReader::Read(ModelData& model) {
  TableReader reader(model, TABLE_RECIPE_GROUP, kColumns);
  reader.Read([&model](const TableRow& row) {
    // Both cells are tested before any lookup, as the calls below create what they do not find.
    if (row.IsEmpty(RECIPE_GROUP) || row.IsEmpty(RECIPE)) return;
    RecipeGroup* group = FindOrAddRecipeGroup(model, row.Text(RECIPE_GROUP));
    Recipe* recipe = model.FindOrAddRecipe(row.Text(RECIPE));
    group->AddRecipe(recipe);
    // A recipe listed under G1 and then G2 is added to both groups, but this call runs last with
    // G2.
    model.SetRecipeGroupOf(recipe, group);
  });
}
