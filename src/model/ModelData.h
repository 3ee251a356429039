#pragma once
// The model store: the one process-wide object that holds the whole factory
// model. The table readers create the records and hand them over here; from
// then on every part of the system reaches them by id (a record's id is its
// slot in the vector of its kind), by name, or as a list of all records of a
// kind.
//
// Rules shared by every kind:
// - Registration (Add...) files a record at the slot of its id, growing the
//   vector with null slots, and maps its name where the kind has a name map.
//   A later record under the same id or name replaces the earlier one there;
//   both stay reachable by their own ids.
// - Getters by id give null for a negative id, an id past the end and an empty
//   slot. Only the route and recipe getters say so on standard output.
// - Finders by name give null for an unknown name and never create entries.
//   Names are looked up while the model loads; the simulation works by id.
// - Registration does not fill the lists of all records: a reader appends the
//   records it reads with AppendToList, so that placeholder records stay out of
//   the lists. GetAll... returns a copy of a list, ViewAll... a read-only view
//   of the same list for callers that only iterate (no copy on a hot path).
//
// The store owns every record handed to it (registered or listed) until the
// process ends. It takes no lock: it is filled before the statistics thread
// starts and changed afterwards only on the simulation thread.
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <string_view>
#include <tuple>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "model/Distribution.h"
#include "model/RandomVariable.h"
#include "model/RecordIdLess.h"
#include "model/Reticle.h"
#include "model/SlotPool.h"
#include "model/TableId.h"

class AlternativeOption;
class BankStepCondition;
class BatchSetup;
class BranchOption;
class CapacityReduction;
class Chamber;
class DedicationManager;
class Distribution;
class EfficiencyPeriod;
class Equipment;
class EquipmentCounter;
class EquipmentGroup;
class EquipmentTime;
class Fab;
class FlowModification;
class GroupMembership;
class Kanban;
class LithoCluster;
class Location;
class Lot;
class LotAttributeTable;
class ModelConfig;
class Operation;
class OperatorGroup;
class OutputSwitches;
class Product;
class ProductChain;
class ProductGroup;
class PushPull;
class Recipe;
class RecipeGroup;
class RandomVariable;
class Reticle;
class Route;
class RuleAttributeStore;
class ScheduledDown;
class Setup;
class Shift;
class ShiftBreak;
class SnapshotLot;
class SplitRule;
class Stage;
class Step;
class TimeWindow;
class UnscheduledDown;
class UserDefineValueStore;
class WaferStart;
class WipLot;
class Workcenter;

// The option flags: which optional features the loaded model uses. Each is
// written by the reader of its table; a flag never written reads false.
enum ModelOption : int {
  OPTION_TIME_WINDOW = 0,
  OPTION_KANBAN = 1,
  OPTION_BANK_STEP = 2,
  OPTION_VIRTUAL_BATCHING = 3,
  OPTION_LOT_ATTRIBUTE = 4,
  OPTION_LITHO_CLUSTER = 5,
  // 6 is never set or read.
  OPTION_SHIFT = 7,
  OPTION_ALTERNATIVE_GROUP = 8,
  OPTION_SCHEDULE_DISPATCH = 9,
  OPTION_ALTERNATIVE_BY_RATE = 10,
  OPTION_SPLIT = 11,
  OPTION_REWORK = 12,
  OPTION_GROUP_DISPATCH_POLICY = 13,
  OPTION_PUSH_PULL = 14,
  OPTION_PIPE = 15,
};

// The two numbering kinds of RegisterLotName.
enum LotNameKind : int {
  LOT_NAME = 0,
  LOT_TYPE_NAME = 1,
};

// The activities an operator group is assigned to per shift and equipment.
enum OperatorActivity : int {
  OPERATOR_LOAD = 0,
  OPERATOR_UNLOAD = 1,
  OPERATOR_PROCESS = 2,
};

// The step at which a lot enters the route: its first step, or the branch
// group step (else the alternative group step) that the first step is an
// option of, when that group has a step. A route without steps prints
// "<name> has no steps " and ends the run. Null for a null route.
Step* FirstStepOfRoute(const Route* route);
// FirstStepOfRoute for a null step, else the step's successor (null after
// the last step). A route without steps ends the run as above.
Step* NextStepOfRoute(const Route* route, const Step* step);

class ModelData {
 public:
  template <class Record>
  using NameMap = std::map<std::string, Record*>;
  template <class Record>
  using FabMap = std::map<Fab*, NameMap<Record>, RecordIdLess>;
  using RouteDedicationTable =
      std::map<Recipe*, std::map<EquipmentGroup*, bool, RecordIdLess>, RecordIdLess>;
  using EquipmentGroupSet = std::set<EquipmentGroup*, RecordIdLess>;
  using WorkcenterSet = std::set<Workcenter*, RecordIdLess>;
  using EquipmentSet = std::set<Equipment*, RecordIdLess>;

  // The process-wide store, created empty on first use (thread-safe). It is
  // never destroyed, so records stay valid for every object that outlives the
  // static-destruction phase.
  static ModelData* GetInstance();

  // Fills the store from the model folder: the configuration file and every
  // table it names, read in one fixed order (see input/ModelLoader.h). Once
  // per process, on GetInstance's store; a fatal data problem stops the run.
  // Defined with the table readers (library zm_input), which sit above the
  // store: a program that calls it links them.
  void Load(std::string folder);

  // Brings the process-wide state of the model back to what it was at process
  // start, for the next test case: the store is emptied and its records are
  // deleted, every record kind's id counter restarts below its first id, the
  // lot-name numbering restarts at 0 and the user-defined values are cleared.
  static void ResetForTests();

  // A store of its own, for tests; it deletes its records when destroyed.
  ModelData();
  ~ModelData();
  ModelData(const ModelData&) = delete;
  ModelData& operator=(const ModelData&) = delete;

  // Option flags.
  // Read on hot paths: the named flags are bits of one word.
  bool GetOption(int option) const {
    if (option >= 0 && option < kOptionBits) return (option_bits_ >> option & 1u) != 0;
    return GetOtherOption(option);
  }
  void SetOption(int option, bool on);

