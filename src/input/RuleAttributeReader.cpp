/*
 * Loads rule attributes in two stages: a row's cells are first resolved to model objects and
 * converted to numbers, and then one record is built and filed in the store. RowLookups keeps the
 * answers of repeated step and group searches for the length of the read. Rows of schedule
 * equipment that name a lot also pass through ScheduleBatchTables, whose final step needs the
 * complete table and so follows the last row. Fabs, equipment, products, routes, recipes and lot
 * names must be in the model beforehand, because rows are matched against them and those that fail
 * a filter are dropped.
 */
#include "input/RuleAttributeReader.h"

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>

#include "input/ScheduleBatchTables.h"
#include "input/TableReader.h"
#include "model/Equipment.h"
#include "model/ModelData.h"
#include "model/Product.h"
#include "model/ProductGroup.h"
#include "model/RuleAttribute.h"
#include "model/RuleAttributeStore.h"
#include "model/StepFinder.h"

namespace {

// PARAM_1 to PARAM_10 must stay consecutive and in this order, because Read computes a parameter's
// column as PARAM_1 + n.
enum Column : int {
  RULE_ATTR_ID,
  FAB,
  EQPT_ID,
  PROCESS_GROUP,
  PRODUCT,
  ROUTE,
  STEP,
  RECIPE,
  LOT_ID,
  ACTIVE_START_TIME,
  ACTIVE_END_TIME,
  PRIORITY,
  SUB_STEP,
  BATCH_ID,
  MAX_LOT,
  EARLIEST_START_TIME,
  PRIORITY_MUST_FOLLOW,
  PARAM_1,
  PARAM_2,
  PARAM_3,
  PARAM_4,
  PARAM_5,
  PARAM_6,
  PARAM_7,
  PARAM_8,
  PARAM_9,
  PARAM_10,
  COLUMN_COUNT,
};

constexpr auto kColumns = ColumnList<COLUMN_COUNT>({
    {RULE_ATTR_ID, "RULE_ATTR_ID", ColumnRule::kMandatory},
    {FAB, "FAB", ColumnRule::kMandatory},
    {EQPT_ID, "EQPT_ID", ColumnRule::kMandatory},
    {PROCESS_GROUP, "PROCESS_GROUP", ColumnRule::kOptional},
    {PRODUCT, "PRODUCT", ColumnRule::kOptional},
    {ROUTE, "ROUTE", ColumnRule::kMandatory},
    {STEP, "STEP", ColumnRule::kMandatory},
    {RECIPE, "RECIPE", ColumnRule::kOptional},
    {LOT_ID, "LOT_ID", ColumnRule::kMandatory},
    {ACTIVE_START_TIME, "ACTIVE_START_TIME", ColumnRule::kOptional},
    {ACTIVE_END_TIME, "ACTIVE_END_TIME", ColumnRule::kOptional},
    {PRIORITY, "PRIORITY", ColumnRule::kMandatory},
    {SUB_STEP, "SUB_STEP", ColumnRule::kOptional},
    {BATCH_ID, "BATCH_ID", ColumnRule::kOptional},
    {MAX_LOT, "MAX_LOT", ColumnRule::kOptional},
    {EARLIEST_START_TIME, "EARLIEST_START_TIME", ColumnRule::kOptional},
    {PRIORITY_MUST_FOLLOW, "PRIORITY_MUST_FOLLOW", ColumnRule::kOptional},
    {PARAM_1, "PARAM_1", ColumnRule::kOptional},
    {PARAM_2, "PARAM_2", ColumnRule::kOptional},
    {PARAM_3, "PARAM_3", ColumnRule::kOptional},
    {PARAM_4, "PARAM_4", ColumnRule::kOptional},
    {PARAM_5, "PARAM_5", ColumnRule::kOptional},
    {PARAM_6, "PARAM_6", ColumnRule::kOptional},
    {PARAM_7, "PARAM_7", ColumnRule::kOptional},
    {PARAM_8, "PARAM_8", ColumnRule::kOptional},
    {PARAM_9, "PARAM_9", ColumnRule::kOptional},
    {PARAM_10, "PARAM_10", ColumnRule::kOptional},
});

// Must match the run of PARAM columns: the last index, 9, gives PARAM_1 + 9, which is PARAM_10.
constexpr int kParamCount = 10;
constexpr double kSecondsPerMinute = 60;

// Lookups that many rows repeat, resolved once per read: a step search
// walks the whole route, and a product group is found by walking the
// products. The store does not change while the table is read.
class RowLookups {
 public:
  explicit RowLookups(const ModelData& model) : model_(model) {}

