#include "model/ModelData.h"

#include "model/ReaderUtil.h"

#include <new>
#include <utility>

#include "kernel/Console.h"
#include "model/AlternativeOption.h"
#include "model/BankStepCondition.h"
#include "model/BatchSetup.h"
#include "model/BranchOption.h"
#include "model/Chamber.h"
#include "model/DedicationManager.h"
#include "model/EfficiencyPeriod.h"
#include "model/Equipment.h"
#include "model/EquipmentCounter.h"
#include "model/EquipmentGroup.h"
#include "model/EquipmentTime.h"
#include "model/Fab.h"
#include "model/GroupMembership.h"
#include "model/IdCounter.h"
#include "model/Kanban.h"
#include "model/LithoCluster.h"
#include "model/Location.h"
#include "model/Lot.h"
#include "model/ModelConfig.h"
#include "model/Operation.h"
#include "model/OperatorGroup.h"
#include "model/OutputSwitches.h"
#include "model/Product.h"
#include "model/ProductChain.h"
#include "model/ProductGroup.h"
#include "model/PushPull.h"
#include "model/RandomStream.h"
#include "model/Recipe.h"
#include "model/RecipeGroup.h"
#include "model/Reticle.h"
#include "model/Route.h"
#include "model/Setup.h"
#include "model/Shift.h"
#include "model/SnapshotLot.h"
#include "model/SplitRule.h"
#include "model/Stage.h"
#include "model/Step.h"
#include "model/TimeWindow.h"
#include "model/UserDefineValueStore.h"
#include "model/WaferStart.h"
#include "model/WipLot.h"
#include "model/Workcenter.h"

namespace {
// The lot-name numbering belongs to the process, not to one store.
IdCounter lotNameNumbers;
IdCounter lotTypeNumbers;
}  // namespace

ModelData* ModelData::GetInstance() {
  static ModelData* const instance = new ModelData;
  return instance;
}

void ModelData::ResetForTests() {
  // Rebuilding the store in place resets every member, including members
  // added later, without a list of them to keep up to date.
  ModelData* store = GetInstance();
  store->~ModelData();
  new (store) ModelData;
  IdCounter::ResetAll();
  UserDefineValueStore::Instance()->Clear();
}

ModelData::ModelData() = default;

ModelData::~ModelData() { ReleaseRecords(); }

void ModelData::ReleaseRecords() {
  for (auto it = owned_.rbegin(); it != owned_.rend(); ++it) it->destroy(it->record);
  owned_.clear();
  owned_index_.clear();
}

template <class Record>
void ModelData::Adopt(Record* record) {
  if (owned_index_.insert(record).second) {
    owned_.push_back({record, [](void* p) { delete static_cast<Record*>(p); }});
  }
}

template <class Record>
bool ModelData::Register(std::vector<Record*>& slots, Record* record) {
  if (record == nullptr) return false;
  Adopt(record);
  const int id = record->GetId();
  // A negative id has no slot; ids come from counters that start at 0.
  if (id < 0) return true;
  const auto slot = static_cast<std::size_t>(id);
  if (slot >= slots.size()) slots.resize(slot + 1, nullptr);
  slots[slot] = record;
  return true;
}

template <class Record>
bool ModelData::RegisterNamed(std::vector<Record*>& slots, NameMap<Record>& names,
                              Record* record) {
  if (!Register(slots, record)) return false;
  names[record->GetName()] = record;
  return true;
}

template <class Record>
void ModelData::Append(std::vector<Record*>& list, Record* record) {
  if (record == nullptr) return;
  Adopt(record);
  list.push_back(record);
}

bool ModelData::GetOption(int option) const {
  auto it = options_.find(option);
  return it != options_.end() && it->second;
}

// --- registration ---------------------------------------------------------

void ModelData::AddProduct(Product* product) {
  RegisterNamed(product_by_id_, product_by_name_, product);
}

void ModelData::AddProductGroup(ProductGroup* group) {
  if (Register(product_group_by_id_, group)) {
    product_group_by_level_[group->GetLevel()][group->GetName()] = group;
  }
}

