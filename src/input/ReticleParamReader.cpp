#include "input/ReticleParamReader.h"

#include <string>

#include "input/TableReader.h"
#include "model/ModelData.h"
#include "model/Product.h"
#include "model/Recipe.h"
#include "model/Reticle.h"
#include "model/Step.h"

namespace {

enum Column : int {
  FAB,
  RETICLE,
  PRODUCT,
  RECIPE,
  STEP,
  COLUMN_COUNT,
};

constexpr auto kColumns = ColumnList<COLUMN_COUNT>({
    {FAB, "FAB", ColumnRule::kOptional},
    {RETICLE, "RETICLE", ColumnRule::kMandatory},
    {PRODUCT, "PRODUCT", ColumnRule::kMandatory},
    {RECIPE, "RECIPE", ColumnRule::kMandatory},
    {STEP, "STEP", ColumnRule::kOptional},
});

constexpr const char* kAny = "*";

// The step's name as the table gives it: that of the outermost group step
// above it, or its own when it is no member.
const std::string& OutermostName(const Step* step) {
  const Step* top = step->GetTopGroupStep();
  return (top != nullptr ? top : step)->GetName();
}

void AddNeed(ModelData& model, Recipe* recipe, Step* step, Product* product, Reticle* reticle) {
  model.AddGroupOfReticle(reticle, step->GetEquipmentGroup());
  (*model.ReticleTableAt(recipe, step))[product->GetId()].insert(reticle);
}

void ReadRow(ModelData& model, const TableRow& row) {
  Reticle* reticle = model.FindReticle(row.Text(RETICLE));
  if (reticle == nullptr) return;
  if (row.Text(PRODUCT) == kAny) return;
  Product* product = model.FindProduct(row.Text(PRODUCT));
  if (product == nullptr) return;
  if (row.Text(RECIPE) == kAny) return;
  Recipe* recipe = model.FindRecipe(row.Text(RECIPE));
  if (recipe == nullptr) return;

  ReticleNeeds* every_step = model.ReticleTableAt(recipe, model.GetDefaultStep());
  // An empty cell means every step. Without a cell (no STEP column, or a
  // row that ends before it, a trailing comma included) the name is the
  // empty text, which no step carries.
  const bool all_steps = row.Has(STEP) && (row.IsEmpty(STEP) || row.Text(STEP) == kAny);
  if (all_steps) (*every_step)[product->GetId()].insert(reticle);
  for (Step* step : model.GetRecipeEntries(recipe)) {
    if (all_steps || OutermostName(step) == row.Text(STEP)) {
      AddNeed(model, recipe, step, product, reticle);
    }
  }
}

}  // namespace

void ReticleParamReader::Read(ModelData& model) {
  TableReader reader(model, TABLE_RETICLE_PARAM, kColumns);
  reader.Read([&model](const TableRow& row) { ReadRow(model, row); });
}
