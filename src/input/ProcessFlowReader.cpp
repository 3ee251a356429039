#include "input/ProcessFlowReader.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "input/FlowStepIndex.h"
#include "input/ProcessFlowTable.h"
#include "input/TableReader.h"
#include "model/DedicationManager.h"
#include "model/Distribution.h"
#include "model/EquipmentGroup.h"
#include "model/Fab.h"
#include "model/ModelData.h"
#include "model/Operation.h"
#include "model/Product.h"
#include "model/ProductGroup.h"
#include "model/Recipe.h"
#include "model/Route.h"
#include "model/Step.h"
#include "kernel/TimeUnits.h"

namespace {

using enum ProcessFlowTable::Column;

constexpr const char* kNoValue = "DEFAULT_NO_VALUE";
const std::string kDefaultFab = "FAB";  // the fab of a row with an empty FAB cell
// The sampling size of a step that samples every lot (rate 1 or more), and
// of a sampled step without SAMPLING_SIZE.
constexpr int kDefaultSamplingSize = 50;
// Statistic slots: 2 is the per-product step key, 3 the per-product group
// key, 4 the work centre.
constexpr int kStepKeySlot = 2;
constexpr int kGroupKeySlot = 3;
constexpr int kWorkcenterSlot = 4;

// The numbers of a row. They are all converted before the row changes the
// store, so that a cell that cannot be represented drops the whole row.
struct RowNumbers {
  double rate_to_alternative = -1;
  double sampling_rate = 1;
  int sampling_size = kDefaultSamplingSize;
  double hold_rate = 0;
  double hold_duration = 0;
  double scrap_rate = 0;
  int scrap_size = 0;
  double standard_lead_time = 0;
  double odd = 0;
  int mask_layer = 0;
  double workload = 0;
  bool optional = false;
  bool not_valid = false;
  bool sps_main = true;
  bool litho = false;
  int operation_seq_nr = 0;
  int64_t min_wait = 0;
};

// The column names as a refused cell's line prints them, made once instead
// of once per converted cell.
const std::string& Label(ProcessFlowTable::Column column) {
  static const std::vector<std::string> labels = [] {
    std::vector<std::string> names;
    for (const TableColumn& entry : ProcessFlowTable::Columns()) names.emplace_back(entry.name);
    return names;
  }();
  return labels[static_cast<size_t>(column)];
}

double Real(const TableRow& row, ProcessFlowTable::Column column) {
  return row.ToReal(row.Text(column), Label(column));
}

int Int(const TableRow& row, ProcessFlowTable::Column column) {
  return row.ToInt(row.Text(column), Label(column));
}

RowNumbers ConvertNumbers(const TableRow& row) {
  RowNumbers numbers;
  if (!row.IsEmpty(RATE_TO_ALTERNATIVE)) {
    numbers.rate_to_alternative = Real(row, RATE_TO_ALTERNATIVE);
  }
  if (!row.IsEmpty(SAMPLING_RATE)) numbers.sampling_rate = Real(row, SAMPLING_RATE);
  // A sampling size counts only for a step that samples part of the lots.
  if (!row.IsEmpty(SAMPLING_SIZE) && numbers.sampling_rate < 1.0) {
    numbers.sampling_size = Int(row, SAMPLING_SIZE);
  }
  numbers.hold_rate = Real(row, HOLD_RATE);
  numbers.hold_duration = Real(row, HOLD_DURATION);
  numbers.scrap_rate = Real(row, SCRAP_RATE);
  numbers.scrap_size = Int(row, SCRAP_SIZE);
  numbers.standard_lead_time = Real(row, STANDARD_LEAD_TIME);
  numbers.odd = Real(row, ODD);
  numbers.mask_layer = Int(row, MASK_LAYER);
  numbers.workload = Real(row, WORKLOAD_MIN);
  numbers.optional = Int(row, OPTIONAL_STEP) > 0;
  numbers.not_valid = Int(row, NOT_VALID_OP) > 0;
  numbers.sps_main = row.IsEmpty(SPS_MAIN_FLAG) || Int(row, SPS_MAIN_FLAG) > 0;
  numbers.litho = Int(row, IS_LITHO) > 0;
  numbers.operation_seq_nr = Int(row, OPERATION_SEQ_NR);
  numbers.min_wait =
      row.ToSeconds(row.Text(MIN_WAIT_MINUTE), kSecondsPerMinute, Label(MIN_WAIT_MINUTE));
  return numbers;
}

// What one row gives its alternative step and, for the first alternative,
// its route step.
struct StepData {
  Recipe* recipe = nullptr;
  RecipeGroup* recipe_group = nullptr;
  Stage* stage = nullptr;
  Setup* setup = nullptr;
  BatchSetup* batch_setup = nullptr;
  EquipmentGroup* group = nullptr;
  Workcenter* workcenter = nullptr;
  Workcenter* next_workcenter = nullptr;
  int mask_layer = 0;
  Operation* rtd_variable = nullptr;
  std::array<Operation*, Step::kOperationSlotCount> stat_variables{};
  RandomVariable* hold_rate = nullptr;
  RandomVariable* hold_duration = nullptr;
  RandomVariable* sampling_rate = nullptr;
  RandomVariable* scrap_rate = nullptr;
};

void FillStep(Step* step, const StepData& data, const RowNumbers& numbers) {
  step->SetRecipe(data.recipe);
  step->SetRecipeGroup(data.recipe_group);
  step->SetStage(data.stage);
  step->SetMaskLayer(data.mask_layer);
  // The route's mask layer is the last one stored on any of its steps, also
  // when the step already had that value.
  if (Route* route = step->GetRoute()) route->SetLastMaskLayer(data.mask_layer);
  step->SetOdd(numbers.odd);
  step->SetStandardLeadTime(numbers.standard_lead_time);
  step->SetWorkload(numbers.workload);
  step->SetOperation(data.rtd_variable);
  for (int slot = 0; slot < Step::kOperationSlotCount; ++slot) {
    step->SetOperationSlot(slot, data.stat_variables[static_cast<size_t>(slot)]);
  }
  step->SetWorkcenter(data.workcenter);
  step->SetNextWorkcenter(data.next_workcenter);
  step->SetBatchSetup(data.batch_setup);
  step->SetEquipmentGroup(data.group);
  step->SetSetup(data.setup);
  step->SetHold(data.hold_rate, data.hold_duration);
  step->SetSampling(data.sampling_rate, numbers.sampling_size);
  step->SetScrap(data.scrap_rate, numbers.scrap_size);
  step->SetOptional(numbers.optional);
  step->SetNotValid(numbers.not_valid);
  step->SetMain(numbers.sps_main);
  step->SetLitho(numbers.litho);
  step->SetMinimumWait(numbers.min_wait);
  step->SetOperationSeqNr(numbers.operation_seq_nr);
}

// The record of the last name looked up for one column. The rows of a step
// mostly repeat the names of the row before, and the store's name maps are
// searched by string comparison; nothing leaves them during the pass, so a
// record found stays the one the store would give.
template <class Record>
class LastName {
 public:
  template <class Find>
  Record* Get(const std::string& name, Find find) {
    if (record_ == nullptr || name != name_) {
      record_ = find(name);
      name_ = name;
    }
    return record_;
  }