void ModelData::AddProductChain(ProductChain* chain) {
  RegisterNamed(product_chain_by_id_, product_chain_by_name_, chain);
}

void ModelData::AddEquipmentGroup(EquipmentGroup* group) {
  if (Register(group_by_id_, group)) group_by_fab_[group->GetFab()][group->GetName()] = group;
}

void ModelData::AddEquipment(Equipment* equipment) {
  RegisterNamed(equipment_by_id_, equipment_by_name_, equipment);
}

void ModelData::AddEquipmentCounter(const std::string& name, EquipmentCounter* counter) {
  if (Register(counter_by_id_, counter)) counter_by_name_[name] = counter;
}

void ModelData::AddGroupMembership(GroupMembership* membership) {
  Register(membership_by_id_, membership);
}

void ModelData::AddEfficiencyPeriod(EfficiencyPeriod* period) {
  Register(efficiency_by_id_, period);
}

void ModelData::AddChamber(Chamber* chamber) { Register(chamber_by_id_, chamber); }

void ModelData::AddLocation(Location* location) {
  RegisterNamed(location_by_id_, location_by_name_, location);
}

void ModelData::AddFab(Fab* fab) { RegisterNamed(fab_by_id_, fab_by_name_, fab); }

void ModelData::AddSetup(Setup* setup) { RegisterNamed(setup_by_id_, setup_by_name_, setup); }

void ModelData::AddRecipe(Recipe* recipe) {
  RegisterNamed(recipe_by_id_, recipe_by_name_, recipe);
}

void ModelData::AddStage(Stage* stage) { RegisterNamed(stage_by_id_, stage_by_name_, stage); }

void ModelData::AddBatchSetup(BatchSetup* batch_setup) {
  RegisterNamed(batch_setup_by_id_, batch_setup_by_name_, batch_setup);
}

void ModelData::AddRoute(Route* route) {
  if (!Register(route_by_id_, route)) return;
  route_by_fab_[route->GetFab()][route->GetName()] = route;
  // One dedication table per route slot, so that a route id always indexes it.
  if (route_dedication_.size() < route_by_id_.size()) route_dedication_.resize(route_by_id_.size());
}

void ModelData::AddStep(Step* step) { Register(step_by_id_, step); }

void ModelData::AddSplitRule(SplitRule* rule) { Register(split_rule_by_id_, rule); }

void ModelData::AddEquipmentTime(EquipmentTime* entry) { Register(equipment_time_by_id_, entry); }

void ModelData::AddOperatorGroup(OperatorGroup* group) {
  RegisterNamed(operator_group_by_id_, operator_group_by_name_, group);
}

void ModelData::AddShift(Shift* shift) { RegisterNamed(shift_by_id_, shift_by_name_, shift); }

void ModelData::AddReticle(Reticle* reticle) {
  RegisterNamed(reticle_by_id_, reticle_by_name_, reticle);
}

void ModelData::AddOperation(Operation* operation) {
  RegisterNamed(operation_by_id_, operation_by_name_, operation);
}

void ModelData::AddTimeWindow(TimeWindow* window) { Register(time_window_by_id_, window); }

void ModelData::AddPushPull(PushPull* segment) { Register(push_pull_by_id_, segment); }

void ModelData::AddKanban(Kanban* kanban) { Register(kanban_by_id_, kanban); }

void ModelData::AddKanbanName(const std::string& name, Kanban* kanban) {
  if (kanban == nullptr) return;
  Adopt(kanban);
  kanban_by_name_[name] = kanban;
}

void ModelData::AddBankStepCondition(BankStepCondition* condition) {
  Register(bank_step_by_id_, condition);
}

void ModelData::AddLithoCluster(LithoCluster* cluster) {
  RegisterNamed(litho_cluster_by_id_, litho_cluster_by_name_, cluster);
}

void ModelData::AddRecipeGroup(RecipeGroup* group) {
  RegisterNamed(recipe_group_by_id_, recipe_group_by_name_, group);
}

void ModelData::AddWorkcenter(Workcenter* workcenter) {
  RegisterNamed(workcenter_by_id_, workcenter_by_name_, workcenter);
}

