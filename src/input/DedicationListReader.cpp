/*
 * Resolves each row to a period, a subject, a product, a route and a stage, then adds one entry
 * per selected recipe to the model's DedicationManager. Both public methods run the same ReadList,
 * and its flag picks the list and how an unknown stage is treated. The checks run in order and the
 * first failure leaves the row, so nothing is added for a row that is only partly resolved.
 */
#include "input/DedicationListReader.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "input/TableReader.h"
#include "model/DedicationManager.h"
#include "model/Fab.h"
#include "model/ModelData.h"
#include "model/Recipe.h"

namespace {

enum Column : int {
  FAB,
  EQPT_ID,
  EQPT_GROUP_NAME,
  RECIPE,
  PRODUCT,
  STAGE,
  START_TIME,
  END_TIME,
  ROUTE,
  COLUMN_COUNT,
};

constexpr auto kColumns = ColumnList<COLUMN_COUNT>({
    {FAB, "FAB", ColumnRule::kMandatory},
    {EQPT_ID, "EQPT_ID", ColumnRule::kMandatory},
    {EQPT_GROUP_NAME, "EQPT_GROUP_NAME", ColumnRule::kOptional},
    {RECIPE, "RECIPE", ColumnRule::kMandatory},
    {PRODUCT, "PRODUCT", ColumnRule::kMandatory},
    {STAGE, "STAGE", ColumnRule::kOptional},
    {START_TIME, "START_TIME", ColumnRule::kMandatory},
    {END_TIME, "END_TIME", ColumnRule::kMandatory},
    {ROUTE, "ROUTE", ColumnRule::kOptional},
});

const char* const kNoValue = "DEFAULT_NO_VALUE";

// The recipes a RECIPE cell selects out of the subject's set.
std::vector<Recipe*> SelectRecipes(const ModelData& model, const std::string& selector,
                                   const DedicationManager::RecipeSet& subject) {
  if (selector == "*") return {subject.begin(), subject.end()};
  const size_t star = selector.find('*');
  // A star in first place is no wildcard here: "*AB" is looked up whole, star included. This
  // lookup goes to the model, not to the subject's set, so the set may even be empty.
  if (star == std::string::npos || star == 0) {
    Recipe* recipe = model.FindRecipe(selector);
    if (recipe == nullptr) return {};
    return {recipe};
  }
  // Only the text before the first star counts, and it may stand anywhere in the name: "AB*CD"
  // also selects "XAB1", and "CD" has no effect.
  const std::string pattern = selector.substr(0, star);
  std::vector<Recipe*> selected;
  for (Recipe* recipe : subject) {
    if (recipe->GetName().find(pattern) != std::string::npos) selected.push_back(recipe);
  }
  // Names are unique, so the name order is total.
  std::sort(selected.begin(), selected.end(),
            [](const Recipe* a, const Recipe* b) { return a->GetName() < b->GetName(); });
  return selected;
}

void ReadList(ModelData& model, TableId table, bool whitelist) {
  DedicationManager& dedication = *model.GetDedicationManager();
  TableReader reader(model, table, kColumns);
  reader.Read([&](const TableRow& row) {
    const std::string fab_name = !row.Has(FAB) ? "FAB" : row.TextOr(FAB, kNoValue);
    Fab* fab = model.FindFab(fab_name);
    if (fab == nullptr) return;

    const int64_t start = row.IsEmpty(START_TIME) ? model.GetStartTime() : row.Date(START_TIME);
    const int64_t end = row.IsEmpty(END_TIME) ? model.GetEndTime() : row.Date(END_TIME);
    // Empty cells are already filled in, so a row with no END_TIME that starts after the run's end
    // goes too. Equal times are kept.
    if (end < start) return;

    Equipment* equipment = model.FindEquipment(row.Text(EQPT_ID));
    EquipmentGroup* group = nullptr;
    // The group is tried only when the equipment is unknown, so past this block exactly one of the
    // two pointers is set; the choice of the recipe set below relies on it.
    if (equipment == nullptr) {
      group = model.FindEquipmentGroup(fab_name, row.Text(EQPT_GROUP_NAME));
      if (group == nullptr) return;
    }

    // The "*" of an empty cell is looked up as a product name, while route and stage turn it into
    // the model's default object.
    Product* product = model.FindProduct(row.TextOr(PRODUCT, "*"));
    if (product == nullptr) return;

    const std::string route_name = row.TextOr(ROUTE, "*");
    Route* route = route_name == "*" ? model.GetDefaultRoute() : model.FindRouteInFab(fab, route_name);
    if (route == nullptr) return;

    const std::string stage_name = row.TextOr(STAGE, "*");
    Stage* stage = stage_name == "*" ? model.GetDefaultStage() : model.FindStage(stage_name);
    if (stage == nullptr) {
      if (!whitelist) return;
      stage = model.GetDefaultStage();
    }

    const DedicationManager::RecipeSet subject = equipment != nullptr
                                                     ? dedication.GetEquipmentRecipes(equipment)
                                                     : dedication.GetGroupRecipes(group);
    // SelectRecipes returns its own vector, so adding entries cannot disturb the iteration.
    for (Recipe* recipe : SelectRecipes(model, row.TextOr(RECIPE, "*"), subject)) {
      if (whitelist) {
        dedication.AddWhitelistEntry(equipment, group, recipe, product, route, stage, start, end);
      } else {
        dedication.AddBlacklistEntry(equipment, group, recipe, product, route, stage, start, end);
      }
    }
  });
}

}  // namespace

void DedicationListReader::ReadWhitelist(ModelData& model) {
  ReadList(model, TABLE_EQUIPMENT_DEDICATION_WHITELIST, true);
}

void DedicationListReader::ReadBlacklist(ModelData& model) {
  ReadList(model, TABLE_EQUIPMENT_DEDICATION_BLACKLIST, false);
}