 private:
  std::string name_;
  Record* record_ = nullptr;
};

// A pair of records last handed to one of the store's relation sets: handing
// it over again would change nothing.
class LastPair {
 public:
  // False when the pair is the one of the last call.
  bool Take(const void* first, const void* second) {
    if (first == first_ && second == second_ && taken_) return false;
    first_ = first;
    second_ = second;
    taken_ = true;
    return true;
  }

 private:
  const void* first_ = nullptr;
  const void* second_ = nullptr;
  bool taken_ = false;
};

class MainPass {
 public:
  MainPass(ModelData& model, FlowStepIndex& flow_steps) : model_(model), flow_steps_(flow_steps) {}

  void Run() {
    model_.SetOption(OPTION_ALTERNATIVE_BY_RATE, false);
    model_.SetOption(OPTION_SPLIT, false);
    model_.SetOption(OPTION_REWORK, false);

    TableReader reader(model_, TABLE_PROCESS_FLOW, ProcessFlowTable::Columns());
    reader.ListPathsInWarnings().OnFileEnd([this] {
      // The running mask layer is per file.
      mask_route_ = nullptr;
      mask_max_ = 0;
    });
    reader.Read([this](const TableRow& row) { ReadRow(row); });

    for (auto& [step_id, choice] : choices_) choice->Cumulate();
    SettleRoutes();
  }