void ModelData::AddWipLot(WipLot* lot) { RegisterNamed(wip_by_id_, wip_by_name_, lot); }

void ModelData::AddSnapshotLot(SnapshotLot* lot) {
  if (lot == nullptr) return;
  Adopt(lot);
  snapshot_lot_by_name_[lot->GetName()] = lot;
}

void ModelData::AddWaferStart(WaferStart* start) {
  if (start == nullptr) return;
  Adopt(start);
  wafer_start_by_name_[start->GetLotId()] = start;
}

void ModelData::AddNamedDistribution(const std::string& name,
                                     std::shared_ptr<Distribution> distribution) {
  if (distribution != nullptr) distributions_[name] = std::move(distribution);
}

// --- lists ----------------------------------------------------------------

void ModelData::AppendToList(Fab* fab) { Append(fab_list_, fab); }
void ModelData::AppendToList(Product* product) { Append(product_list_, product); }
void ModelData::AppendToList(ProductChain* chain) { Append(product_chain_list_, chain); }
void ModelData::AppendToList(Route* route) { Append(route_list_, route); }
void ModelData::AppendToList(Step* step) { Append(step_list_, step); }
void ModelData::AppendToList(Stage* stage) { Append(stage_list_, stage); }
void ModelData::AppendToList(Recipe* recipe) { Append(recipe_list_, recipe); }
void ModelData::AppendToList(Setup* setup) { Append(setup_list_, setup); }
void ModelData::AppendToList(BatchSetup* batch_setup) { Append(batch_setup_list_, batch_setup); }
void ModelData::AppendToList(EquipmentGroup* group) { Append(group_list_, group); }
void ModelData::AppendToList(Equipment* equipment) { Append(equipment_list_, equipment); }
void ModelData::AppendToList(EquipmentCounter* counter) { Append(counter_list_, counter); }
void ModelData::AppendToList(GroupMembership* membership) { Append(membership_list_, membership); }
void ModelData::AppendToList(EfficiencyPeriod* period) { Append(efficiency_list_, period); }
void ModelData::AppendToList(Chamber* chamber) { Append(chamber_list_, chamber); }
void ModelData::AppendToList(SplitRule* rule) { Append(split_rule_list_, rule); }
void ModelData::AppendToList(OperatorGroup* group) { Append(operator_group_list_, group); }
void ModelData::AppendToList(Shift* shift) { Append(shift_list_, shift); }
void ModelData::AppendToList(Reticle* reticle) { Append(reticle_list_, reticle); }
void ModelData::AppendToList(Operation* operation) { Append(operation_list_, operation); }
void ModelData::AppendToList(TimeWindow* window) { Append(time_window_list_, window); }
void ModelData::AppendToList(PushPull* segment) { Append(push_pull_list_, segment); }
void ModelData::AppendToList(Kanban* kanban) { Append(kanban_list_, kanban); }
void ModelData::AppendToList(LithoCluster* cluster) { Append(litho_cluster_list_, cluster); }
void ModelData::AppendToList(RecipeGroup* group) { Append(recipe_group_list_, group); }
void ModelData::AppendToList(Workcenter* workcenter) { Append(workcenter_list_, workcenter); }
void ModelData::AppendToList(WipLot* lot) { Append(wip_list_, lot); }
void ModelData::AppendToList(SnapshotLot* lot) { Append(snapshot_lot_list_, lot); }
void ModelData::AppendToList(BranchOption* option) { Append(branch_option_list_, option); }
void ModelData::AppendToList(AlternativeOption* option) {
  Append(alternative_option_list_, option);
}

void ModelData::AppendToList(ProductGroup* group) {
  if (group != nullptr) Append(product_group_list_[group->GetLevel()], group);
}

// --- getters and finders --------------------------------------------------

Route* ModelData::GetRoute(int id) const {
  Route* route = AtSlot(route_by_id_, id);
  if (route == nullptr) consolePrintf("Not able to find route :%d\n", id);
  return route;
}

