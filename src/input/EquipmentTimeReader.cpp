#include "input/EquipmentTimeReader.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "input/TableReader.h"
#include "model/Distribution.h"
#include "model/Equipment.h"
#include "model/EquipmentGroup.h"
#include "model/EquipmentTime.h"
#include "model/Fab.h"
#include "model/Lot.h"
#include "model/ModelData.h"
#include "model/Product.h"
#include "model/RandomVariable.h"
#include "model/Recipe.h"
#include "model/Route.h"
#include "model/Stage.h"
#include "model/Step.h"
#include "model/RecordId.h"
#include "kernel/TimeUnits.h"

namespace {

enum Column : int {
  FAB,
  EQPT_ID,
  EQPT_GROUP_NAME,
  RECIPE,
  PRODUCT,
  FULL_RAW_PROCESS_TIME_IN_MINS,
  HALF_RAW_PROCESS_TIME_IN_MINS,
  FULL_INTERVAL_IN_MINS,
  HALF_INTERVAL_IN_MINS,
  FULL_RAW_PROCESS_TIME_DIST,
  HALF_RAW_PROCESS_TIME_DIST,
  FULL_INTERVAL_DIST,
  HALF_INTERVAL_DIST,
  STAGE,
  COLUMN_COUNT,
};

constexpr auto kColumns = ColumnList<COLUMN_COUNT>({
    {FAB, "FAB", ColumnRule::kMandatory},
    {EQPT_ID, "EQPT_ID", ColumnRule::kMandatory},
    {EQPT_GROUP_NAME, "EQPT_GROUP_NAME", ColumnRule::kOptional},
    {RECIPE, "RECIPE", ColumnRule::kMandatory},
    {PRODUCT, "PRODUCT", ColumnRule::kMandatory},
    {FULL_RAW_PROCESS_TIME_IN_MINS, "FULL_RAW_PROCESS_TIME_IN_MINS", ColumnRule::kMandatory},
    {HALF_RAW_PROCESS_TIME_IN_MINS, "HALF_RAW_PROCESS_TIME_IN_MINS", ColumnRule::kOptional},
    {FULL_INTERVAL_IN_MINS, "FULL_INTERVAL_IN_MINS", ColumnRule::kMandatory},
    {HALF_INTERVAL_IN_MINS, "HALF_INTERVAL_IN_MINS", ColumnRule::kOptional},
    {FULL_RAW_PROCESS_TIME_DIST, "FULL_RAW_PROCESS_TIME_DIST", ColumnRule::kOptional},
    {HALF_RAW_PROCESS_TIME_DIST, "HALF_RAW_PROCESS_TIME_DIST", ColumnRule::kOptional},
    {FULL_INTERVAL_DIST, "FULL_INTERVAL_DIST", ColumnRule::kOptional},
    {HALF_INTERVAL_DIST, "HALF_INTERVAL_DIST", ColumnRule::kOptional},
    {STAGE, "STAGE", ColumnRule::kOptional},
});

// A half-lot time at or below this counts as not given.
constexpr double kNoHalfTime = 0.0001;
// Wafers of a half lot and of a full lot: a derived half-lot time of a
// per-wafer equipment is the full time scaled by 12 / 25.
constexpr double kHalfLotWafers = 12;
constexpr double kFullLotWafers = 25;
// Largest double below 2^63: a nominal lot time at or above it is kept at
// the int64 limit instead of being converted with undefined behaviour.
constexpr double kInt64Limit = 9223372036854775807.0;

// The four times of a row in seconds; the half ones only when `half` is set.
struct RowTimes {
  double full_process = 0;
  double full_interval = 0;
  double half_process = 0;
  double half_interval = 0;
  bool half = false;
};

// The half-lot time derived from the full one when the cell gives none:
// equipment that takes a lot as a whole (time modes 1 and 2) needs the same
// time for half a lot, any other the share of 12 wafers in 25.
double DerivedHalfTime(double half, double full, int time_mode) {
  if (half > kNoHalfTime || full <= 0) return half;
  if (time_mode == 1 || time_mode == 2) return full;
  return full / kFullLotWafers * kHalfLotWafers;
}

// The variable of a time already converted to seconds, with that time as its
// nominal value. A named distribution is written in minutes: the first
// variable that uses it rescales it to seconds, and every later one (of this
// table or another) finds it marked and leaves it alone.
RandomVariable* MakeTimeVariable(ModelData& model, const std::string& dist, double seconds) {
  RandomVariable* variable = model.MakeDistribution(dist, seconds, 0.0);
  if (variable == nullptr) return nullptr;
  variable->SetNominalValue(seconds);
  Distribution* named = model.FindNamedDistribution(dist);
  if (named != nullptr && variable->GetDistribution() == named && !named->GetScaled()) {
    named->Scale(kSecondsPerMinute);
  }
  return variable;
}


int64_t WholeSeconds(double seconds) {
  const double whole = std::trunc(seconds);
  if (whole >= kInt64Limit) return INT64_MAX;
  return whole <= 0 ? 0 : static_cast<int64_t>(whole);
}

class EquipmentTimeLoad {
 public:
  explicit EquipmentTimeLoad(ModelData& model) : model_(model) {}

