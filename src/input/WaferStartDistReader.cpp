/*
 * Turns each row into a rate-based wafer start: an entry that releases lots of a product over a
 * span of time, spaced by a random variable. The row logic finds fab, product and route, converts
 * the cells, checks that the spacing lets time advance, and only then creates the random variables
 * and the WaferStart and attaches the optional parts. A cell that cannot be represented therefore
 * drops the row with the store unchanged, while a spacing that gives no time ends the run.
 */
#include "input/WaferStartDistReader.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>

#include "input/TableReader.h"
#include "model/Distribution.h"
#include "model/EquipmentGroup.h"
#include "model/Fab.h"
#include "model/ModelData.h"
#include "model/Product.h"
#include "model/ProductChain.h"
#include "model/RandomVariable.h"
#include "model/ReaderUtil.h"
#include "model/Route.h"
#include "model/StepFinder.h"
#include "model/WaferStart.h"
#include "kernel/Console.h"

namespace {

enum Column : int {
  FAB,
  LOT_ID,
  LOT_TYPE,
  PRODUCT,
  START_TIME,
  END_TIME,
  START_RATE_IN_MINS,
  START_RATE_DIST,
  LOT_SIZE,
  PRIORITY,
  REPEAT_NO,
  STEP,
  SUB_STEP,
  PRODUCT_CHAIN,
  WORKLOAD_EG,
  WORKLOAD_MIN,
  DUE_PT_FACTOR_MIN,
  DUE_PT_FACTOR_MAX,
  DUE_PT_FACTOR_DIST,
  START_RATE_IN_MINS_MAX,
  CONWIP,
  COLUMN_COUNT,
};

// Files without the columns from STEP on are still read: the missing cells are empty, and the row
// logic treats them just like cells left blank.
constexpr auto kColumns = ColumnList<COLUMN_COUNT>({
    {FAB, "FAB", ColumnRule::kMandatory},
    {LOT_ID, "LOT_ID", ColumnRule::kMandatory},
    {LOT_TYPE, "LOT_TYPE", ColumnRule::kMandatory},
    {PRODUCT, "PRODUCT", ColumnRule::kMandatory},
    {START_TIME, "START_TIME", ColumnRule::kMandatory},
    {END_TIME, "END_TIME", ColumnRule::kMandatory},
    {START_RATE_IN_MINS, "START_RATE_IN_MINS", ColumnRule::kMandatory},
    {START_RATE_DIST, "START_RATE_DIST", ColumnRule::kMandatory},
    {LOT_SIZE, "LOT_SIZE", ColumnRule::kMandatory},
    {PRIORITY, "PRIORITY", ColumnRule::kMandatory},
    {REPEAT_NO, "REPEAT_NO", ColumnRule::kMandatory},
    {STEP, "STEP", ColumnRule::kOptional},
    {SUB_STEP, "SUB_STEP", ColumnRule::kOptional},
    {PRODUCT_CHAIN, "PRODUCT_CHAIN", ColumnRule::kOptional},
    {WORKLOAD_EG, "WORKLOAD_EG", ColumnRule::kOptional},
    {WORKLOAD_MIN, "WORKLOAD_MIN", ColumnRule::kOptional},
    {DUE_PT_FACTOR_MIN, "DUE_PT_FACTOR_MIN", ColumnRule::kOptional},
    {DUE_PT_FACTOR_MAX, "DUE_PT_FACTOR_MAX", ColumnRule::kOptional},
    {DUE_PT_FACTOR_DIST, "DUE_PT_FACTOR_DIST", ColumnRule::kOptional},
    {START_RATE_IN_MINS_MAX, "START_RATE_IN_MINS_MAX", ColumnRule::kOptional},
    {CONWIP, "CONWIP", ColumnRule::kOptional},
});

// Taken for an empty PRIORITY cell only; a written 0 stays 0.
constexpr int kDefaultPriority = 9999;

// A code cell that "reads as the integer 1": its leading integer is 1
// ("1", "1.0", " 1x"). A cell that cannot be read is not 1.
bool ReadsAsOne(const std::string& text) {
  int32_t value = 0;
  return ParseIntCell(text, value) && value == 1;
}

// A uniform variable on [low, high] owned by the store, with the range's mean
// as its value.
RandomVariable* UniformWithMean(ModelData& model, double low, double high) {
  // The model's store holds the variable, and callers pass on the plain pointer. A range of 30 to
  // 60 starts with the value 45.
  RandomVariable* variable = model.AddRandomVariable(std::make_shared<UniformVariable>(low, high));
  variable->SetValue((low + high) / 2);
  return variable;
}

// Ends the run: the cell gives no time between releases above 0, so the
// entry would release forever without the clock moving.
[[noreturn]] void NoSpacing(const TableRow& row, int column) {
  row.Fatal(formatText("*DATA_ERROR* %s line %d column %s : value %s gives no time between "
                       "releases above 0",
                       row.GetPath().c_str(), row.GetLineNumber(), row.ColumnName(column),
                       row.Text(column).c_str()));
}

}  // namespace

