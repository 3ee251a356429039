/*
 * Turns each data line into a planned scrap quantity on one lot. The row logic resolves the fab,
 * then the route in that fab, then the step on that route, as each lookup needs the result of the
 * one before, and it returns at the first miss. Only then is the lot looked up and given the plan.
 */
#include "input/TargetLotScrapReader.h"

#include "input/TableReader.h"
#include "model/Fab.h"
#include "model/ModelData.h"
#include "model/Route.h"
#include "model/StepFinder.h"
#include "model/WaferStart.h"
#include "model/WipLot.h"

namespace {

enum Column : int {
  FAB,
  LOT_ID,
  ROUTE,
  STEP,
  SUB_STEP,
  QTY,
  COLUMN_COUNT,
};

constexpr auto kColumns = ColumnList<COLUMN_COUNT>({
    {FAB, "FAB", ColumnRule::kMandatory},
    {LOT_ID, "LOT_ID", ColumnRule::kMandatory},
    {ROUTE, "ROUTE", ColumnRule::kMandatory},
    {STEP, "STEP", ColumnRule::kMandatory},
    {SUB_STEP, "SUB_STEP", ColumnRule::kOptionalNotice},
    {QTY, "QTY", ColumnRule::kMandatory},
});

}  // namespace

void TargetLotScrapReader::Read(ModelData& model) {
  TableReader reader(model, TABLE_TARGET_LOT_SCRAP, kColumns);
  reader.Read([&model](const TableRow& row) {
    if (row.IsEmpty(FAB)) return;
    Fab* fab = model.FindFab(row.Text(FAB));
    if (fab == nullptr || row.IsEmpty(ROUTE) || row.IsEmpty(STEP)) return;
    Route* route = model.FindRouteInFab(fab, row.Text(ROUTE));
    if (route == nullptr) return;
    Step* step = FindEndStep(route, row.Text(STEP), row.TextOr(SUB_STEP, kNoSubStep));
    if (step == nullptr) return;
    // Converted before either kind of lot is touched, so a refused number leaves no plan behind.
    const int quantity = row.Int(QTY);
    const std::string& lot = row.Text(LOT_ID);
    // A name known both as a WIP lot and as a wafer start plans on the WIP lot only.
    if (WipLot* wip = model.FindWipLot(lot)) {
      wip->AddTargetScrap(step, quantity);
    } else if (WaferStart* start = model.FindWaferStart(lot)) {
      start->AddTargetScrap(step, quantity);
    }
  });
}