  // Registration. Null records are ignored.
  void AddProduct(Product* product);
  void AddProductGroup(ProductGroup* group);  // by level, then name
  void AddProductChain(ProductChain* chain);
  void AddEquipmentGroup(EquipmentGroup* group);  // by fab, then name
  void AddEquipment(Equipment* equipment);        // by EQPT_ID
  void AddEquipmentCounter(const std::string& name, EquipmentCounter* counter);
  void AddGroupMembership(GroupMembership* membership);
  void AddEfficiencyPeriod(EfficiencyPeriod* period);
  void AddChamber(Chamber* chamber);
  void AddLocation(Location* location);
  void AddFab(Fab* fab);
  // The record of that name, created and registered when there is none. A
  // new fab is also appended to the list of fabs and gets an empty entry
  // among the groups by fab; a new setup is appended to the list of setups;
  // a new location is only registered.
  Fab* FindOrAddFab(const std::string& name);
  Location* FindOrAddLocation(const std::string& name);
  Setup* FindOrAddSetup(const std::string& name);
  void AddSetup(Setup* setup);
  void AddRecipe(Recipe* recipe);
  void AddStage(Stage* stage);
  void AddBatchSetup(BatchSetup* batch_setup);
  // By fab, then name; also gives the route an empty dedication table.
  void AddRoute(Route* route);
  void AddStep(Step* step);  // by global step id
  void AddSplitRule(SplitRule* rule);
  void AddEquipmentTime(EquipmentTime* entry);
  void AddOperatorGroup(OperatorGroup* group);
  void AddShift(Shift* shift);
  void AddReticle(Reticle* reticle);
  void AddOperation(Operation* operation);
  void AddTimeWindow(TimeWindow* window);
  void AddPushPull(PushPull* segment);
  void AddKanban(Kanban* kanban);  // by id only; the kanban reader names it
  void AddKanbanName(const std::string& name, Kanban* kanban);
  void AddBankStepCondition(BankStepCondition* condition);
  void AddLithoCluster(LithoCluster* cluster);
  void AddRecipeGroup(RecipeGroup* group);
  void AddWorkcenter(Workcenter* workcenter);
  void AddWipLot(WipLot* lot);                // by WIP id and by lot id
  void AddSnapshotLot(SnapshotLot* lot);      // by lot id
  void AddWaferStart(WaferStart* start);      // by lot id
  // A rate-based entry: kept alive only, not indexed by lot id (its lots are
  // named at release).
  void AddRateWaferStart(WaferStart* start);
  // The downs of the down tables: the store only keeps them alive; their
  // equipment or chamber lists them.
  void AddScheduledDown(ScheduledDown* down);
  void AddUnscheduledDown(UnscheduledDown* down);
  void AddCapacityReduction(CapacityReduction* reduction);
  // A break of the shift_break table: kept alive whether or not its shift
  // takes it.
  void AddShiftBreak(ShiftBreak* shift_break);
  // A named distribution of the distribution tables, shared by every random
  // variable that names it.
  void AddNamedDistribution(const std::string& name, std::shared_ptr<Distribution> distribution);
  const NamedDistributions& GetNamedDistributions() const { return distributions_; }

  // The random variable of a "_DIST" cell (see ::MakeDistribution); the store
  // owns it. Null when the cell names none.
  RandomVariable* MakeDistribution(const std::string& text, double a, double b);
  // A date cell; an empty one reads as the model's end time once the
  // configuration exists.
  int64_t ParseDateTime(const std::string& text) const;
  // folder/table.warning, when the WARNING_FILE output switch is on. The
  // run's first write of a table's file replaces what an earlier run left,
  // even as an append.
  void WriteWarningFile(const std::string& table, const std::vector<std::string>& lines,
                        bool append) const;

  // The lists of all records, appended by the readers in reading order.
  void AppendToList(Fab* fab);
  void AppendToList(Product* product);
  void AppendToList(ProductGroup* group);  // under the group's level
  void AppendToList(ProductChain* chain);
  void AppendToList(Route* route);
  void AppendToList(Step* step);
  void AppendToList(Stage* stage);
  void AppendToList(Recipe* recipe);
  void AppendToList(Setup* setup);
  void AppendToList(BatchSetup* batch_setup);
  void AppendToList(EquipmentGroup* group);
  void AppendToList(Equipment* equipment);
  void AppendToList(EquipmentCounter* counter);
  void AppendToList(GroupMembership* membership);
  void AppendToList(EfficiencyPeriod* period);
  void AppendToList(Chamber* chamber);
  void AppendToList(SplitRule* rule);
  void AppendToList(OperatorGroup* group);
  void AppendToList(Shift* shift);
  void AppendToList(Reticle* reticle);
  void AppendToList(Operation* operation);
  void AppendToList(TimeWindow* window);
  void AppendToList(PushPull* segment);
  void AppendToList(Kanban* kanban);
  void AppendToList(LithoCluster* cluster);
  void AppendToList(RecipeGroup* group);
  void AppendToList(Workcenter* workcenter);
  void AppendToList(WipLot* lot);
  void AppendToList(SnapshotLot* lot);
  void AppendToList(BranchOption* option);
  void AppendToList(AlternativeOption* option);
  void AppendToList(FlowModification* modification);

  // Getters by id.
  Product* GetProduct(int id) const { return AtSlot(product_by_id_, id); }
  ProductChain* GetProductChain(int id) const { return AtSlot(product_chain_by_id_, id); }
  EquipmentGroup* GetEquipmentGroup(int id) const { return AtSlot(group_by_id_, id); }
  Equipment* GetEquipment(int id) const { return AtSlot(equipment_by_id_, id); }
  Step* GetStep(int id) const { return AtSlot(step_by_id_, id); }
  // Prints "Not able to find route :<id>" for a missing id.
  Route* GetRoute(int id) const;
  // GetRoute without the message, for queries that answer a missing route
  // with their own no-answer value.
  Route* RouteAt(int id) const { return AtSlot(route_by_id_, id); }
  // Prints "Not able to find recipe :<id>" for a missing id.
  Recipe* GetRecipe(int id) const;
  SplitRule* GetSplitRule(int id) const { return AtSlot(split_rule_by_id_, id); }
  Reticle* GetReticle(int id) const { return AtSlot(reticle_by_id_, id); }
  TimeWindow* GetTimeWindow(int id) const { return AtSlot(time_window_by_id_, id); }
  Kanban* GetKanban(int id) const { return AtSlot(kanban_by_id_, id); }
  Setup* GetSetup(int id) const { return AtSlot(setup_by_id_, id); }
  BatchSetup* GetBatchSetup(int id) const { return AtSlot(batch_setup_by_id_, id); }
  // The equipment group of the lot's current step; null when the step id is
  // not registered.
  EquipmentGroup* GetLotStepGroup(const Lot* lot) const;