void WaferStartDistReader::Read(ModelData& model) {
  TableReader reader(model, TABLE_WAFER_START_DIST, kColumns);
  reader.Read([&model](const TableRow& row) {
    Fab* fab = model.FindFab(row.TextOr(FAB, "FAB"));
    if (fab == nullptr) return;
    Product* product = model.FindProduct(row.Text(PRODUCT));
    if (product == nullptr) return;
    // May be null: a row without STEP is accepted even when the product has no route in this fab.
    Route* route = product->GetRoute(fab);
    // The start step is searched on that route: without one the row could
    // not say where its lots begin.
    if (!row.IsEmpty(STEP) && route == nullptr) return;

    // Every cell is converted before the store changes.
    const int64_t run_start = model.GetStartTime();
    const int64_t run_end = model.GetEndTime();
    // The empty cell must be caught before Date, which reads empty text as the model's end time
    // and would leave the entry no span. A date before the run is moved up to the run's start.
    const int64_t start_time =
        row.IsEmpty(START_TIME) ? run_start : std::max(row.Date(START_TIME), run_start);
    // A date after the run is moved back to the run's end, so the span never reaches beyond the
    // run.
    const int64_t end_time = row.IsEmpty(END_TIME) ? run_end : std::min(row.Date(END_TIME), run_end);
    const int lot_size = row.Int(LOT_SIZE);
    // An empty cell means one; Int alone would make it 0.
    const int repeat_count = row.IsEmpty(REPEAT_NO) ? 1 : row.Int(REPEAT_NO);
    const int priority = row.IsEmpty(PRIORITY) ? kDefaultPriority : row.Int(PRIORITY);
    const double rate = row.Real(START_RATE_IN_MINS);
    const std::string& rate_dist = row.Text(START_RATE_DIST);
    // The range form needs both a maximum and a distribution code that reads as 1. Otherwise the
    // maximum is ignored and not even converted, so a bad value there does not refuse the row.
    const bool range = !row.IsEmpty(START_RATE_IN_MINS_MAX) && ReadsAsOne(rate_dist);
    const double rate_max = range ? row.Real(START_RATE_IN_MINS_MAX) : 0.0;
    // An entry whose span is empty within the run releases nothing, so its
    // spacing cannot stall the clock: it is kept as it is.
    const bool releases = start_time < end_time;
    if (range && releases) {
      // A low end of 0 is allowed as long as the high end is above 0: 0 to 30 passes, while 0 to 0
      // stops at the next check.
      if (rate < 0) NoSpacing(row, START_RATE_IN_MINS);
      if (rate_max <= 0) NoSpacing(row, START_RATE_IN_MINS_MAX);
    } else if (releases && rate <= 0 && model.FindNamedDistribution(rate_dist) == nullptr) {
      // Reached only when START_RATE_DIST names no known distribution; with a named one, the rate
      // cell may be 0 or empty.
      NoSpacing(row, START_RATE_IN_MINS);
    }
    // The workload needs both cells; with only one of them filled it is left out, and the row is
    // still kept.
    const bool has_workload = !row.IsEmpty(WORKLOAD_EG) && !row.IsEmpty(WORKLOAD_MIN);
    const double workload = has_workload ? row.Real(WORKLOAD_MIN) : 0.0;
    // A code other than 1 leaves the factor unset. With code 1, an empty minimum or maximum reads
    // as 0.
    const bool has_factor = !row.IsEmpty(DUE_PT_FACTOR_DIST) && ReadsAsOne(row.Text(DUE_PT_FACTOR_DIST));
    const double factor_min = has_factor ? row.Real(DUE_PT_FACTOR_MIN) : 0.0;
    const double factor_max = has_factor ? row.Real(DUE_PT_FACTOR_MAX) : 0.0;
    const bool has_cap = !row.IsEmpty(CONWIP);
    const int cap = has_cap ? row.Int(CONWIP) : WaferStart::kNoWipCap;

    // The store changes from here on. The conversions above are complete, so no refusal can leave
    // a random variable without its wafer start.
    RandomVariable* start_rate = range ? UniformWithMean(model, rate, rate_max)
                                       : model.MakeDistribution(rate_dist, rate, 0);
    auto* start = new WaferStart(fab, row.Text(LOT_ID), row.Text(LOT_TYPE), start_time, end_time,
                                 start_rate, lot_size, repeat_count, priority);
    model.AddRateWaferStart(start);
    start->SetSourceRow(row.GetPath() + " line " + std::to_string(row.GetLineNumber()));
    model.RegisterLotName(row.Text(LOT_ID), LOT_NAME);
    model.RegisterLotName(row.Text(LOT_TYPE), LOT_TYPE_NAME);
    if (!row.IsEmpty(STEP)) {
      // The route cannot be null here, because a row with a STEP but no route has returned above.
      start->SetStartStep(FindStep(route, row.Text(STEP), row.TextOr(SUB_STEP, kNoSubStep)));
    }
    if (has_workload) {
      // An unknown group only loses the workload; the wafer start is already in the model and
      // stays there.
      if (EquipmentGroup* group = model.FindEquipmentGroup(fab->GetName(), row.Text(WORKLOAD_EG))) {
        start->SetGroupValue(group, workload);
      }
    }
    // The link is made in both directions: the product lists the start, and the start points back
    // to its product.
    product->AddWaferStart(start);
    start->SetProduct(product);
    start->SetProductChain(model.FindProductChain(row.Text(PRODUCT_CHAIN)));
    // Separate from the release variable: factors 1.2 and 1.8 give a second uniform variable with
    // the value 1.5.
    if (has_factor) start->SetDueTimeFactor(UniformWithMean(model, factor_min, factor_max));
    // Called only for a filled cell, so a written 0 is passed on as 0 and an empty cell leaves the
    // entry's own setting alone.
    if (has_cap) start->SetWipCap(cap);
  });
}
