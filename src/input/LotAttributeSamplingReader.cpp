/*
 * Attaches sampling rules to attribute values that already exist. Each row goes through a chain of
 * lookups, from the value by way of fab and route to the step, and a miss at any point ends it.
 * The lot attribute table has to be filled beforehand, as values are looked up here and never
 * created.
 */
#include "input/LotAttributeSamplingReader.h"

#include "input/TableReader.h"
#include "model/Fab.h"
#include "model/LotAttribute.h"
#include "model/LotAttributeTable.h"
#include "model/ModelData.h"
#include "model/Route.h"
#include "model/Step.h"
#include "model/StepFinder.h"

namespace {

enum Column : int {
  FAB,
  ROUTE,
  STEP,
  SUB_STEP,
  ATTR_ID,
  ATTR_VALUE,
  SAMPLING_RATE,
  SAMPLING_RATE_DIST,
  SAMPLING_SIZE,
  COLUMN_COUNT,
};

constexpr auto kColumns = ColumnList<COLUMN_COUNT>({
    {FAB, "FAB", ColumnRule::kMandatory},
    {ROUTE, "ROUTE", ColumnRule::kMandatory},
    {STEP, "STEP", ColumnRule::kMandatory},
    {SUB_STEP, "SUB_STEP", ColumnRule::kMandatory},
    {ATTR_ID, "ATTR_ID", ColumnRule::kMandatory},
    {ATTR_VALUE, "ATTR_VALUE", ColumnRule::kMandatory},
    {SAMPLING_RATE, "SAMPLING_RATE", ColumnRule::kMandatory},
    {SAMPLING_RATE_DIST, "SAMPLING_RATE_DIST", ColumnRule::kMandatory},
    {SAMPLING_SIZE, "SAMPLING_SIZE", ColumnRule::kMandatory},
});

// The size of a sample when the row gives none, or when the rate is not
// below 1 (every wafer is then sampled).
constexpr int kWholeLot = 50;

}  // namespace

void LotAttributeSamplingReader::Read(ModelData& model) {
  TableReader reader(model, TABLE_LOT_ATTRIBUTE_SAMPLING, kColumns);
  reader.Read([&model](const TableRow& row) {
    if (row.IsEmpty(ATTR_ID) || row.IsEmpty(ATTR_VALUE)) return;
    LotAttribute* value = model.GetLotAttributes().FindValue(row.Int(ATTR_ID), row.Text(ATTR_VALUE));
    if (value == nullptr) return;
    Fab* fab = model.FindFab(row.TextOr(FAB, "DEFAULT_NO_VALUE"));
    if (fab == nullptr) return;
    Route* route = model.FindRouteInFab(fab, row.Text(ROUTE));
    if (route == nullptr) return;
    Step* step = FindStep(route, row.Text(STEP), row.TextOr(SUB_STEP, kNoSubStep));
    if (step == nullptr) return;

    const double rate = row.IsEmpty(SAMPLING_RATE) ? 1.0 : row.Real(SAMPLING_RATE);
    int size = kWholeLot;
    // A rate of 0.4 with size 5 samples 5, while a rate of 1 with size 5 keeps 50. The lower bound
    // is tested only in this branch, so a size of 0 does not drop a row whose rate is 1.
    if (!row.IsEmpty(SAMPLING_SIZE) && rate < 1.0) {
      size = row.Int(SAMPLING_SIZE);
      if (size < 1) return;
    }
    // Made after the last check, so a dropped row creates no variable. The step and its sub-steps
    // are all handed this same pointer.
    RandomVariable* variable = model.MakeDistribution(row.Text(SAMPLING_RATE_DIST), rate, rate);
    value->AddSampling(step, variable, size);
    for (Step* member : step->ViewSubSteps()) value->AddSampling(member, variable, size);
  });
}