  // Finders by name.
  Product* FindProduct(const std::string& name) const { return FindIn(product_by_name_, name); }
  ProductChain* FindProductChain(const std::string& name) const {
    return FindIn(product_chain_by_name_, name);
  }
  ProductGroup* FindProductGroup(int level, const std::string& name) const;
  // The fabs are searched in ascending fab id (a route without fab first);
  // the first fab that has a route of that name gives it.
  Route* FindRoute(const std::string& name) const;
  Recipe* FindRecipe(const std::string& name) const { return FindIn(recipe_by_name_, name); }
  EquipmentGroup* FindEquipmentGroup(const std::string& fab_name,
                                     const std::string& group_name) const;
  Equipment* FindEquipment(const std::string& name) const {
    return FindIn(equipment_by_name_, name);
  }
  EquipmentCounter* FindEquipmentCounter(const std::string& name) const {
    return FindIn(counter_by_name_, name);
  }
  Workcenter* FindWorkcenter(const std::string& name) const {
    return FindIn(workcenter_by_name_, name);
  }
  Kanban* FindKanban(const std::string& name) const { return FindIn(kanban_by_name_, name); }
  Operation* FindOperation(const std::string& name) const {
    auto it = operation_by_name_.find(name);
    return it == operation_by_name_.end() ? nullptr : it->second;
  }
  Fab* FindFab(const std::string& name) const { return FindIn(fab_by_name_, name); }
  Location* FindLocation(const std::string& name) const { return FindIn(location_by_name_, name); }
  Setup* FindSetup(const std::string& name) const { return FindIn(setup_by_name_, name); }
  Stage* FindStage(const std::string& name) const { return FindIn(stage_by_name_, name); }
  BatchSetup* FindBatchSetup(const std::string& name) const {
    return FindIn(batch_setup_by_name_, name);
  }
  OperatorGroup* FindOperatorGroup(const std::string& name) const {
    return FindIn(operator_group_by_name_, name);
  }
  Shift* FindShift(const std::string& name) const { return FindIn(shift_by_name_, name); }
  Reticle* FindReticle(const std::string& name) const { return FindIn(reticle_by_name_, name); }
  LithoCluster* FindLithoCluster(const std::string& name) const {
    return FindIn(litho_cluster_by_name_, name);
  }
  RecipeGroup* FindRecipeGroup(const std::string& name) const {
    return FindIn(recipe_group_by_name_, name);
  }
  WipLot* FindWipLot(const std::string& lot_id) const { return FindIn(wip_by_name_, lot_id); }
  SnapshotLot* FindSnapshotLot(const std::string& lot_id) const {
    return FindIn(snapshot_lot_by_name_, lot_id);
  }
  WaferStart* FindWaferStart(const std::string& lot_id) const {
    auto it = wafer_start_by_name_.find(lot_id);
    return it == wafer_start_by_name_.end() ? nullptr : it->second;
  }
  Distribution* FindNamedDistribution(const std::string& name) const {
    auto it = distributions_.find(name);
    return it == distributions_.end() ? nullptr : it->second.get();
  }

  // Lists of all records: copies, and views of the same lists.
  std::vector<Fab*> GetAllFabs() const { return fab_list_; }
  const std::vector<Fab*>& ViewAllFabs() const { return fab_list_; }
  std::vector<Product*> GetAllProducts() const { return product_list_; }
  const std::vector<Product*>& ViewAllProducts() const { return product_list_; }
  std::map<int, std::vector<ProductGroup*>> GetAllProductGroups() const {
    return product_group_list_;
  }
  std::vector<ProductChain*> GetAllProductChains() const { return product_chain_list_; }
  const std::vector<ProductChain*>& ViewAllProductChains() const { return product_chain_list_; }
  std::vector<Route*> GetAllRoutes() const { return route_list_; }
  const std::vector<Route*>& ViewAllRoutes() const { return route_list_; }
  std::vector<Step*> GetAllSteps() const { return step_list_; }
  const std::vector<Step*>& ViewAllSteps() const { return step_list_; }
  std::vector<Stage*> GetAllStages() const { return stage_list_; }
  const std::vector<Stage*>& ViewAllStages() const { return stage_list_; }
  std::vector<Recipe*> GetAllRecipes() const { return recipe_list_; }
  const std::vector<Recipe*>& ViewAllRecipes() const { return recipe_list_; }
  std::vector<Setup*> GetAllSetups() const { return setup_list_; }
  const std::vector<Setup*>& ViewAllSetups() const { return setup_list_; }
  std::vector<BatchSetup*> GetAllBatchSetups() const { return batch_setup_list_; }
  const std::vector<BatchSetup*>& ViewAllBatchSetups() const { return batch_setup_list_; }
  std::vector<EquipmentGroup*> GetAllEquipmentGroups() const { return group_list_; }
  const std::vector<EquipmentGroup*>& ViewAllEquipmentGroups() const { return group_list_; }
  std::vector<Equipment*> GetAllEquipment() const { return equipment_list_; }
  const std::vector<Equipment*>& ViewAllEquipment() const { return equipment_list_; }
  std::vector<EquipmentCounter*> GetAllEquipmentCounters() const { return counter_list_; }
  const std::vector<EquipmentCounter*>& ViewAllEquipmentCounters() const { return counter_list_; }
  std::vector<GroupMembership*> GetAllGroupMemberships() const { return membership_list_; }
  const std::vector<GroupMembership*>& ViewAllGroupMemberships() const { return membership_list_; }
  std::vector<EfficiencyPeriod*> GetAllEfficiencyPeriods() const { return efficiency_list_; }
  const std::vector<EfficiencyPeriod*>& ViewAllEfficiencyPeriods() const {
    return efficiency_list_;
  }
  std::vector<Chamber*> GetAllChambers() const { return chamber_list_; }
  const std::vector<Chamber*>& ViewAllChambers() const { return chamber_list_; }
  std::vector<SplitRule*> GetAllSplitRules() const { return split_rule_list_; }
  const std::vector<SplitRule*>& ViewAllSplitRules() const { return split_rule_list_; }
  std::vector<OperatorGroup*> GetAllOperatorGroups() const { return operator_group_list_; }
  const std::vector<OperatorGroup*>& ViewAllOperatorGroups() const { return operator_group_list_; }
  std::vector<Shift*> GetAllShifts() const { return shift_list_; }
  const std::vector<Shift*>& ViewAllShifts() const { return shift_list_; }
  std::vector<Reticle*> GetAllReticles() const { return reticle_list_; }
  const std::vector<Reticle*>& ViewAllReticles() const { return reticle_list_; }
  std::vector<Operation*> GetAllOperations() const { return operation_list_; }
  const std::vector<Operation*>& ViewAllOperations() const { return operation_list_; }
  std::vector<TimeWindow*> GetAllTimeWindows() const { return time_window_list_; }
  const std::vector<TimeWindow*>& ViewAllTimeWindows() const { return time_window_list_; }
  std::vector<PushPull*> GetAllPushPulls() const { return push_pull_list_; }
  const std::vector<PushPull*>& ViewAllPushPulls() const { return push_pull_list_; }
  std::vector<Kanban*> GetAllKanbans() const { return kanban_list_; }
  const std::vector<Kanban*>& ViewAllKanbans() const { return kanban_list_; }
  // The listed kanbans of the kanban's name (they share one pool of slots),
  // the kanban itself included, in list order; empty for a kanban not in
  // the list. Built at the first call after the list changed.
  const std::vector<const Kanban*>& ViewKanbansSharingName(const Kanban& kanban) const;
  std::vector<LithoCluster*> GetAllLithoClusters() const { return litho_cluster_list_; }
  const std::vector<LithoCluster*>& ViewAllLithoClusters() const { return litho_cluster_list_; }
  std::vector<RecipeGroup*> GetAllRecipeGroups() const { return recipe_group_list_; }
  const std::vector<RecipeGroup*>& ViewAllRecipeGroups() const { return recipe_group_list_; }
  std::vector<Workcenter*> GetAllWorkcenters() const { return workcenter_list_; }
  const std::vector<Workcenter*>& ViewAllWorkcenters() const { return workcenter_list_; }
  std::vector<WipLot*> GetAllWipLots() const { return wip_list_; }
  const std::vector<WipLot*>& ViewAllWipLots() const { return wip_list_; }
  // Puts the WIP list in WipLotBefore order; lots with equal keys keep their
  // order (a stable sort).
  void SortWipList();
  // Puts the shift list in start-time order; shifts that start together keep
  // their order (a stable sort).
  void SortShiftList();
  std::vector<SnapshotLot*> GetAllSnapshotLots() const { return snapshot_lot_list_; }
  const std::vector<SnapshotLot*>& ViewAllSnapshotLots() const { return snapshot_lot_list_; }
  std::vector<BranchOption*> GetAllBranchOptions() const { return branch_option_list_; }
  const std::vector<BranchOption*>& ViewAllBranchOptions() const { return branch_option_list_; }
  std::vector<AlternativeOption*> GetAllAlternativeOptions() const {
    return alternative_option_list_;
  }
  const std::vector<AlternativeOption*>& ViewAllAlternativeOptions() const {
    return alternative_option_list_;
  }
  const std::vector<FlowModification*>& ViewAllFlowModifications() const {
    return flow_modification_list_;
  }