  // Both names belong in the key with a separator between them: joined directly, step "A1" with
  // sub-step "2" and step "A" with sub-step "12" would share the key "A12" and the second would
  // get the first one's step.
  Step* FindRouteStep(const Route* route, const std::string& step, const std::string& sub_step) {
    // Names hold no '\n' (it ends a line), so it can join the two.
    key_.assign(step).append(1, '\n').append(sub_step);
    std::map<std::string, Step*>& of_route = steps_[route];
    auto it = of_route.find(key_);
    // A null result is stored as well, so a step the route lacks is searched for once, not again
    // for every row that names it.
    if (it == of_route.end()) it = of_route.emplace(key_, FindStep(route, step, sub_step)).first;
    return it->second;
  }

  // The level-0 group of the first product, in product-table order, whose
  // level-0 group bears the name.
  ProductGroup* FindProcessGroup(const std::string& name) {
    auto it = groups_.find(name);
    if (it != groups_.end()) return it->second;
    ProductGroup* found = nullptr;
    for (const Product* product : model_.ViewAllProducts()) {
      ProductGroup* group = product != nullptr ? product->GetProductGroup(0) : nullptr;
      if (group != nullptr && group->GetName() == name) {
        found = group;
        break;
      }
    }
    // An unknown name is remembered as null, which spares later rows another walk over all
    // products.
    groups_.emplace(name, found);
    return found;
  }

 private:
  const ModelData& model_;
  // Keyed by route pointer: only for the lifetime of one read, never for an
  // order. Below a route, by STEP and SUB_STEP joined in key_.
  std::map<const Route*, std::map<std::string, Step*>> steps_;
  // Scratch space, overwritten by each FindRouteStep call; it is a member so that its buffer can
  // be reused from row to row.
  std::string key_;
  std::map<std::string, ProductGroup*> groups_;
};

}  // namespace

