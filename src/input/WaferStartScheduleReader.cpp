/*
 * Plans lot releases from table rows by handing the table reader one callback that handles a
 * single row. The callback first resolves fab, product and route, and returns before changing
 * anything when one is missing. It then converts the times and numbers, and only after that
 * creates the entry, files it with the store and links it to its product. One step index serves
 * both step lookups of all rows in the pass.
 */
#include "input/WaferStartScheduleReader.h"

#include <cstdint>
#include <string>

#include "input/TableReader.h"
#include "model/Fab.h"
#include "model/ModelData.h"
#include "model/Product.h"
#include "model/ProductChain.h"
#include "model/Route.h"
#include "model/StepFinder.h"
#include "model/StepNameIndex.h"
#include "model/WaferStart.h"

namespace {

// The values index both the column list below and the cells of a row, so COLUMN_COUNT has to stay
// last to give the list its size.
enum Column : int {
  FAB,
  LOT_ID,
  LOT_TYPE,
  PRODUCT,
  START_TIME,
  LOT_SIZE,
  DUE_DATE,
  PRIORITY,
  STEP,
  SUB_STEP,
  PRODUCT_CHAIN,
  END_STEP,
  END_SUB_STEP,
  COLUMN_COUNT,
};

constexpr auto kColumns = ColumnList<COLUMN_COUNT>({
    {FAB, "FAB", ColumnRule::kMandatory},
    {LOT_ID, "LOT_ID", ColumnRule::kMandatory},
    {LOT_TYPE, "LOT_TYPE", ColumnRule::kMandatory},
    {PRODUCT, "PRODUCT", ColumnRule::kMandatory},
    {START_TIME, "START_TIME", ColumnRule::kMandatory},
    {LOT_SIZE, "LOT_SIZE", ColumnRule::kMandatory},
    {DUE_DATE, "DUE_DATE", ColumnRule::kMandatory},
    {PRIORITY, "PRIORITY", ColumnRule::kMandatory},
    {STEP, "STEP", ColumnRule::kOptional},
    {SUB_STEP, "SUB_STEP", ColumnRule::kOptional},
    {PRODUCT_CHAIN, "PRODUCT_CHAIN", ColumnRule::kOptional},
    {END_STEP, "END_STEP", ColumnRule::kOptional},
    {END_SUB_STEP, "END_SUB_STEP", ColumnRule::kOptional},
});

constexpr int kDefaultPriority = 9999;

}  // namespace

void WaferStartScheduleReader::Read(ModelData& model) {
  TableReader reader(model, TABLE_WAFER_START_SCHEDULE, kColumns);
  // Rows that name a start or end step look it up on a few routes: each
  // route is walked once. The pass changes no route link.
  StepNameIndex steps_by_name;
  reader.Read([&model, &steps_by_name](const TableRow& row) {
    Fab* fab = model.FindFab(row.TextOr(FAB, "DEFAULT_NO_VALUE"));
    if (fab == nullptr) return;
    Product* product = model.FindProduct(row.Text(PRODUCT));
    if (product == nullptr) return;
    // The route depends on the fab as well as the product, so both must be resolved first; the
    // step lookups below need it non-null.
    Route* route = product->GetRoute(fab);
    if (route == nullptr) return;

    // Times and numbers are converted before the entry is created, so a cell that is refused
    // leaves nothing of its row in the store.
    const int64_t start_time = row.Date(START_TIME);
    int64_t due_date = 0;
    if (!row.IsEmpty(DUE_DATE)) {
      due_date = row.Date(DUE_DATE);
    } else if (__builtin_add_overflow(start_time, product->GetTargetCycleTime(), &due_date)) {
      row.Refuse(row.ColumnName(DUE_DATE), row.Text(START_TIME));
    }
    const int lot_size = row.Int(LOT_SIZE);
    const int priority = row.IsEmpty(PRIORITY) ? kDefaultPriority : row.Int(PRIORITY);

    auto* start = new WaferStart(fab, row.Text(LOT_ID), row.Text(LOT_TYPE), start_time, due_date,
                                 lot_size, priority);
    model.AddWaferStart(start);
    model.RegisterLotName(row.Text(LOT_ID), LOT_NAME);
    model.RegisterLotName(row.Text(LOT_TYPE), LOT_TYPE_NAME);
    if (!row.IsEmpty(STEP)) {
      start->SetStartStep(
          steps_by_name.FindStep(route, row.Text(STEP), row.TextOr(SUB_STEP, kNoSubStep)));
    }
    // END_SUB_STEP is read only when END_STEP is filled; on its own it has no effect.
    if (!row.IsEmpty(END_STEP)) {
      start->SetEndStep(steps_by_name.FindStep(route, row.Text(END_STEP),
                                               row.TextOr(END_SUB_STEP, kNoSubStep)));
    }
    product->AddWaferStart(start);
    start->SetProduct(product);
    start->SetProductChain(model.FindProductChain(row.Text(PRODUCT_CHAIN)));
  });
}