  // Counts: sizes of the id vectors, empty slots included.
  int GetGroupCount() const { return static_cast<int>(group_by_id_.size()); }
  int GetEquipmentCount() const { return static_cast<int>(equipment_by_id_.size()); }
  int GetRouteCount() const { return static_cast<int>(route_by_id_.size()); }
  int GetStepSlotCount() const { return static_cast<int>(step_by_id_.size()); }
  int GetPushPullCount() const { return static_cast<int>(push_pull_by_id_.size()); }

  // Creates the placeholder records, each the first record of its kind, in
  // this order: product groups "*" at levels 0 and 1, product "*" (of those
  // groups), recipe, batch setup and setup "*", then "DEFAULT_NO_VALUE" as
  // location, fab, operator group (compliance score INT32_MAX), route (no
  // fab), step (of that route, not appended to it), reticle (quantity 0),
  // stage, recipe group and time window (default route, default step as
  // start and end, no time limit, priority 9999). Each is registered like a
  // record read from a table, so that a cell naming it finds it, but none is
  // in a list of all records. The first step of loading; a second call does
  // nothing.
  void CreateDefaultObjects();

  // The placeholder records ("*" and "DEFAULT_NO_VALUE"); null until they are
  // created.
  Product* GetDefaultProduct() const { return default_product_; }
  Route* GetDefaultRoute() const { return default_route_; }
  Step* GetDefaultStep() const { return default_step_; }
  Recipe* GetDefaultRecipe() const { return default_recipe_; }
  RecipeGroup* GetDefaultRecipeGroup() const { return default_recipe_group_; }
  Stage* GetDefaultStage() const { return default_stage_; }
  BatchSetup* GetDefaultBatchSetup() const { return default_batch_setup_; }
  Fab* GetDefaultFab() const { return default_fab_; }
  OperatorGroup* GetDefaultOperatorGroup() const { return default_operator_group_; }
  Reticle* GetDefaultReticle() const { return default_reticle_; }
  TimeWindow* GetDefaultTimeWindow() const { return default_time_window_; }
  Setup* GetDefaultSetup() const { return default_setup_; }
  Location* GetDefaultLocation() const { return default_location_; }

  // Companion objects and the model folder. The store owns the configuration,
  // the output switches and the dedication manager; the user-defined value
  // store is process-wide and only referred to.
  const std::string& GetModelFolder() const { return model_folder_; }
  void SetModelFolder(std::string folder);
  ModelConfig* GetModelConfig() const { return config_.get(); }
  void SetModelConfig(std::unique_ptr<ModelConfig> config);
  OutputSwitches* GetOutputSwitches() const { return output_switches_.get(); }
  void SetOutputSwitches(std::unique_ptr<OutputSwitches> switches);
  DedicationManager* GetDedicationManager() const { return dedication_.get(); }
  void SetDedicationManager(std::unique_ptr<DedicationManager> manager);
  UserDefineValueStore* GetUserDefineValueStore() const { return user_values_; }
  void SetUserDefineValueStore(UserDefineValueStore* store) { user_values_ = store; }
  // The dispatch-rule attribute records with their indexes, and the lot
  // attributes with their sampling; both exist as long as the store.
  RuleAttributeStore& GetRuleAttributeStore() { return *rule_attributes_; }
  const RuleAttributeStore& GetRuleAttributeStore() const { return *rule_attributes_; }
  LotAttributeTable& GetLotAttributes() { return *lot_attributes_; }
  const LotAttributeTable& GetLotAttributes() const { return *lot_attributes_; }

  // Values of the model configuration. While no configuration exists they are
  // the configuration's defaults.
  int64_t GetStartTime() const;
  int64_t GetEndTime() const;
  int GetReportIntervalHours() const;
  int64_t GetReportStartTime() const;
  int64_t GetFirstReportEnd() const;
  bool IsInTracePeriod(int64_t time) const;
  int64_t GetTraceStart() const;
  int64_t GetTraceEnd() const;
  bool IsStatisticsReset() const;
  bool IsRestartScrapLot() const;
  bool IsReportIncludePartialCompleteLot() const;
  int64_t GetDispatchInterval() const;
  int GetDispatchWipThreshold() const;
  std::string GetDispatchDll() const;
  bool HasDispatchPlugin() const;
  std::string GetPipeServerName() const;
  std::string GetPipeStatName() const;
  std::string GetPipeCallbackName() const;
  int GetPipeTimeout() const;

  // Output switches (0 to 25). Before the switches exist every switch counts
  // as on. The trace test answers only for the trace switches 20 to 25.
  bool IsOutputOn(int number) const;
  bool IsTraceOutputOn(int number) const;

  // False when alternatives are chosen by rate (option 10) and the step is
  // marked for it; true otherwise, and for a null step.
  bool IsStepWithoutRateChoice(const Step* step) const;

  // A draw of the equipment's load (unload) time with its own engine; 0.0
  // for a null equipment or one without that time.
  double SampleLoadTime(Equipment* equipment) const;
  double SampleUnloadTime(Equipment* equipment) const;

  // The files of each input table, in the order of the configuration file.
  void AddTableFile(TableId table, std::string path);
  bool HasTableFiles(TableId table) const { return table_files_.count(table) != 0; }
  // Empty for a table that no line named.
  std::vector<std::string> GetTableFiles(TableId table) const;

  // --- process flow -------------------------------------------------------
  // The rejected-row register: lines of a table's files that the table's
  // first pass rejected, by file path as configured and line number (the
  // header is line 0), so that the later passes over the same files skip them.
  void AddRejectedRow(TableId table, const std::string& path, int line);
  bool IsRejectedRow(TableId table, const std::string& path, int line) const;
  // Null when no line of the file was rejected.
  const std::set<int>* FindRejectedRows(TableId table, const std::string& path) const;
  // True the first time a configured path that cannot be opened is noted, so
  // that a table read in several passes names the file once per run.
  bool NoteUnopenableFile(const std::string& path) { return unopenable_files_.insert(path).second; }

  // The record of that name, created, registered and appended to the list of
  // its kind when there is none (the empty name included).
  Recipe* FindOrAddRecipe(const std::string& name);
  Stage* FindOrAddStage(const std::string& name);
  BatchSetup* FindOrAddBatchSetup(const std::string& name);
  Workcenter* FindOrAddWorkcenter(const std::string& name);
  Operation* FindOrAddOperation(const std::string& name);
  // The same, taking over the name when the record is new.
  Operation* FindOrAddOperation(std::string&& name);