void RuleAttributeReader::Read(ModelData& model) {
  RuleAttributeStore& store = model.GetRuleAttributeStore();
  ScheduleBatchTables schedule;
  RowLookups lookups(model);
  TableReader reader(model, TABLE_DISPATCH_RULE_ATTRIBUTE_PRIORITY, kColumns);
  reader.OnFileEnd([&store] {
    if (!store.ViewAll().empty()) store.SortLists();
  });
  const bool read = reader.Read([&](const TableRow& row) {
    if (row.IsEmpty(PRIORITY)) return;
    // Converted ahead of the FAB test, so the PRIORITY cell is read as a number even on a row that
    // its fab then drops.
    const int priority = row.Int(PRIORITY);
    if (row.IsEmpty(FAB)) return;
    Fab* fab = model.FindFab(row.Text(FAB));
    if (fab == nullptr) return;
    // The one lookup whose failure does not drop the row. The pointer may stay null from here on,
    // so the code below tests it before reading the policy or filing by equipment.
    Equipment* equipment = model.FindEquipment(row.Text(EQPT_ID));

    // For this and the filters below, null in the record means that the cell was empty; a name
    // that finds nothing leaves the function before a record exists.
    ProductGroup* product_group = nullptr;
    if (!row.IsEmpty(PROCESS_GROUP)) {
      product_group = lookups.FindProcessGroup(row.Text(PROCESS_GROUP));
      if (product_group == nullptr) return;
    }
    Product* product = nullptr;
    if (!row.IsEmpty(PRODUCT)) {
      product = model.FindProduct(row.Text(PRODUCT));
      if (product == nullptr) return;
    }
    // Past this block route and step are either both set or both null. A SUB_STEP on a row without
    // ROUTE and STEP is not looked at.
    Route* route = nullptr;
    Step* step = nullptr;
    if (!row.IsEmpty(ROUTE)) {
      route = model.FindRouteInFab(fab, row.Text(ROUTE));
      if (route == nullptr || row.IsEmpty(STEP)) return;
      step = lookups.FindRouteStep(route, row.Text(STEP), row.TextOr(SUB_STEP, kNoSubStep));
      if (step == nullptr) return;
    } else if (!row.IsEmpty(STEP)) {
      return;
    }
    Recipe* recipe = nullptr;
    if (!row.IsEmpty(RECIPE)) {
      recipe = model.FindRecipe(row.Text(RECIPE));
      if (recipe == nullptr) return;
    }
    const std::string& lot = row.Text(LOT_ID);
    if (!lot.empty() && model.GetLotNumber(lot, LOT_NAME) < 0) return;

    // Every cell is converted before the store changes, so a refused cell
    // leaves nothing behind.
    const int64_t active_start =
        row.IsEmpty(ACTIVE_START_TIME) ? model.GetStartTime() : row.Date(ACTIVE_START_TIME);
    const int64_t active_end =
        row.IsEmpty(ACTIVE_END_TIME) ? model.GetEndTime() : row.Date(ACTIVE_END_TIME);
    const int64_t earliest_start =
        row.IsEmpty(EARLIEST_START_TIME) ? model.GetStartTime() : row.Date(EARLIEST_START_TIME);
    // BATCH_ID is converted only when there is an equipment, and MAX_LOT below only for a schedule
    // equipment; elsewhere those cells are left unread.
    const int batch = equipment != nullptr && !row.IsEmpty(BATCH_ID) ? row.Int(BATCH_ID) : -1;
    const bool must_follow =
        !row.IsEmpty(PRIORITY_MUST_FOLLOW) && row.Int(PRIORITY_MUST_FOLLOW) > 0;
    const bool scheduled = equipment != nullptr && equipment->IsSchedulePolicy();
    const int max_lots = scheduled && !row.IsEmpty(MAX_LOT) ? row.Int(MAX_LOT) : 0;
    // Two arrays, because a parameter that is given but empty differs from one that is not given:
    // the first is set to 0.0 on the record, the second is not set at all.
    std::array<double, kParamCount> params{};
    std::array<bool, kParamCount> has_param{};
    for (int n = 0; n < kParamCount; ++n) {
      const int column = PARAM_1 + n;
      has_param[n] = row.Has(column);
      if (!has_param[n] || row.IsEmpty(column)) continue;
      // For n = 5 the column is PARAM_6, and a date value of 90 seconds is kept as 1.5 minutes;
      // the floating-point division keeps the fraction.
      params[n] = column == PARAM_6 ? static_cast<double>(row.Date(column)) / kSecondsPerMinute
                                    : row.Real(column);
    }

    // The store takes ownership here; the plain pointer it returns is what the filing below and
    // the schedule tables share.
    RuleAttribute* record = store.Add(std::make_unique<RuleAttribute>(
        row.Text(RULE_ATTR_ID), equipment, product, product_group, route, step, recipe, lot,
        active_start, active_end, priority, batch, earliest_start, must_follow));
    for (int n = 0; n < kParamCount; ++n) {
      // Parameters are numbered from 1 on the record but from 0 in the arrays.
      if (has_param[n]) record->SetParam(n + 1, params[n]);
    }
    // Schedule rows end here and stay out of the ordinary equipment list and the unnamed list. One
    // without a lot still keeps its maximum lot count but does not enter the batch tables.
    if (scheduled) {
      if (!lot.empty()) schedule.Add(model, record);
      record->SetMaxLots(max_lots);
      return;
    }
    if (equipment != nullptr) store.FileByEquipment(record);
    if (!lot.empty()) {
      store.FileByLot(record, true);
    } else {
      store.FileUnnamed(record);
    }
  });
  // Has to wait for every file, because any later row can link batches through a shared lot: with
  // batch 1 holding A and B, and batch 2 holding B and C, the closure of batch 1 is 1 and 2, which
  // is known only once the rows of both are in.
  if (read) schedule.Complete(model);
}