  void ReadRow(const TableRow& row);
  void ComputeNominalLotTimes();

 private:
  // The two tables of one recipe, made on first use and never replaced.
  struct RecipeTables {
    std::shared_ptr<EquipmentTimeTable> by_equipment;
    std::shared_ptr<EquipmentTimeTable> by_group;
  };

  // False when the row is dropped (a negative interval).
  bool ConvertTimes(const TableRow& row, const Equipment* equipment, RowTimes& times) const;
  void Attach(const std::vector<Step*>& steps, const std::shared_ptr<EquipmentTimeTable>& table,
              bool equipment_row, const Recipe* recipe, const Product* product, Fab* fab,
              const Stage* stage) const;

  ModelData& model_;
  std::map<int, RecipeTables> tables_;  // by recipe id
};

bool EquipmentTimeLoad::ConvertTimes(const TableRow& row, const Equipment* equipment,
                                     RowTimes& times) const {
  times.full_process = row.RealTimes(FULL_RAW_PROCESS_TIME_IN_MINS, kSecondsPerMinute);
  times.full_interval = row.RealTimes(FULL_INTERVAL_IN_MINS, kSecondsPerMinute);
  const double half_process = row.RealTimes(HALF_RAW_PROCESS_TIME_IN_MINS, kSecondsPerMinute);
  const double half_interval = row.RealTimes(HALF_INTERVAL_IN_MINS, kSecondsPerMinute);

  // A lot is never done before the equipment may start the next one.
  times.full_process = std::max(times.full_process, times.full_interval);
  if (times.full_interval < 0) return false;

  // Half-lot times exist only for equipment, and only in a file that gives
  // the half process time column.
  times.half = equipment != nullptr && row.HeaderHas(HALF_RAW_PROCESS_TIME_IN_MINS);
  if (!times.half) return true;
  const int mode = equipment->GetEquipmentType();
  times.half_process = DerivedHalfTime(half_process, times.full_process, mode);
  times.half_interval = DerivedHalfTime(half_interval, times.full_interval, mode);
  times.half_process = std::max(times.half_process, times.half_interval);
  return times.half_interval >= 0;
}

void EquipmentTimeLoad::ReadRow(const TableRow& row) {
  const std::string fab_name = row.TextOr(FAB, "FAB");
  Fab* fab = model_.FindFab(fab_name);
  if (fab == nullptr) return;

  Equipment* equipment = row.IsEmpty(EQPT_ID) ? nullptr : model_.FindEquipment(row.Text(EQPT_ID));
  EquipmentGroup* group = nullptr;
  if (equipment == nullptr && !row.IsEmpty(EQPT_GROUP_NAME)) {
    group = model_.FindEquipmentGroup(fab_name, row.Text(EQPT_GROUP_NAME));
  }
  if (equipment == nullptr && group == nullptr) return;

  Recipe* recipe = model_.FindRecipe(row.Text(RECIPE));
  if (recipe == nullptr) return;

  Stage* stage = nullptr;
  const std::string& stage_name = row.Text(STAGE);
  if (!stage_name.empty() && stage_name != "*") stage = model_.FindStage(stage_name);
  if (stage == nullptr) stage = model_.GetDefaultStage();

  Product* product = model_.FindProduct(row.Text(PRODUCT));
  if (product == nullptr) return;

  RowTimes times;
  if (!ConvertTimes(row, equipment, times)) return;

  // The rows of recipe "*" hang on the default step alone.
  const bool any_recipe = recipe == model_.GetDefaultRecipe();
  const std::vector<Step*> steps =
      any_recipe ? std::vector<Step*>{model_.GetDefaultStep()} : model_.GetRecipeEntries(recipe);
  if (steps.empty() || steps.front() == nullptr) return;

  // Made before the duplicate test: a dropped duplicate still rescales a
  // named distribution it names.
  RandomVariable* full_process =
      MakeTimeVariable(model_, row.Text(FULL_RAW_PROCESS_TIME_DIST), times.full_process);
  RandomVariable* full_interval =
      MakeTimeVariable(model_, row.Text(FULL_INTERVAL_DIST), times.full_interval);
  RandomVariable* half_process = nullptr;
  RandomVariable* half_interval = nullptr;
  if (times.half) {
    half_process =
        MakeTimeVariable(model_, row.Text(HALF_RAW_PROCESS_TIME_DIST), times.half_process);
    half_interval = MakeTimeVariable(model_, row.Text(HALF_INTERVAL_DIST), times.half_interval);
  }

  RecipeTables& tables = tables_[recipe->GetId()];
  std::shared_ptr<EquipmentTimeTable>& table =
      equipment != nullptr ? tables.by_equipment : tables.by_group;
  if (!table) table = std::make_shared<EquipmentTimeTable>();
  const int subject = equipment != nullptr ? equipment->GetId() : group->GetId();
  EquipmentTime*& slot = (*table)[subject][product->GetId()][stage->GetId()];
  if (slot != nullptr) return;  // the first row of a key wins

  auto* entry = new EquipmentTime(equipment, group, product, recipe, stage, full_process,
                                  full_interval, half_process, half_interval);
  model_.AddEquipmentTime(entry);
  slot = entry;
  if (equipment != nullptr) model_.AddEquipmentTimeOf(equipment, entry);

  Attach(steps, table, equipment != nullptr, recipe, product, fab, stage);
}

void EquipmentTimeLoad::Attach(const std::vector<Step*>& steps,
                               const std::shared_ptr<EquipmentTimeTable>& table, bool equipment_row,
                               const Recipe* recipe, const Product* product, Fab* fab,
                               const Stage* stage) const {
  Step* default_step = model_.GetDefaultStep();
  const bool any_recipe = recipe == model_.GetDefaultRecipe();
  const bool any_product = product == model_.GetDefaultProduct();
  const bool any_stage = stage == model_.GetDefaultStage();
  const Route* product_route = any_product ? nullptr : product->GetRoute(fab);
  for (Step* step : steps) {
    if (!any_recipe) {
      if (step == default_step || step->GetRecipe() != recipe) continue;
      if (!any_product && step->GetRoute() != product_route) continue;
      if (!any_stage && step->GetStage() != stage) continue;
    }
    // Attaching again is harmless: it is the same table of the same recipe.
    step->SetEquipmentTimeTable(equipment_row ? table : nullptr, equipment_row ? nullptr : table);
  }
}

void EquipmentTimeLoad::ComputeNominalLotTimes() {
  // A lot of no wafers and product "*" that stands on each step in turn: its
  // times are those the equipment needs for a lot of the step, taken at
  // their nominal values.
  const Product* any_product = model_.GetDefaultProduct();
  Lot probe(any_product == nullptr ? -1 : any_product->GetId(), -1, -1, -1, 0, 0, 0, "", "");
  const Step* default_step = model_.GetDefaultStep();
  for (Step* step : model_.ViewAllSteps()) {
    if (step->GetStepType() != Step::kInRoute && step->GetStepType() != Step::kSubStep) continue;
    EquipmentGroup* group = step->GetEquipmentGroup();
    probe.SetPosition(IdOrNone(step->GetRoute()), step->GetId(), IdOrNone(step->GetRecipe()), IdOrNone(group));
    const ModelData::EquipmentSet& members = model_.ViewEquipmentOfGroup(group);
    double longest = 0;
    int largest_batch = 1;
    for (Equipment* equipment : members) {
      const EquipmentTime* entry = step->FindEquipmentTime(model_, &probe, equipment);
      if (entry == nullptr && default_step != nullptr) {
        entry = default_step->FindEquipmentTime(model_, &probe, equipment);
      }
      const double time = std::trunc(std::max(equipment->GetIntervalTime(probe, entry, true), 1.0));
      longest = std::max(longest, time);
      largest_batch =
          std::max(largest_batch, equipment->GetMaxBatchSize(model_, step->GetBatchSetup()));
    }
    // A group without equipment has no time per lot: 0, never 0 / 0.
    const double per_lot =
        members.empty() ? 0.0 : longest / static_cast<double>(members.size()) / largest_batch;
    step->SetGroupTime(WholeSeconds(per_lot));
  }
}

}  // namespace

void EquipmentTimeReader::Read(ModelData& model) {
  EquipmentTimeLoad load(model);
  TableReader reader(model, TABLE_EQUIPMENT_TIME, kColumns);
  reader.OnFileEnd([&load] { load.ComputeNominalLotTimes(); });
  reader.Read([&load](const TableRow& row) { load.ReadRow(row); });
}