  // The route of that name in the fab's route map (a null fab is the map of
  // the default route); null when none.
  Route* FindRouteInFab(Fab* fab, const std::string& name) const;
  // Every route of the fabs' route maps, by fab id (no fab first), then name.
  std::vector<Route*> GetFabRoutes() const;
  // Head steps, one per route and STEP name, filed by the process-flow step
  // resolution as it makes them (a second head step of the same route and
  // name replaces the first). FindHeadStep gives null for a null route and
  // for a route or name without head step; it is a load-time lookup.
  void AddHeadStep(Step* head);
  Step* FindHeadStep(const Route* route, const std::string& name) const;
  // Takes the route out of the list of all routes and out of its fab's route
  // map. It stays owned by the store and reachable by its id.
  void RemoveRoute(Route* route);
  // Takes the product out of the product-name index (only when the name
  // still maps to it). It stays listed and reachable by its id.
  void RemoveProductName(const Product* product);

  // The recipe group of a recipe (recipe_group table: a later group of the
  // same recipe replaces the earlier one); null when it has none.
  void SetRecipeGroupOf(Recipe* recipe, RecipeGroup* group);
  RecipeGroup* GetRecipeGroupOf(const Recipe* recipe) const;

  // A store-owned variable around the distribution, for variables that no
  // distribution cell describes (the choice variables of the process flow).
  RandomVariable* AddRandomVariable(std::shared_ptr<Distribution> distribution);

  // Random streams. Gives the engine its starting state for (scope, name),
  // an empty scope standing for "Global": the saved state of that key when
  // one is stored (true), otherwise a seed that is the master engine's next
  // output (false). The master engine is the configuration's; without a
  // configuration a default one (seed 5489) is created. A saved state with
  // fewer than 624 numbers throws std::invalid_argument.
  bool GetRandomStream(RandomEngine& engine, const std::string& scope, const std::string& name);
  // The same choice without an engine, for owners that build theirs only
  // at the first draw: the saved state of the key (valid while the store
  // lives), or null with the master engine's next output in seed.
  const std::string* ReserveRandomStream(const std::string& scope, const std::string& name,
                                         uint32_t& seed);
  // Stores a saved state under scope "|" name (empty scope: "Global"); a
  // later state of the same key replaces the earlier one.
  void SetRandomState(const std::string& scope, const std::string& name, std::string state);
  const std::map<std::string, std::string>& GetRandomStates() const { return random_states_; }

  // Numbering of lot names (kind 0) and lot types (kind 1). Each kind numbers
  // names from 0 in the order they are first registered; a known name keeps
  // its number. Any other kind does nothing, has no numbers and no names.
  void RegisterLotName(const std::string& name, int kind);
  int GetLotNumber(const std::string& name, int kind) const;  // -1 when none
  // The same for a lot's own name or type, remembered on the lot once
  // found.
  int GetLotNumber(const Lot& lot, int kind) const;
  std::string GetLotNameOf(int number, int kind) const;       // empty when none
  const std::map<int, std::string>& GetLotNameTable(int kind) const;

  // --- relations between records ---------------------------------------
  // The readers fill them while the model loads; the queries below read them
  // during the run, many of them per dispatch or lot move, so every map is
  // indexed by record id (a vector slot or an id key) and no query looks a
  // name up. Null records are ignored by the fillers; a query on a null
  // record or a key without entry answers empty, null, false or -1. Sets of
  // records are ordered by id.

  // Fillers.
  void AddRouteProduct(Route* route, Product* product);
  void AddRecipeStep(Recipe* recipe, Step* step);
  void AddEquipmentTimeOf(Equipment* equipment, EquipmentTime* entry);
  // The travel-time variable (seconds) between two locations; replaces an
  // earlier one of the pair.
  void SetTravelTime(Location* from, Location* to, RandomVariable* time);
  // The operator group that does the activity on the equipment in the shift;
  // replaces an earlier one (the caller reports the conflict).
  void SetShiftOperator(int activity, Shift* shift, Equipment* equipment, OperatorGroup* group);
  // Gives the shift its row of every activity at once, one slot per
  // equipment id below equipment_slots, so that the rows of a long run of
  // shifts hold no spare capacity.
  void ReserveShiftOperators(const Shift* shift, size_t equipment_slots);
  // The group set for the activity, shift and equipment; null when none.
  OperatorGroup* FindShiftOperator(int activity, const Shift* shift,
                                   const Equipment* equipment) const;
  void AddGroupOfOperatorGroup(OperatorGroup* operator_group, EquipmentGroup* group);
  void AddGroupOfReticle(Reticle* reticle, EquipmentGroup* group);
  // The recipe reticle tables: per recipe that the reticle_param table names,
  // one table per step that runs the recipe and has been given a reticle,
  // and one under the default step that collects the reticles given for
  // every step of the recipe. The store owns them. ReticleTableAt makes the
  // table on first use and makes it the step's reticle needs (never the
  // default step's: it runs no recipe); both return null for a null recipe
  // or step.
  ReticleNeeds* ReticleTableAt(Recipe* recipe, Step* step);
  const ReticleNeeds* FindReticleTable(const Recipe* recipe, const Step* step) const;
  // Records that the equipment belongs to the group in some period (the
  // periods themselves are the memberships of the list).
  void AddEquipmentToGroup(EquipmentGroup* group, Equipment* equipment);
  void AddWorkcenterOfGroup(EquipmentGroup* group, Workcenter* workcenter);
  void AddNextWorkcenterOfGroup(EquipmentGroup* group, Workcenter* workcenter);
  void AddNextWorkcenterOf(Workcenter* workcenter, Workcenter* next);
  void AddTimeWindowStartingAt(Step* step, TimeWindow* window);
  void AddTimeWindowEndingAt(Step* step, TimeWindow* window);
  void AddTimeWindowOfRoute(Route* route, TimeWindow* window);
  void AddPushPullStartingAt(Step* step, PushPull* segment);
  void AddPushPullEndingAt(Step* step, PushPull* segment);
  void AddKanbanStartingAt(Step* step, Kanban* kanban);
  void AddKanbanEndingAt(Step* step, Kanban* kanban);
  void AddKanbanOfRoute(Route* route, Kanban* kanban);
  void AddPushPullOfRoute(Route* route, PushPull* segment);
  // Under the equipment group of the kanban's start step.
  void AddKanbanOfGroup(EquipmentGroup* group, Kanban* kanban);
  // The group id of the push-pull segments of one PULL_NAME: the id given
  // with the name's first call, returned by every later call.
  int JoinPullGroup(const std::string& pull_name, int id);
  // The bank-step condition of the step; a later one replaces it.
  void SetBankStepCondition(Step* step, BankStepCondition* condition);
  void AddBatchIdOfLot(const std::string& lot_name, int batch_id);
  void SetStepEntry(Product* product, Route* route, Step* step, Operation* operation);
  void SetGroupEntry(Product* product, EquipmentGroup* group, Operation* operation);
  void SetOperationForLotType(int lot_type, Step* step, Operation* operation);