Recipe* ModelData::GetRecipe(int id) const {
  Recipe* recipe = AtSlot(recipe_by_id_, id);
  if (recipe == nullptr) consolePrintf("Not able to find recipe :%d\n", id);
  return recipe;
}

EquipmentGroup* ModelData::GetLotStepGroup(const Lot* lot) const {
  if (lot == nullptr) return nullptr;
  Step* step = GetStep(lot->GetStepId());
  return step == nullptr ? nullptr : step->GetEquipmentGroup();
}

ProductGroup* ModelData::FindProductGroup(int level, const std::string& name) const {
  auto it = product_group_by_level_.find(level);
  return it == product_group_by_level_.end() ? nullptr : FindIn(it->second, name);
}

Route* ModelData::FindRoute(const std::string& name) const {
  for (const auto& [fab, routes] : route_by_fab_) {
    if (Route* route = FindIn(routes, name)) return route;
  }
  return nullptr;
}

EquipmentGroup* ModelData::FindEquipmentGroup(const std::string& fab_name,
                                              const std::string& group_name) const {
  Fab* fab = FindFab(fab_name);
  if (fab == nullptr) return nullptr;
  auto it = group_by_fab_.find(fab);
  return it == group_by_fab_.end() ? nullptr : FindIn(it->second, group_name);
}

// --- companions and configuration -----------------------------------------

void ModelData::SetModelFolder(std::string folder) { model_folder_ = std::move(folder); }

void ModelData::SetModelConfig(std::unique_ptr<ModelConfig> config) {
  config_ = std::move(config);
}

void ModelData::SetOutputSwitches(std::unique_ptr<OutputSwitches> switches) {
  output_switches_ = std::move(switches);
}

void ModelData::SetDedicationManager(std::unique_ptr<DedicationManager> manager) {
  dedication_ = std::move(manager);
}

const ModelConfig& ModelData::Config() const {
  static const ModelConfig defaults;
  return config_ ? *config_ : defaults;
}

int64_t ModelData::GetStartTime() const { return Config().GetStartTime(); }
int64_t ModelData::GetEndTime() const { return Config().GetEndTime(); }
int ModelData::GetReportIntervalHours() const { return Config().GetReportIntervalHours(); }
int64_t ModelData::GetReportStartTime() const { return Config().GetReportStartTime(); }
int64_t ModelData::GetFirstReportEnd() const { return Config().GetFirstReportEnd(); }
bool ModelData::IsInTracePeriod(int64_t time) const { return Config().IsInTracePeriod(time); }
bool ModelData::IsStatisticsReset() const { return Config().IsStatisticsReset(); }
bool ModelData::IsRestartScrapLot() const { return Config().IsRestartScrapLot(); }
bool ModelData::IsReportIncludePartialCompleteLot() const {
  return Config().IsReportIncludePartialCompleteLot();
}
int64_t ModelData::GetDispatchInterval() const { return Config().GetDispatchInterval(); }
int ModelData::GetDispatchWipThreshold() const { return Config().GetDispatchWipThreshold(); }
std::string ModelData::GetDispatchDll() const { return Config().GetDispatchDll(); }
bool ModelData::HasDispatchPlugin() const { return !Config().GetDispatchDll().empty(); }
std::string ModelData::GetPipeServerName() const { return Config().GetPipeServerName(); }
std::string ModelData::GetPipeStatName() const { return Config().GetPipeStatName(); }
std::string ModelData::GetPipeCallbackName() const { return Config().GetPipeCallbackName(); }
int ModelData::GetPipeTimeout() const { return Config().GetPipeTimeout(); }

bool ModelData::IsOutputOn(int number) const {
  return output_switches_ == nullptr || output_switches_->IsOn(number);
}

bool ModelData::IsTraceOutputOn(int number) const {
  if (output_switches_ == nullptr) return true;
  return number >= SWITCH_STAT_ROLLING && number <= SWITCH_STAT_SIMULATOR &&
         output_switches_->IsOn(number);
}

bool ModelData::IsStepWithoutRateChoice(const Step* step) const {
  return !(GetOption(OPTION_ALTERNATIVE_BY_RATE) && step != nullptr && step->IsAlternativeByRate());
}

