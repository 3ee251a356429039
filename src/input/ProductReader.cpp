/*
 * Builds products, product groups, fabs and routes from the product table and ties each product to
 * one route per fab. A row is converted in full, then its groups, product, fab and route are found
 * or created in that order, and the settings follow only if the product accepts the route.
 * Whatever was created before that point stays in the model even when the route is refused.
 */
#include "input/ProductReader.h"

#include <cstdint>
#include <string>

#include "input/TableReader.h"
#include "model/Fab.h"
#include "model/ModelData.h"
#include "model/Product.h"
#include "model/ProductGroup.h"
#include "model/Route.h"
#include "kernel/TimeUnits.h"

namespace {

enum Column : int {
  FAB,
  PRODUCT,
  ROUTE,
  PRODUCT_GROUP,
  TARGET_CYCLE_TIME_IN_DAYS,
  TOTAL_MASK_LAYERS,
  SCRAP_RELEASE_THRESHOLD,
  SCRAP_RELEASE_QTY,
  RETURN_PRODUCT,
  NON_OPTIONAL_STEPS,
  TOTAL_RAW_PROCESS_TIME,
  PRODUCT_GROUP_2,
  WORKLOAD_EG,
  WORKLOAD_TOTAL,
  COLUMN_COUNT,
};

constexpr auto kColumns = ColumnList<COLUMN_COUNT>({
    {FAB, "FAB", ColumnRule::kMandatory},
    {PRODUCT, "PRODUCT", ColumnRule::kMandatory},
    {ROUTE, "ROUTE", ColumnRule::kMandatory},
    {PRODUCT_GROUP, "PRODUCT_GROUP", ColumnRule::kMandatory},
    {TARGET_CYCLE_TIME_IN_DAYS, "TARGET_CYCLE_TIME_IN_DAYS", ColumnRule::kMandatory},
    {TOTAL_MASK_LAYERS, "TOTAL_MASK_LAYERS", ColumnRule::kOptional},
    {SCRAP_RELEASE_THRESHOLD, "SCRAP_RELEASE_THRESHOLD", ColumnRule::kOptional},
    {SCRAP_RELEASE_QTY, "SCRAP_RELEASE_QTY", ColumnRule::kOptional},
    {RETURN_PRODUCT, "RETURN_PRODUCT", ColumnRule::kOptional},
    {NON_OPTIONAL_STEPS, "NON_OPTIONAL_STEPS", ColumnRule::kOptional},
    {TOTAL_RAW_PROCESS_TIME, "TOTAL_RAW_PROCESS_TIME", ColumnRule::kOptional},
    {PRODUCT_GROUP_2, "PRODUCT_GROUP_2", ColumnRule::kOptional},
    {WORKLOAD_EG, "WORKLOAD_EG", ColumnRule::kOptional},
    {WORKLOAD_TOTAL, "WORKLOAD_TOTAL", ColumnRule::kOptional},
});

// In seconds: 90 * 86400 is 7,776,000, which fits an int before it widens to 64 bits.
constexpr int64_t kDefaultTargetCycleTime = 90 * 86400;
// The largest 32-bit int, so no int count can exceed it.
constexpr int kNoScrapReleaseThreshold = 2147483647;

// The lookup takes the level along with the name, so a new group must be built with the same level
// it was searched under.
ProductGroup* FindOrAddProductGroup(ModelData& model, int level, const std::string& name) {
  ProductGroup* group = model.FindProductGroup(level, name);
  if (group != nullptr) return group;
  group = new ProductGroup(name, level);
  model.AddProductGroup(group);
  model.AppendToList(group);
  return group;
}

}  // namespace

void ProductReader::Read(ModelData& model) {
  TableReader reader(model, TABLE_PRODUCT, kColumns);
  reader.Read([&model](const TableRow& row) {
    // Every cell is converted before the store changes, so that a refused
    // row leaves nothing behind.
    const int64_t target_cycle_time = row.IsEmpty(TARGET_CYCLE_TIME_IN_DAYS)
                                          ? kDefaultTargetCycleTime
                                          : row.Seconds(TARGET_CYCLE_TIME_IN_DAYS, kSecondsPerDay);
    const int total_mask_layers = row.Int(TOTAL_MASK_LAYERS);
    const int scrap_release_threshold = row.IsEmpty(SCRAP_RELEASE_THRESHOLD)
                                            ? kNoScrapReleaseThreshold
                                            : row.Int(SCRAP_RELEASE_THRESHOLD);
    const int scrap_release_quantity = row.Int(SCRAP_RELEASE_QTY);
    // A positive number means true; 0 and negative numbers mean false.
    const bool return_product = row.Int(RETURN_PRODUCT) > 0;
    const int non_optional_steps = row.Int(NON_OPTIONAL_STEPS);
    const double total_raw_process_time = row.Real(TOTAL_RAW_PROCESS_TIME);
    // The pair counts only when both cells are filled; with one of them empty, neither workload
    // setter below runs.
    const bool has_workload = !row.IsEmpty(WORKLOAD_EG) && !row.IsEmpty(WORKLOAD_TOTAL);
    const double workload_total = has_workload ? row.Real(WORKLOAD_TOTAL) : 0.0;

    ProductGroup* group0 = FindOrAddProductGroup(model, 0, row.Text(PRODUCT_GROUP));
    ProductGroup* group1 = FindOrAddProductGroup(model, 1, row.Text(PRODUCT_GROUP_2));

    Product* product = model.FindProduct(row.Text(PRODUCT));
    if (product == nullptr) {
      product = new Product(row.Text(PRODUCT), group0, group1, target_cycle_time);
      model.AddProduct(product);
      model.AppendToList(product);
    }

    Fab* fab = model.FindOrAddFab(row.TextOr(FAB, "FAB"));
    // The lookup is per fab, so the fab must be resolved first.
    Route* route = model.FindRouteInFab(fab, row.Text(ROUTE));
    if (route == nullptr) {
      route = new Route(row.Text(ROUTE), fab);
      model.AddRoute(route);
      model.AppendToList(route);
    }

    // SetRoute decides whether this row's settings count. With rows for fab A, fab B and A again,
    // the third is refused here, so the product keeps the settings of the B row.
    if (!product->SetRoute(fab, route)) return;  // the fab already has the product's route
    model.AddRouteProduct(route, product);
    product->SetScrapReleaseThreshold(scrap_release_threshold);
    product->SetScrapReleaseQuantity(scrap_release_quantity);
    product->SetTotalMaskLayers(total_mask_layers);
    product->SetReturnProduct(return_product);
    product->SetNonOptionalSteps(non_optional_steps);
    product->SetTotalRawProcessTime(total_raw_process_time);
    // Without a full workload pair, whatever an earlier row set for another fab remains.
    if (has_workload) {
      // Uses the resolved fab's name, not the cell, so an empty FAB cell searches under the
      // default fab.
      product->SetWorkloadGroup(model.FindEquipmentGroup(fab->GetName(), row.Text(WORKLOAD_EG)));
      product->SetWorkloadTotal(workload_total);
    }
  });
}