  // Reticles that the lot's current step needs for the lot's product, in id
  // order; empty unless the lot's recipe, product and step all exist (a
  // missing recipe prints as GetRecipe does) and the step's needs name the
  // product. The second form appends their ids.
  std::vector<Reticle*> GetLotReticles(const Lot* lot) const;
  void AppendLotReticleIds(const Lot* lot, std::vector<int>& ids) const;
  // The same reticles without a copy: the set in the step's table, null when
  // it would be empty. Costs three id lookups and one map search; the set
  // lives as long as the store.
  const std::set<Reticle*, RecordIdLess>* FindLotReticles(const Lot* lot) const;
  RandomVariable* FindTravelTime(const Location* from, const Location* to) const;

  // The operator groups assigned to the equipment for the activity in each
  // of the shifts, in shift order; then the default operator group when the
  // equipment's operator needs have exactly one slot.
  std::vector<OperatorGroup*> GetOperatorGroupsForLoad(const std::vector<Shift*>& shifts,
                                                       const Equipment* equipment) const;
  std::vector<OperatorGroup*> GetOperatorGroupsForUnload(const std::vector<Shift*>& shifts,
                                                         const Equipment* equipment) const;
  std::vector<OperatorGroup*> GetOperatorGroupsForProcess(const std::vector<Shift*>& shifts,
                                                          const Equipment* equipment) const;
  // The same list for the activity (OPERATOR_LOAD, OPERATOR_PROCESS or
  // OPERATOR_UNLOAD), written over `groups`: a caller that asks at every
  // lot start keeps one vector and allocates nothing.
  void CollectOperatorGroups(int activity, const std::vector<Shift*>& shifts,
                             const Equipment* equipment, std::vector<OperatorGroup*>& groups) const;
  // The equipment groups an operator group serves (none for the default
  // operator group) and those whose steps need a reticle.
  EquipmentGroupSet GetGroupsOfOperatorGroup(const OperatorGroup* operator_group) const;
  EquipmentGroupSet GetGroupsOfReticle(const Reticle* reticle) const;

  // Group memberships. The two maps hold every (group, equipment) pair that
  // has at least one membership, whatever its period and chamber; the sets
  // are copies ordered by id, empty for a record without membership.
  EquipmentSet GetEquipmentOfGroup(const EquipmentGroup* group) const;
  EquipmentGroupSet GetGroupsOfEquipment(const Equipment* equipment) const;
  // The same sets without the copy, for a loop that changes no membership.
  const EquipmentSet& ViewEquipmentOfGroup(const EquipmentGroup* group) const;
  const EquipmentGroupSet& ViewGroupsOfEquipment(const Equipment* equipment) const;
  // The member of smallest id; null when the group has none.
  Equipment* GetFirstEquipmentOfGroup(const EquipmentGroup* group) const;
  // Whether some membership of the pair covers the time, both ends included;
  // a time before the start of the run counts as the start. The chamber of a
  // membership plays no part. Walks the list of memberships in table order.
  bool IsEquipmentInGroupAt(const EquipmentGroup* group, const Equipment* equipment,
                            int64_t time) const;

  // Work centres of the steps an equipment group runs (WORK_CENTER, and
  // NEXT_WORK_CENTER), and those that follow a work centre. The set becomes a
  // copy of the entry; it is left as it was for a null pointer or an id
  // without slot.
  void GetWorkcentersOfGroup(const int* group_id, WorkcenterSet& workcenters) const;
  void GetNextWorkcentersOfGroup(const int* group_id, WorkcenterSet& workcenters) const;
  void GetNextWorkcentersOf(const Workcenter* workcenter, WorkcenterSet& workcenters) const;

  // Time windows. A window (or kanban) covers a step of its route whose
  // position is after its start step's and not after its end step's.
  bool IsTimeWindowStart(const Step* step) const;
  bool IsTimeWindowEnd(const Step* step) const;
  // Both answers at once: kWindowStarts and kWindowEnds, 0 for a null step.
  static constexpr uint8_t kWindowStarts = 1;
  static constexpr uint8_t kWindowEnds = 2;
  uint8_t StepWindowMarks(const Step* step) const;
  std::vector<TimeWindow*> GetTimeWindowsStartingAt(const Step* step) const;
  std::vector<TimeWindow*> GetTimeWindowsEndingAt(const Step* step) const;
  const std::vector<TimeWindow*>& ViewTimeWindowsStartingAt(const Step* step) const;
  const std::vector<TimeWindow*>& ViewTimeWindowsEndingAt(const Step* step) const;
  // The windows of the step's route that cover it, in the route's order.
  std::vector<TimeWindow*> GetRouteTimeWindows(const Step* step) const;
  // Appends the ids of the window and of every window reachable through the
  // linked windows, each once, in id order; nothing for an unknown id.
  void GetLinkedTimeWindowIds(int window_id, std::vector<int>& ids) const;
  // Appends the ids of the window's covered steps in their order.
  void GetTimeWindowStepIds(int window_id, std::vector<int>& ids) const;

  // Push-pull segments. The forms by step id take a sub-step as its group
  // step.
  std::vector<PushPull*> GetPushPullsAt(const Step* step) const;
  std::vector<PushPull*> GetPushPullsEndingAt(const Step* step) const;
  bool IsPushPullStart(int step_id) const;
  bool IsPushPullEnd(int step_id) const;
  // The pull number of the first segment ending at the step, else of the
  // first starting there, else -1.
  int GetPullNumberAt(int step_id) const;
  int GetPullWip(int push_pull_id) const;  // 0 for an unknown id
  // The group of the segment's end step, or of its first sub-step.
  EquipmentGroup* GetPushPullEndGroup(int push_pull_id) const;

  // Kanbans.
  std::vector<Kanban*> GetKanbansAt(const Step* step) const;
  std::vector<Kanban*> GetKanbansEndingAt(const Step* step) const;
  const std::vector<Kanban*>& ViewKanbansAt(const Step* step) const;
  // Whether some step starts a kanban: without one, a lot's moves need not
  // look up their step's kanbans at all.
  bool HasKanbanStarts() const { return !kanbans_starting_at_.empty(); }
  const std::vector<Kanban*>& ViewKanbansEndingAt(const Step* step) const;
  // The kanbans of the step's route that cover it, in the route's order.
  std::vector<Kanban*> GetRouteKanbans(const Step* step) const;
  const std::vector<Kanban*>& ViewKanbansOfGroup(const EquipmentGroup* group) const;
  const std::vector<PushPull*>& ViewRoutePushPulls(const Route* route) const;
  // The group id of the PULL_NAME; -1 when no segment has the name.
  int FindPullGroup(const std::string& pull_name) const;

  // The step's bank condition when banking is on (option 2) and the
  // condition's in-days limit, which the reader stores in seconds, is below
  // the duration; otherwise null.
  BankStepCondition* GetBankStepCondition(const Step* step, int64_t duration) const;