double ModelData::SampleLoadTime(Equipment* equipment) const {
  return equipment == nullptr ? 0.0 : equipment->SampleLoadTime();
}

double ModelData::SampleUnloadTime(Equipment* equipment) const {
  return equipment == nullptr ? 0.0 : equipment->SampleUnloadTime();
}

// --- table files ----------------------------------------------------------

void ModelData::AddTableFile(TableId table, std::string path) {
  table_files_[table].push_back(std::move(path));
}

std::vector<std::string> ModelData::GetTableFiles(TableId table) const {
  auto it = table_files_.find(table);
  return it == table_files_.end() ? std::vector<std::string>() : it->second;
}

// --- random streams ---------------------------------------------------------

namespace {
std::string RandomStateKey(const std::string& scope, const std::string& name) {
  return (scope.empty() ? std::string("Global") : scope) + "|" + name;
}
}  // namespace

bool ModelData::GetRandomStream(std::mt19937& engine, const std::string& scope,
                                const std::string& name) {
  auto saved = random_states_.find(RandomStateKey(scope, name));
  if (saved != random_states_.end()) {
    RandomStream::LoadState(engine, saved->second);
    return true;
  }
  if (!config_) config_ = std::make_unique<ModelConfig>();
  RandomStream::Seed(engine, config_->NextSeed());
  return false;
}

void ModelData::SetRandomState(const std::string& scope, const std::string& name,
                               std::string state) {
  random_states_[RandomStateKey(scope, name)] = std::move(state);
}

// --- lot names --------------------------------------------------------------

void ModelData::RegisterLotName(const std::string& name, int kind) {
  auto number_new_name = [&name](std::map<std::string, int>& numbers,
                                 std::map<int, std::string>& names, IdCounter& counter) {
    if (numbers.count(name) != 0) return;
    const int number = counter.Next();
    numbers[name] = number;
    names[number] = name;
  };
  if (kind == LOT_NAME) {
    number_new_name(lot_number_of_, lot_name_of_, lotNameNumbers);
  }
  if (kind == LOT_TYPE_NAME) {
    number_new_name(lot_type_number_of_, lot_type_name_of_, lotTypeNumbers);
  }
}

int ModelData::GetLotNumber(const std::string& name, int kind) const {
  const std::map<std::string, int>* numbers = kind == LOT_NAME        ? &lot_number_of_
                                              : kind == LOT_TYPE_NAME ? &lot_type_number_of_
                                                                      : nullptr;
  if (numbers == nullptr) return -1;
  auto it = numbers->find(name);
  return it == numbers->end() ? -1 : it->second;
}

std::string ModelData::GetLotNameOf(int number, int kind) const {
  const std::map<int, std::string>* names = kind == LOT_NAME        ? &lot_name_of_
                                            : kind == LOT_TYPE_NAME ? &lot_type_name_of_
                                                                    : nullptr;
  if (names == nullptr) return std::string();
  auto it = names->find(number);
  return it == names->end() ? std::string() : it->second;
}

std::map<int, std::string> ModelData::GetLotNameTable(int kind) const {
  if (kind == LOT_NAME) return lot_name_of_;
  if (kind == LOT_TYPE_NAME) return lot_type_name_of_;
  return {};
}

RandomVariable* ModelData::MakeDistribution(const std::string& text, double a, double b) {
  std::unique_ptr<RandomVariable> variable = ::MakeDistribution(text, a, b, distributions_);
  if (!variable) return nullptr;
  random_variables_.push_back(std::move(variable));
  return random_variables_.back().get();
}

int64_t ModelData::ParseDateTime(const std::string& text) const {
  return ::ParseDateTime(text, config_ ? std::optional<int64_t>(config_->GetEndTime()) : std::nullopt);
}

void ModelData::WriteWarningFile(const std::string& table, const std::vector<std::string>& lines,
                                 bool append) const {
  ::WriteWarningFile(model_folder_, table, lines, append,
                     !output_switches_ || output_switches_->IsOn(SWITCH_WARNING_FILE));
}