 private:
  void ReadRow(const TableRow& row);
  void Reject(const TableRow& row) {
    model_.AddRejectedRow(TABLE_PROCESS_FLOW, row.GetPath(), row.GetDataLineNumber());
  }
  Route* FindOrAddRoute(Fab* fab, const std::string& name);
  int RunningMaskLayer(Route* route, int mask_layer);
  void SetStatVariables(const TableRow& row, Route* route, const FlowSteps& steps,
                        const std::string& workcenter_text, StepData& data);
  // recipe_steps_, the group's recipes and the route's dedication flag;
  // `previous` is the step's recipe before this row filled it.
  void RegisterRecipeUse(Route* route, Step* step, const Recipe* previous, const StepData& data);
  void AddChoiceBin(const std::string& name, Step* route_step, Step* alternative_step,
                    double rate);
  void SettleRoutes();
  // ModelData::FindOrAddOperation through a cache of the names met in the
  // columns that repeat a few names on every row (the store's name map is
  // large and keyed by long per-step names).
  Operation* FindOrAddOperation(const std::string& name);
  bool ReceivedSteps(const Route* route) const {
    const auto slot = static_cast<unsigned>(route->GetId());
    return slot < routes_with_steps_.size() && routes_with_steps_[slot] != 0;
  }

  ModelData& model_;
  FlowStepIndex& flow_steps_;
  // Mask-layer memory of the file being read.
  Route* mask_route_ = nullptr;
  int mask_max_ = 0;
  std::vector<char> routes_with_steps_;  // by route id
  // The choice variable of each route step that chooses by rate, by route
  // step id (the store owns the variable; its distribution is kept here).
  std::unordered_map<int, CustomVariable*> choices_;
  std::unordered_map<int, RandomVariable*> choice_variables_;
  // (recipe id, step id) pairs in recipe_steps_ of the steps that rows
  // refilled: a step is entered once under each recipe it had.
  std::unordered_set<uint64_t> refilled_recipe_steps_;
  // (product id, group id) pairs whose group key is set.
  std::unordered_set<uint64_t> group_entries_seen_;
  // (route id, group id) pairs whose products' group keys are all set.
  std::unordered_set<uint64_t> route_groups_seen_;
  uint64_t last_route_group_ = ~uint64_t{0};  // the last pair inserted there
  const Route* products_route_ = nullptr;
  std::vector<Product*> products_;  // of products_route_
  std::unordered_map<std::string, Operation*> operations_;
  // The step keys of the last row: the alternatives of a route step follow
  // each other and mostly give the same keys.
  const Step* keyed_route_step_ = nullptr;
  std::string keyed_workcenter_;
  std::string keyed_sequence_;
  std::string key_prefix_;  // route|head step|route step| of the keys being made
  const std::string key_prefix_none_;  // the group part of a product without group
  // The records of the names of the last rows, and the relation pairs last
  // handed to the store.
  LastName<Fab> fabs_;
  const Fab* groups_fab_ = nullptr;  // the fab of the group names in groups_
  LastName<EquipmentGroup> groups_;
  LastName<Workcenter> workcenters_;
  LastName<Workcenter> next_workcenters_;
  LastName<Recipe> recipes_;
  LastName<Stage> stages_;
  LastName<BatchSetup> batch_setups_;
  LastName<Setup> setups_;
  Route* last_route_ = nullptr;
  LastPair group_workcenter_;
  LastPair group_next_workcenter_;
  LastPair workcenter_next_workcenter_;
  // The group-recipe pair and the route dedication flag that the last call
  // of RegisterRecipeUse gave: the route step repeats its first alternative's.
  const EquipmentGroup* registered_group_ = nullptr;
  const Recipe* registered_recipe_ = nullptr;
  const Route* registered_route_ = nullptr;
};

uint64_t PairKey(int a, int b) {
  return (static_cast<uint64_t>(static_cast<uint32_t>(a)) << 32) | static_cast<uint32_t>(b);
}

void MainPass::ReadRow(const TableRow& row) {
  // Set from the raw cells, whatever becomes of the row.
  if (!row.IsEmpty(REWORK_STEP)) model_.SetOption(OPTION_REWORK, true);
  if (!row.IsEmpty(SPLIT_RATE)) model_.SetOption(OPTION_SPLIT, true);
  if (row.Has(ALTERNATIVE_STEP_BY_RATE)) model_.SetOption(OPTION_ALTERNATIVE_BY_RATE, true);

  RowNumbers numbers;
  try {
    numbers = ConvertNumbers(row);
  } catch (const RowRefused&) {
    // The frame reports and drops the row; the later passes must skip it too.
    Reject(row);
    throw;
  }

  // Without a WORK_CENTER column the group name keys the work-centre slot.
  const std::string& workcenter_text =
      row.HeaderHas(WORK_CENTER) ? row.Text(WORK_CENTER) : row.Text(EQPT_GROUP_NAME);

  const std::string& fab_name = row.Text(FAB);
  Fab* fab = fabs_.Get(fab_name.empty() ? kDefaultFab : fab_name,
                       [this](const std::string& name) { return model_.FindFab(name); });
  if (fab == nullptr) return Reject(row);
  StepData data;
  const std::string& group_name = row.Text(EQPT_GROUP_NAME);
  if (fab != groups_fab_) {
    groups_fab_ = fab;
    groups_ = LastName<EquipmentGroup>();
  }
  data.group = group_name.empty()
                   ? nullptr
                   : groups_.Get(group_name, [this, fab](const std::string& name) {
                       return model_.FindEquipmentGroup(fab->GetName(), name);
                     });
  if (data.group == nullptr) return Reject(row);

  const auto find_workcenter = [this](const std::string& name) {
    return model_.FindOrAddWorkcenter(name);
  };
  if (!row.IsEmpty(WORK_CENTER)) {
    data.workcenter = workcenters_.Get(row.Text(WORK_CENTER), find_workcenter);
    if (group_workcenter_.Take(data.group, data.workcenter)) {
      model_.AddWorkcenterOfGroup(data.group, data.workcenter);
    }
  }
  if (!row.IsEmpty(NEXT_WORK_CENTER)) {
    data.next_workcenter = next_workcenters_.Get(row.Text(NEXT_WORK_CENTER), find_workcenter);
    if (group_next_workcenter_.Take(data.group, data.next_workcenter)) {
      model_.AddNextWorkcenterOfGroup(data.group, data.next_workcenter);
    }
    if (workcenter_next_workcenter_.Take(data.workcenter, data.next_workcenter)) {
      model_.AddNextWorkcenterOf(data.workcenter, data.next_workcenter);
    }
  }
  // The work centres made above stay even when the row is rejected here.
  if (row.IsEmpty(ROUTE) || row.IsEmpty(STEP)) return Reject(row);
  Route* route = FindOrAddRoute(fab, row.Text(ROUTE));

  data.recipe = recipes_.Get(row.Text(RECIPE), [this](const std::string& name) {
    return model_.FindOrAddRecipe(name);
  });
  data.recipe_group = model_.GetRecipeGroupOf(data.recipe);
  if (data.recipe_group != nullptr) data.group->AddRecipe(data.recipe_group);
  if (row.IsEmpty(STAGE)) {
    data.stage = model_.GetDefaultStage();
    if (data.stage == nullptr) data.stage = model_.FindOrAddStage(kNoValue);
  } else {
    data.stage = stages_.Get(row.Text(STAGE), [this](const std::string& name) {
      return model_.FindOrAddStage(name);
    });
  }
  data.batch_setup = batch_setups_.Get(row.Text(BATCH_SETUP), [this](const std::string& name) {
    return model_.FindOrAddBatchSetup(name);
  });
  data.setup = setups_.Get(row.Text(SETUP),
                           [this](const std::string& name) { return model_.FindOrAddSetup(name); });
  data.mask_layer = RunningMaskLayer(route, numbers.mask_layer);

  FlowStepNames names = ProcessFlowTable::StepNames(row);
  // With a BRANCH_GROUP column every step belongs to a branch option; a step
  // without one is a group of its own, named after the step.
  if (row.HeaderHas(BRANCH_GROUP)) {
    if (names.branch_group.empty()) names.branch_group = names.step;
    if (names.branch_option.empty()) names.branch_option = names.step;
  }
  const FlowSteps steps = flow_steps_.ResolveFlowStep(route, names);
  Step* route_step = steps.route_step;
  Step* alternative_step = steps.alternative_step;

  data.hold_rate =
      model_.MakeDistribution(row.Text(HOLD_RATE_DIST), numbers.hold_rate, numbers.hold_rate);
  data.hold_duration =
      model_.MakeDistribution(row.Text(HOLD_DURATION_DIST), numbers.hold_duration, 0);
  data.sampling_rate = model_.MakeDistribution(row.Text(SAMPLING_RATE_DIST),
                                               numbers.sampling_rate, numbers.sampling_rate);
  data.scrap_rate =
      model_.MakeDistribution(row.Text(SCRAP_RATE_DIST), numbers.scrap_rate, numbers.scrap_rate);
  data.rtd_variable = FindOrAddOperation(row.Text(RTD_VAR));
  SetStatVariables(row, route, steps, workcenter_text, data);

  const size_t earlier_alternatives = route_step->ViewSubSteps().size();
  route_step->AddSubStep(alternative_step);
  alternative_step->SetPosition(route_step->GetPosition());
  const Recipe* previous_recipe = alternative_step->GetRecipe();
  FillStep(alternative_step, data, numbers);
  alternative_step->SetStepType(Step::kSubStep);
  RegisterRecipeUse(route, alternative_step, previous_recipe, data);
  if (row.Text(ALTERNATIVE_STEP_BY_RATE) == "1") {
    AddChoiceBin(names.step, route_step, alternative_step, numbers.rate_to_alternative);
  }

  if (earlier_alternatives == 0) {
    FillStep(route_step, data, numbers);
    const std::string& by_rate = row.Text(ALTERNATIVE_STEP_BY_RATE);
    route_step->SetAlternativeByRate(!by_rate.empty() && by_rate != "0");
    route->AddStep(route_step);
    // Only a step that every lot runs adds to the group's workload.
    if (numbers.sampling_rate >= 1.0) route->AddGroupTime(data.group, numbers.workload);
    RegisterRecipeUse(route, route_step, nullptr, data);
  }

  const auto slot = static_cast<size_t>(route->GetId());
  if (slot >= routes_with_steps_.size()) routes_with_steps_.resize(slot + 1, 0);
  routes_with_steps_[slot] = 1;
}

Route* MainPass::FindOrAddRoute(Fab* fab, const std::string& name) {
  // Rows come grouped by route.
  if (last_route_ != nullptr && last_route_->GetFab() == fab && last_route_->GetName() == name) {
    return last_route_;
  }
  last_route_ = model_.FindRouteInFab(fab, name);
  if (last_route_ != nullptr) return last_route_;
  auto* route = new Route(name, fab);
  model_.AddRoute(route);
  model_.AppendToList(route);
  last_route_ = route;
  return route;
}

int MainPass::RunningMaskLayer(Route* route, int mask_layer) {
  // Mask layers never decrease along the rows of one route; a row of another
  // route restarts the maximum.
  if (route != mask_route_) {
    mask_route_ = route;
    mask_max_ = 0;
  }
  if (mask_layer < mask_max_) return mask_max_;
  mask_max_ = mask_layer;
  return mask_layer;
}

void MainPass::SetStatVariables(const TableRow& row, Route* route, const FlowSteps& steps,
                                const std::string& workcenter_text, StepData& data) {
  const std::string* texts[Step::kOperationSlotCount] = {
      &row.Text(STATS_VAR_1), &row.Text(STATS_VAR_2), &row.Text(STATS_VAR_3), nullptr,
      &workcenter_text};
  const bool step_keys = row.IsEmpty(STATS_VAR_3) && !workcenter_text.empty();
  // A route's products do not change during the pass; rows come grouped by
  // route, so the list of the last route serves most rows.
  if (route != products_route_) {
    products_route_ = route;
    products_ = model_.GetRouteProducts(route);
  }
  const std::vector<Product*>& products = products_;
  // The keys depend on the route step, the work centre and the sequence
  // cell only: a row that repeats the last row's three has nothing to add.
  const std::string& sequence = row.Text(OPERATION_SEQ_NR);
  const bool same_step_keys = keyed_route_step_ == steps.route_step &&
                              keyed_workcenter_ == workcenter_text && keyed_sequence_ == sequence;
  if (step_keys) {
    keyed_route_step_ = steps.route_step;
    keyed_workcenter_ = workcenter_text;
    keyed_sequence_ = sequence;
  }

  for (int slot = 0; slot < Step::kOperationSlotCount; ++slot) {
    if (slot == kStepKeySlot && step_keys) {
      if (same_step_keys) continue;
      // One key per product: route|head step|route step|product group|work centre|sequence.
      std::string& prefix = key_prefix_;
      prefix.assign(route->GetName());
      prefix.append("|").append(steps.head->GetName());
      prefix.append("|").append(steps.route_step->GetName()).append("|");
      for (Product* product : products) {
        const ProductGroup* product_group = product->GetProductGroup(0);
        const std::string& group_name =
            product_group != nullptr ? product_group->GetName() : key_prefix_none_;
        // Made at its final size: the operation keeps this text as its name.
        std::string key;
        key.reserve(prefix.size() + group_name.size() + workcenter_text.size() +
                    sequence.size() + 2);
        key.append(prefix).append(group_name);
        key.append("|").append(workcenter_text).append("|").append(sequence);
        model_.SetStepEntry(product, route, steps.route_step,
                            model_.FindOrAddOperation(std::move(key)));
      }
      continue;
    }
    if (slot == kGroupKeySlot) {
      // Once a route met the group, every pair of its products with the
      // group has been seen; the rows of one step mostly repeat the pair.
      const uint64_t route_group = PairKey(route->GetId(), data.group->GetId());
      if (route_group == last_route_group_ || !route_groups_seen_.insert(route_group).second) {
        continue;
      }
      last_route_group_ = route_group;
      for (Product* product : products) {
        // The key of a pair is always the same name, so it is made once.
        if (!group_entries_seen_.insert(PairKey(product->GetId(), data.group->GetId())).second) {
          continue;
        }
        const std::string key = product->GetName() + "|" + data.group->GetName();
        model_.SetGroupEntry(product, data.group, model_.FindOrAddOperation(key));
      }
      continue;
    }
    const std::string* text = texts[slot];
    if (text != nullptr && !text->empty()) {
      data.stat_variables[static_cast<size_t>(slot)] = FindOrAddOperation(*text);
    }
  }
  static_assert(kWorkcenterSlot == Step::kOperationSlotCount - 1);
}

void MainPass::RegisterRecipeUse(Route* route, Step* step, const Recipe* previous,
                                 const StepData& data) {
  bool entered = false;
  if (previous != nullptr && previous != data.recipe) {
    // A refilled step that changes its recipe: it is entered under the new
    // one unless an earlier row of the step gave that recipe already.
    refilled_recipe_steps_.insert(PairKey(previous->GetId(), step->GetId()));
    entered = !refilled_recipe_steps_.insert(PairKey(data.recipe->GetId(), step->GetId())).second;
  } else if (previous != nullptr) {
    entered = true;
  }
  if (!entered) model_.AddRecipeStep(data.recipe, step);
  // Both are sets: giving them the pair of the last call again changes
  // nothing.
  if (data.group == registered_group_ && data.recipe == registered_recipe_ &&
      route == registered_route_) {
    return;
  }
  registered_group_ = data.group;
  registered_recipe_ = data.recipe;
  registered_route_ = route;
  if (DedicationManager* dedication = model_.GetDedicationManager()) {
    dedication->AddGroupRecipe(data.group, data.recipe);
  }
  model_.SetRouteDedicationFlag(route, data.recipe, data.group, true);
}

void MainPass::AddChoiceBin(const std::string& name, Step* route_step, Step* alternative_step,
                            double rate) {
  auto it = choices_.find(route_step->GetId());
  if (it == choices_.end()) {
    auto custom = std::make_shared<CustomVariable>(name);
    it = choices_.emplace(route_step->GetId(), custom.get()).first;
    choice_variables_.emplace(route_step->GetId(), model_.AddRandomVariable(custom));
  }
  // The bin's value is the alternative step's id: a draw picks the step.
  it->second->AddBin(rate, alternative_step->GetId(), alternative_step->GetId());
  alternative_step->SetAlternativeChoice(choice_variables_.at(route_step->GetId()));
}

Operation* MainPass::FindOrAddOperation(const std::string& name) {
  auto it = operations_.find(name);
  if (it != operations_.end()) return it->second;
  Operation* operation = model_.FindOrAddOperation(name);
  operations_.emplace(name, operation);
  return operation;
}

void MainPass::SettleRoutes() {
  for (Route* route : model_.GetFabRoutes()) {
    if (route->GetName() == kNoValue) continue;
    if (!ReceivedSteps(route)) {
      // A route without rows cannot be run: it and the names of the products
      // that run it in its fab are dropped.
      for (Product* product : model_.ViewAllProducts()) {
        if (product->GetRoute(route->GetFab()) == route) model_.RemoveProductName(product);
      }
      model_.RemoveRoute(route);
      continue;
    }
    for (Step* step : route->ViewSteps()) {
      step->SetStepType(Step::kInRoute);
      for (Step* alternative : step->ViewSubSteps()) {
        alternative->SetPreviousStep(step->GetPreviousStep());
        alternative->SetNextStep(step->GetNextStep());
      }
    }
  }
}

}  // namespace

void ProcessFlowReader::Read(ModelData& model, FlowStepIndex& flow_steps) {
  MainPass(model, flow_steps).Run();
}