  std::vector<Step*> GetRecipeEntries(const Recipe* recipe) const;
  std::vector<Product*> GetRouteProducts(const Route* route) const;
  std::vector<EquipmentTime*> GetEquipmentList(const Equipment* equipment) const;
  std::set<int> GetBatchIdsOfLot(const std::string& lot_name) const;

  // Whether the agent lets lots of the route and recipe queue at the group.
  // Always true unless the pipe interface is on (option 15); with it on, the
  // flag that the agent set, and false (now stored) when it never set one.
  bool GetRouteDedicationFlag(const Route* route, Recipe* recipe, EquipmentGroup* group);
  void SetRouteDedicationFlag(const Route* route, Recipe* recipe, EquipmentGroup* group,
                              bool dedicated);
  // The dedication table of the product's route in its last fab (fab id
  // order) that has a route; empty for a null product.
  RouteDedicationTable GetProductDedicationTable(const Product* product) const;

  // Operations, the statistics keys of steps and groups. A sub-step is
  // looked up as its group step; a step without operation slot 4 has none.
  Operation* FindStepEntry(const Route* route, const Product* product, const Step* step) const;
  Operation* FindGroupEntry(const Product* product, const EquipmentGroup* group) const;
  Operation* FindOperationForLotType(int lot_type, const Step* step) const;

  bool HasSnapshotLot(const std::string& lot_id) const {
    return snapshot_lot_by_name_.count(lot_id) != 0;
  }

 private:
  void MarkStepWindow(const Step* step, const TimeWindow* window, uint8_t mark);
  struct OwnedRecord {
    void* record;
    void (*destroy)(void*);
  };

  template <class Record>
  static Record* AtSlot(const std::vector<Record*>& slots, int id) {
    // A negative id compares as a huge unsigned value, so it is past the end.
    return static_cast<unsigned>(id) < slots.size() ? slots[static_cast<unsigned>(id)] : nullptr;
  }
  template <class Record>
  static Record* FindIn(const NameMap<Record>& names, const std::string& name) {
    auto it = names.find(name);
    return it == names.end() ? nullptr : it->second;
  }
  const ModelConfig& Config() const;
  template <class Record>
  void Adopt(Record* record);
  template <class Record>
  bool Register(std::vector<Record*>& slots, Record* record);
  template <class Record>
  bool RegisterNamed(std::vector<Record*>& slots, NameMap<Record>& names, Record* record);
  template <class Record>
  void Append(std::vector<Record*>& list, Record* record);
  void ReleaseRecords();
  std::vector<OperatorGroup*> OperatorGroupsFor(int activity, const std::vector<Shift*>& shifts,
                                                const Equipment* equipment) const;

  // Records deleted with the store, in the order they were handed over.
  std::deque<OwnedRecord> owned_;  // a deque: a large load never copies it to grow

  std::unique_ptr<ModelConfig> config_;
  std::unique_ptr<OutputSwitches> output_switches_;
  std::unique_ptr<DedicationManager> dedication_;
  std::unique_ptr<RuleAttributeStore> rule_attributes_;
  std::unique_ptr<LotAttributeTable> lot_attributes_;
  UserDefineValueStore* user_values_ = nullptr;

  std::vector<Product*> product_by_id_;
  NameMap<Product> product_by_name_;
  std::vector<Product*> product_list_;

  std::vector<ProductChain*> product_chain_by_id_;
  NameMap<ProductChain> product_chain_by_name_;
  std::vector<ProductChain*> product_chain_list_;

  std::vector<ProductGroup*> product_group_by_id_;
  std::map<int, NameMap<ProductGroup>> product_group_by_level_;
  std::map<int, std::vector<ProductGroup*>> product_group_list_;

  std::vector<EquipmentGroup*> group_by_id_;
  FabMap<EquipmentGroup> group_by_fab_;
  std::vector<EquipmentGroup*> group_list_;

  std::vector<Equipment*> equipment_by_id_;
  NameMap<Equipment> equipment_by_name_;
  std::vector<Equipment*> equipment_list_;

  std::vector<EquipmentCounter*> counter_by_id_;
  NameMap<EquipmentCounter> counter_by_name_;
  std::vector<EquipmentCounter*> counter_list_;

  std::vector<GroupMembership*> membership_by_id_;
  std::vector<GroupMembership*> membership_list_;

  std::vector<EfficiencyPeriod*> efficiency_by_id_;
  std::vector<EfficiencyPeriod*> efficiency_list_;

  std::vector<Chamber*> chamber_by_id_;
  std::vector<Chamber*> chamber_list_;

  std::vector<Location*> location_by_id_;
  NameMap<Location> location_by_name_;

  Reticle* default_reticle_ = nullptr;
  Recipe* default_recipe_ = nullptr;
  Setup* default_setup_ = nullptr;
  Product* default_product_ = nullptr;
  Step* default_step_ = nullptr;
  Location* default_location_ = nullptr;
  Route* default_route_ = nullptr;
  Fab* default_fab_ = nullptr;
  OperatorGroup* default_operator_group_ = nullptr;
  Stage* default_stage_ = nullptr;
  RecipeGroup* default_recipe_group_ = nullptr;
  TimeWindow* default_time_window_ = nullptr;
  BatchSetup* default_batch_setup_ = nullptr;

  std::vector<Fab*> fab_by_id_;
  NameMap<Fab> fab_by_name_;
  std::vector<Fab*> fab_list_;

  std::vector<Setup*> setup_by_id_;
  NameMap<Setup> setup_by_name_;
  std::vector<Setup*> setup_list_;

  std::vector<Recipe*> recipe_by_id_;
  NameMap<Recipe> recipe_by_name_;
  std::vector<Recipe*> recipe_list_;

  // Indexed by route id: recipe -> equipment group -> dedicated by the agent.
  std::vector<RouteDedicationTable> route_dedication_;

  std::vector<Stage*> stage_by_id_;
  NameMap<Stage> stage_by_name_;
  std::vector<Stage*> stage_list_;

  std::vector<BatchSetup*> batch_setup_by_id_;
  NameMap<BatchSetup> batch_setup_by_name_;
  std::vector<BatchSetup*> batch_setup_list_;

  std::vector<Route*> route_by_id_;
  FabMap<Route> route_by_fab_;
  std::vector<Route*> route_list_;

  std::vector<Step*> step_by_id_;
  std::vector<Step*> step_list_;
  // By route id, then STEP name.
  std::map<int, std::unordered_map<std::string, Step*>> head_steps_;

  std::vector<SplitRule*> split_rule_by_id_;
  std::vector<SplitRule*> split_rule_list_;

  std::vector<EquipmentTime*> equipment_time_by_id_;

  std::vector<OperatorGroup*> operator_group_by_id_;
  NameMap<OperatorGroup> operator_group_by_name_;
  std::vector<OperatorGroup*> operator_group_list_;

  std::vector<Shift*> shift_by_id_;
  NameMap<Shift> shift_by_name_;
  std::vector<Shift*> shift_list_;

  std::vector<Reticle*> reticle_by_id_;
  NameMap<Reticle> reticle_by_name_;
  std::vector<Reticle*> reticle_list_;

  std::vector<Operation*> operation_by_id_;
  // Keyed by views of the operations' own names: the process flow makes an
  // operation per route step and product, so the map holds no second copy of
  // those long names.
  std::unordered_map<std::string_view, Operation*, std::hash<std::string_view>,
                     std::equal_to<std::string_view>,
                     SlotAllocator<std::pair<const std::string_view, Operation*>>>
      operation_by_name_;
  std::vector<Operation*> operation_list_;

  NamedDistributions distributions_;
  // A deque: a large load makes hundreds of thousands and never copies them to
  // grow.
  std::deque<std::unique_ptr<RandomVariable>> random_variables_;

  std::vector<BranchOption*> branch_option_list_;
  std::vector<AlternativeOption*> alternative_option_list_;
  std::vector<FlowModification*> flow_modification_list_;

  std::vector<TimeWindow*> time_window_by_id_;
  std::vector<TimeWindow*> time_window_list_;

  std::vector<PushPull*> push_pull_by_id_;
  std::vector<PushPull*> push_pull_list_;

  std::vector<Kanban*> kanban_by_id_;
  std::vector<Kanban*> kanban_list_;
  NameMap<Kanban> kanban_by_name_;
  // ViewKanbansSharingName's index: the listed kanbans grouped by name, and
  // each listed kanban's group. Stale after every change of the list.
  mutable std::vector<std::vector<const Kanban*>> kanbans_by_shared_name_;
  mutable std::unordered_map<const Kanban*, size_t> kanban_name_group_;
  mutable bool kanban_names_stale_ = true;

  std::vector<BankStepCondition*> bank_step_by_id_;

  std::map<TableId, std::vector<std::string>> table_files_;
  // table -> file path -> rejected line numbers (header line 0)
  std::map<TableId, std::map<std::string, std::set<int>>> rejected_rows_;
  std::set<std::string> unopenable_files_;
  std::vector<RecipeGroup*> group_of_recipe_;  // by recipe id
  // Saved random-stream states: "scope|name" -> 624 state words as text.
  std::map<std::string, std::string> random_states_;
  std::string model_folder_;
  // The tables whose warning file this run has written.
  mutable std::set<std::string, std::less<>> warning_files_written_;

  std::vector<WipLot*> wip_list_;
  std::vector<WipLot*> wip_by_id_;
  NameMap<WipLot> wip_by_name_;
  // Found by name only, never walked: hashed, since the schedule registers
  // tens of thousands of lots at start-up.
  std::unordered_map<std::string, WaferStart*> wafer_start_by_name_;

  std::vector<SnapshotLot*> snapshot_lot_list_;
  NameMap<SnapshotLot> snapshot_lot_by_name_;

  // By number in number order (lent to the readers that walk them); by name
  // hashed, found only.
  std::map<int, std::string> lot_name_of_;
  std::unordered_map<std::string, int> lot_number_of_;
  std::map<int, std::string> lot_type_name_of_;
  std::unordered_map<std::string, int> lot_type_number_of_;

  std::vector<LithoCluster*> litho_cluster_by_id_;
  NameMap<LithoCluster> litho_cluster_by_name_;
  std::vector<LithoCluster*> litho_cluster_list_;

  NameMap<RecipeGroup> recipe_group_by_name_;
  std::vector<RecipeGroup*> recipe_group_by_id_;
  std::vector<RecipeGroup*> recipe_group_list_;

  NameMap<Workcenter> workcenter_by_name_;
  std::vector<Workcenter*> workcenter_list_;
  std::vector<Workcenter*> workcenter_by_id_;

  static constexpr int kOptionBits = 32;
  bool GetOtherOption(int option) const;
  uint32_t option_bits_ = 0;
  std::map<int, bool> options_;  // flags outside the word's range

  // Relations (see the fillers above). Vectors are indexed by the id of the
  // record named first and grow on demand.
  std::vector<std::set<Product*, RecordIdLess>> route_products_;  // by route id
  std::vector<std::vector<Step*>> recipe_steps_;                  // by recipe id
  std::vector<std::vector<EquipmentTime*>> equipment_times_of_;   // by equipment id
  // from location id -> to location id -> travel-time variable
  std::vector<std::vector<RandomVariable*>> travel_times_;
  // activity -> shift id -> equipment id -> operator group
  std::vector<std::vector<OperatorGroup*>> shift_operators_[3];
  std::vector<EquipmentGroupSet> groups_of_operator_group_;  // by operator-group id
  std::vector<EquipmentGroupSet> groups_of_reticle_;         // by reticle id
  // recipe id -> step id -> table; map nodes never move, so the steps'
  // pointers into it stay valid while tables are added
  std::map<int, std::map<int, ReticleNeeds>> reticle_tables_;
  std::vector<EquipmentGroupSet> groups_of_equipment_;       // by equipment id
  std::vector<EquipmentSet> equipment_of_group_;             // by equipment-group id
  std::vector<WorkcenterSet> workcenters_of_group_;          // by equipment-group id
  std::vector<WorkcenterSet> next_workcenters_of_group_;     // by equipment-group id
  std::vector<WorkcenterSet> next_workcenters_of_workcenter_;  // by work-centre id
  std::vector<std::vector<TimeWindow*>> windows_starting_at_;  // by step id
  std::vector<std::vector<TimeWindow*>> windows_ending_at_;    // by step id
  // By step id: kWindowStarts | kWindowEnds where the lists above hold a
  // window. A lot step asks this several times, mostly of steps without
  // windows, and a byte per step stays in cache where the lists do not.
  std::vector<uint8_t> step_window_marks_;
  std::vector<std::vector<TimeWindow*>> windows_of_route_;     // by route id
  std::vector<std::vector<PushPull*>> push_pulls_starting_at_;  // by step id
  std::vector<std::vector<PushPull*>> push_pulls_ending_at_;    // by step id
  std::vector<std::vector<Kanban*>> kanbans_starting_at_;       // by step id
  std::vector<std::vector<Kanban*>> kanbans_ending_at_;         // by step id
  std::vector<std::vector<Kanban*>> kanbans_of_route_;          // by route id
  std::vector<std::vector<Kanban*>> kanbans_of_group_;          // by equipment-group id
  std::vector<std::vector<PushPull*>> push_pulls_of_route_;     // by route id
  std::map<std::string, int> pull_group_by_name_;
  std::vector<BankStepCondition*> bank_steps_;                  // by step id
  std::map<std::string, std::set<int>> rule_attribute_keys_;    // lot name -> batch ids
  // (product id, route id, step id) -> operation
  struct StepEntryKey {
    int product;
    int route;
    int step;
    bool operator==(const StepEntryKey& other) const = default;
  };
  struct StepEntryHash {
    std::size_t operator()(const StepEntryKey& key) const;
  };
  std::unordered_map<StepEntryKey, Operation*, StepEntryHash, std::equal_to<StepEntryKey>,
                     SlotAllocator<std::pair<const StepEntryKey, Operation*>>>
      step_entries_;
  // [product id][equipment-group id] -> operation; null where none is set
  std::vector<std::vector<Operation*>> group_entries_;
  // [step id][lot-type number] -> operation; null where none is set. Asked
  // for every lot event, so a flat table rather than a tree.
  std::vector<std::vector<Operation*>> operation_of_lot_type_;
};
