/*
 * Owns the records of a loaded model and answers lookups over them by id, name and relation.
 * Records enter through the Add and AppendToList methods, which note ownership in owned_ and fill
 * id slots, name maps and ordered lists. Relation tables are indexed by the ids of those records,
 * so a record must have its id before it is linked to others, and the tables themselves own
 * nothing. Settings come from config_ or, without one, from shared defaults. Random streams draw
 * their seeds from the configuration's engine one after another, so the order of the requests
 * decides the numbers.
 */
#include "model/ModelData.h"

#include "model/ReaderUtil.h"

#include <algorithm>
#include <cstdint>
#include <new>
#include <utility>

#include "kernel/Console.h"
#include "model/AlternativeOption.h"
#include "model/BankStepCondition.h"
#include "model/BatchSetup.h"
#include "model/BranchOption.h"
#include "model/CapacityReduction.h"
#include "model/Chamber.h"
#include "model/DedicationManager.h"
#include "model/LotAttributeTable.h"
#include "model/RuleAttributeStore.h"
#include "model/EfficiencyPeriod.h"
#include "model/Equipment.h"
#include "model/EquipmentCounter.h"
#include "model/EquipmentGroup.h"
#include "model/EquipmentTime.h"
#include "model/Fab.h"
#include "model/FlowModification.h"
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
#include "model/ScheduledDown.h"
#include "model/Setup.h"
#include "model/Shift.h"
#include "model/ShiftBreak.h"
#include "model/SlotPool.h"
#include "model/SnapshotLot.h"
#include "model/SplitRule.h"
#include "model/Stage.h"
#include "model/Step.h"
#include "model/TimeWindow.h"
#include "model/UnscheduledDown.h"
#include "model/UserDefineValueStore.h"
#include "model/WaferStart.h"
#include "model/WipLot.h"
#include "model/Workcenter.h"

namespace {
// The lot-name numbering belongs to the process, not to one store.
IdCounter lotNameNumbers;
// Lot types are counted apart from lot names, so a name and a type may carry the same number; a
// number means something only together with its kind.
IdCounter lotTypeNumbers;

// The operations the store makes itself (FindOrAddOperation: one per route
// step and product of a large process flow) are carved from a pool. Never
// destroyed: a store may be emptied during static destruction.
SlotPool& OperationSlots() {
  // A slot holds exactly one Operation, and the allocation and both release paths pass this same
  // size.
  static SlotPool* const pool = new SlotPool(sizeof(Operation));
  return *pool;
}

// Has the shape that owned_ needs for its destroy functions. The object was built with placement
// new, so its destructor is called by hand and the memory goes back to the pool; a plain delete
// would give pool memory to the general heap.
void DestroyPooledOperation(void* record) {
  auto* operation = static_cast<Operation*>(record);
  operation->~Operation();
  OperationSlots().Release(operation, sizeof(Operation));
}
}  // namespace

// Made on the first call and held by a bare pointer, so no destructor runs for the store at
// program exit. ResetForTests rebuilds it at the same address, which keeps the store pointers
// callers already hold usable.
ModelData* ModelData::GetInstance() {
  static ModelData* const instance = new ModelData;
  return instance;
}

void ModelData::ResetForTests() {
  // Rebuilding the store in place resets every member, including members
  // added later, without a list of them to keep up to date.
  ModelData* store = GetInstance();
  // Frees the records too, so record pointers taken before this call dangle afterwards, even
  // though the store pointer stays good.
  store->~ModelData();
  new (store) ModelData;
  // The counters live outside the store and are not touched by rebuilding it. Without this step
  // new records would go on from the old ids and leave the id vectors with a run of empty slots at
  // the front.
  IdCounter::ResetAll();
  UserDefineValueStore::Instance()->Clear();
}

ModelData::ModelData()
    : rule_attributes_(std::make_unique<RuleAttributeStore>(*this)),
      lot_attributes_(std::make_unique<LotAttributeTable>()) {}

// The destructor body runs before the members are destroyed, so owned_ is still intact while the
// records are freed.
ModelData::~ModelData() { ReleaseRecords(); }

// Sorts indexes instead of the entries, so owned_ itself stays in hand-over order. For the
// hand-overs A, B, A with A at the lower address, the sorted order is 0, 2, 1; index 2 is marked
// as a repeat, and the deletions are B (index 1), then A (index 0).
void ModelData::ReleaseRecords() {
  // A record handed over more than once (registered by id and listed, say)
  // is deleted once, at the place of its first hand-over. Finding the repeats
  // here, once, costs far less than a hash lookup at every hand-over while a
  // large model loads. The address order only groups equal pointers; the
  // deletions keep the reverse hand-over order.
  std::vector<std::size_t> order(owned_.size());
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
  std::sort(order.begin(), order.end(), [this](std::size_t a, std::size_t b) {
    // Compared as integers because the built-in less-than on pointers to unrelated objects has no
    // specified result, and std::sort needs a consistent order.
    const auto pa = reinterpret_cast<std::uintptr_t>(owned_[a].record);
    const auto pb = reinterpret_cast<std::uintptr_t>(owned_[b].record);
    // The index breaks ties, so within a group of equal pointers the first hand-over comes first
    // and is the one left unmarked.
    return pa != pb ? pa < pb : a < b;
  });
  std::vector<bool> repeat(owned_.size(), false);
  for (std::size_t k = 1; k < order.size(); ++k)
    if (owned_[order[k]].record == owned_[order[k - 1]].record) repeat[order[k]] = true;
  // The test reads i before the decrement, so the unsigned index runs from size - 1 down to 0 and
  // an empty list runs no step.
  for (std::size_t i = owned_.size(); i-- > 0;)
    if (!repeat[i]) owned_[i].destroy(owned_[i].record);
  // Makes a second call harmless, since nothing is left to delete. The id slots, name maps and
  // lists are not emptied here and still hold the freed pointers, so no lookup may follow until
  // the store is rebuilt.
  owned_.clear();
}

// Notes ownership of a record made with new. The lambda casts the untyped pointer back to Record,
// so that delete runs the right destructor. When a pointer is handed over several times its first
// entry decides how it is freed, so the first hand-over must match the way the record was
// allocated.
template <class Record>
void ModelData::Adopt(Record* record) {
  owned_.push_back({record, [](void* p) { delete static_cast<Record*>(p); }});
}

// Takes ownership first and then files the record under its id, so a record without a slot is
// still freed. False is returned for null alone. A second record with the same id takes over the
// slot, while the earlier one stays owned.
template <class Record>
bool ModelData::Register(std::vector<Record*>& slots, Record* record) {
  if (record == nullptr) return false;
  Adopt(record);
  const int id = record->GetId();
  // A negative id has no slot; ids come from counters that start at 0.
  if (id < 0) return true;
  const auto slot = static_cast<std::size_t>(id);
  // With 3 slots, id 5 grows the vector to 6 and leaves slots 3 and 4 null until their records
  // arrive, so a walk over the slots has to expect nulls.
  if (slot >= slots.size()) slots.resize(slot + 1, nullptr);
  slots[slot] = record;
  return true;
}

// The name entry is assigned, so the latest record of a name is the one found by name, while the
// earlier one can still be reached by its id. The name is read at this moment; a record renamed
// later stays filed under the old one.
template <class Record>
bool ModelData::RegisterNamed(std::vector<Record*>& slots, NameMap<Record>& names,
                              Record* record) {
  if (!Register(slots, record)) return false;
  names[record->GetName()] = record;
  return true;
}

// Keeps the order of the calls and does not look for duplicates: a record appended twice is listed
// twice, though it is freed once.
template <class Record>
void ModelData::Append(std::vector<Record*>& list, Record* record) {
  if (record == nullptr) return;
  Adopt(record);
  list.push_back(record);
}

// Looks in the map that SetOption uses for numbers outside the bit word. A number that was never
// set reads as off, and asking adds no entry.
bool ModelData::GetOtherOption(int option) const {
  auto it = options_.find(option);
  return it != options_.end() && it->second;
}

// Small option numbers are kept as single bits and the others in a map. Turning option 3 on ORs 8
// into option_bits_; turning it off ANDs with the complement of 8, which leaves the other bits
// alone.
void ModelData::SetOption(int option, bool on) {
  if (option >= 0 && option < kOptionBits) {
    // The shifted one is an unsigned 32-bit value, so kOptionBits must not exceed 32 for the shift
    // to stay defined.
    const uint32_t bit = uint32_t{1} << option;
    option_bits_ = on ? option_bits_ | bit : option_bits_ & ~bit;
    return;
  }
  options_[option] = on;
}

// --- registration ---------------------------------------------------------

void ModelData::AddProduct(Product* product) {
  RegisterNamed(product_by_id_, product_by_name_, product);
}

// A group name is unique within its level only: CreateDefaultObjects adds "*" at level 0 and again
// at level 1. The level therefore comes first in the lookup.
void ModelData::AddProductGroup(ProductGroup* group) {
  if (Register(product_group_by_id_, group)) {
    product_group_by_level_[group->GetLevel()][group->GetName()] = group;
  }
}

void ModelData::AddProductChain(ProductChain* chain) {
  RegisterNamed(product_chain_by_id_, product_chain_by_name_, chain);
}

// Group names are kept per fab, so two fabs may use the same name. The group needs its fab before
// it is added, because the entry does not follow a later change.
void ModelData::AddEquipmentGroup(EquipmentGroup* group) {
  if (Register(group_by_id_, group)) group_by_fab_[group->GetFab()][group->GetName()] = group;
}

void ModelData::AddEquipment(Equipment* equipment) {
  RegisterNamed(equipment_by_id_, equipment_by_name_, equipment);
}

// The name comes from the caller and not from the counter. It is written only after Register has
// accepted the counter, so a null counter leaves an existing entry as it was.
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

// A new fab is handed over twice, once for the id and name lookups and once for the list;
// ReleaseRecords reduces this to one deletion.
Fab* ModelData::FindOrAddFab(const std::string& name) {
  if (Fab* fab = FindFab(name)) return fab;
  auto* fab = new Fab(name);
  AddFab(fab);
  AppendToList(fab);
  // The bare subscript inserts an empty group map, so that the fab is a key of group_by_fab_
  // before its first group is added.
  group_by_fab_[fab];
  return fab;
}

// There is no list of locations: a new one can be reached by name and by id only.
Location* ModelData::FindOrAddLocation(const std::string& name) {
  if (Location* location = FindLocation(name)) return location;
  auto* location = new Location(name);
  AddLocation(location);
  return location;
}

// A setup that is found is returned without being listed again. This also holds for the default
// setup "*", which CreateDefaultObjects registers but does not list, so asking for it here does
// not bring it into setup_list_.
Setup* ModelData::FindOrAddSetup(const std::string& name) {
  if (Setup* setup = FindSetup(name)) return setup;
  auto* setup = new Setup(name);
  AddSetup(setup);
  AppendToList(setup);
  return setup;
}

void ModelData::AddRecipe(Recipe* recipe) {
  RegisterNamed(recipe_by_id_, recipe_by_name_, recipe);
}

void ModelData::AddStage(Stage* stage) { RegisterNamed(stage_by_id_, stage_by_name_, stage); }

void ModelData::AddBatchSetup(BatchSetup* batch_setup) {
  RegisterNamed(batch_setup_by_id_, batch_setup_by_name_, batch_setup);
}

void ModelData::AddRoute(Route* route) {
  if (!Register(route_by_id_, route)) return;
  // Routes of the same name may exist in different fabs. Within one fab the later route takes the
  // entry, and the earlier one remains in its id slot.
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

// Register adopts with a plain delete, so the operation must come from new. One made by
// FindOrAddOperation already has an ownership entry that returns it to the pool, and that first
// entry wins at release.
void ModelData::AddOperation(Operation* operation) {
  if (!Register(operation_by_id_, operation)) return;
  // The key views the name of the record it maps to, so a later record of
  // the same name takes the entry with a key of its own.
  operation_by_name_.erase(operation->GetName());
  // emplace leaves an existing entry alone, so without the erase before it the old record would
  // stay under this name.
  operation_by_name_.emplace(operation->GetName(), operation);
}

void ModelData::AddTimeWindow(TimeWindow* window) { Register(time_window_by_id_, window); }

void ModelData::AddPushPull(PushPull* segment) { Register(push_pull_by_id_, segment); }

void ModelData::AddKanban(Kanban* kanban) { Register(kanban_by_id_, kanban); }

// Files a kanban under a name the caller chooses, without giving it an id slot. One kanban may be
// filed under several names and is still freed once.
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

// Snapshot lots get no id slot, so they are found by name or through their list.
void ModelData::AddSnapshotLot(SnapshotLot* lot) {
  if (lot == nullptr) return;
  Adopt(lot);
  snapshot_lot_by_name_[lot->GetName()] = lot;
}

// The key is the lot id of the start. A second start for the same lot id replaces the first in the
// map, but both stay owned until release.
void ModelData::AddWaferStart(WaferStart* start) {
  if (start == nullptr) return;
  Adopt(start);
  wafer_start_by_name_[start->GetLotId()] = start;
}

// Takes ownership and nothing else. The store keeps no lookup for such a start, so the caller has
// to link it where it is needed. The same goes for the shift breaks, downs and capacity reductions
// below.
void ModelData::AddRateWaferStart(WaferStart* start) {
  if (start != nullptr) Adopt(start);
}

void ModelData::AddShiftBreak(ShiftBreak* shift_break) {
  if (shift_break != nullptr) Adopt(shift_break);
}

void ModelData::AddScheduledDown(ScheduledDown* down) {
  if (down != nullptr) Adopt(down);
}

void ModelData::AddUnscheduledDown(UnscheduledDown* down) {
  if (down != nullptr) Adopt(down);
}

void ModelData::AddCapacityReduction(CapacityReduction* reduction) {
  if (reduction != nullptr) Adopt(reduction);
}

// A null distribution is ignored, so it cannot wipe out an earlier one of the same name.
// MakeDistribution passes this map on, so the named entries should be in place before the texts
// that use them are read.
void ModelData::AddNamedDistribution(const std::string& name,
                                     std::shared_ptr<Distribution> distribution) {
  if (distribution != nullptr) distributions_[name] = std::move(distribution);
}

// --- lists ----------------------------------------------------------------

void ModelData::AppendToList(Fab* fab) { Append(fab_list_, fab); }
void ModelData::AppendToList(Product* product) { Append(product_list_, product); }
void ModelData::AppendToList(ProductChain* chain) { Append(product_chain_list_, chain); }
void ModelData::AppendToList(Route* route) { Append(route_list_, route); }
// The slot test also serves a step that is listed without having been registered: its slot is then
// missing, null or held by another record, and ownership is taken here.
void ModelData::AppendToList(Step* step) {
  if (step == nullptr) return;
  // A step is registered by id before it is listed; the store owns it already
  // then, and a second ownership record would only be dropped at release.
  if (AtSlot(step_by_id_, step->GetId()) != step) Adopt(step);
  step_list_.push_back(step);
}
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
// Uses the same slot test as for steps. For an operation from the pool it also avoids a second
// ownership entry that would name a plain delete.
void ModelData::AppendToList(Operation* operation) {
  if (operation == nullptr) return;
  if (AtSlot(operation_by_id_, operation->GetId()) != operation) Adopt(operation);
  operation_list_.push_back(operation);
}
void ModelData::AppendToList(TimeWindow* window) { Append(time_window_list_, window); }
void ModelData::AppendToList(PushPull* segment) { Append(push_pull_list_, segment); }
void ModelData::AppendToList(Kanban* kanban) {
  Append(kanban_list_, kanban);
  // Only marks the name groups as outdated, so loading many kanbans costs one rebuild at the next
  // query and not one for each append.
  kanban_names_stale_ = true;
}

// Groups the listed kanbans by name on the first query after a change. Kanbans named A, B, A give
// two groups, the first and third in group 0 and the second in group 1, and each kanban maps to
// its group's index. The groups are cache members changed inside a const method, so even queries
// must not run at the same time as others. The returned reference holds until the next rebuild.
const std::vector<const Kanban*>& ModelData::ViewKanbansSharingName(const Kanban& kanban) const {
  if (kanban_names_stale_) {
    kanbans_by_shared_name_.clear();
    kanban_name_group_.clear();
    // Needed only while the groups are built, so its keys view the names instead of copying them.
    std::unordered_map<std::string_view, size_t> groups;
    for (const Kanban* listed : kanban_list_) {
      if (listed == nullptr) continue;
      // The size is taken before the insertion, so a new name gets the index of the group that the
      // next line creates. A known name keeps the index it has.
      const auto [at, added] = groups.try_emplace(listed->GetName(), kanbans_by_shared_name_.size());
      if (added) kanbans_by_shared_name_.emplace_back();
      kanbans_by_shared_name_[at->second].push_back(listed);
      kanban_name_group_.emplace(listed, at->second);
    }
    kanban_names_stale_ = false;
  }
  // Gives a kanban that was never listed something to refer to. One that was only registered by id
  // or filed by name is such a case.
  static const std::vector<const Kanban*> kNone;
  const auto found = kanban_name_group_.find(&kanban);
  return found == kanban_name_group_.end() ? kNone : kanbans_by_shared_name_[found->second];
}
void ModelData::AppendToList(LithoCluster* cluster) { Append(litho_cluster_list_, cluster); }
void ModelData::AppendToList(RecipeGroup* group) { Append(recipe_group_list_, group); }
void ModelData::AppendToList(Workcenter* workcenter) { Append(workcenter_list_, workcenter); }
void ModelData::AppendToList(WipLot* lot) { Append(wip_list_, lot); }
void ModelData::AppendToList(SnapshotLot* lot) { Append(snapshot_lot_list_, lot); }

// A stable sort keeps lots that WipLotBefore ranks as equal in the order they were appended, so
// the same input gives the same order on each run.
void ModelData::SortWipList() {
  std::stable_sort(wip_list_.begin(), wip_list_.end(), WipLotBefore);
}
void ModelData::SortShiftList() { SortByTime(shift_list_); }
void ModelData::AppendToList(BranchOption* option) { Append(branch_option_list_, option); }
void ModelData::AppendToList(AlternativeOption* option) {
  Append(alternative_option_list_, option);
}
void ModelData::AppendToList(FlowModification* modification) {
  Append(flow_modification_list_, modification);
}

void ModelData::AppendToList(ProductGroup* group) {
  // The null test cannot be left to Append, because the level is read from the group before Append
  // is entered.
  if (group != nullptr) Append(product_group_list_[group->GetLevel()], group);
}

// --- getters and finders --------------------------------------------------

Route* ModelData::GetRoute(int id) const {
  Route* route = AtSlot(route_by_id_, id);
  // The message does not replace the result: the caller still gets null and has to test for it. It
  // is printed on each failing call.
  if (route == nullptr) consolePrintf("Not able to find route :%d\n", id);
  return route;
}

// Reports a missing id just as GetRoute does; FindLotReticles relies on this message and adds none
// of its own.
Recipe* ModelData::GetRecipe(int id) const {
  Recipe* recipe = AtSlot(recipe_by_id_, id);
  if (recipe == nullptr) consolePrintf("Not able to find recipe :%d\n", id);
  return recipe;
}

// Goes from the lot's step id to the step and from there to its equipment group. A missing lot or
// step gives null.
EquipmentGroup* ModelData::GetLotStepGroup(const Lot* lot) const {
  if (lot == nullptr) return nullptr;
  Step* step = GetStep(lot->GetStepId());
  return step == nullptr ? nullptr : step->GetEquipmentGroup();
}

// Uses find on the outer map, since a subscript would add an empty level for each unknown number
// asked for.
ProductGroup* ModelData::FindProductGroup(int level, const std::string& name) const {
  auto it = product_group_by_level_.find(level);
  return it == product_group_by_level_.end() ? nullptr : FindIn(it->second, name);
}

// Searches fab after fab and returns the first match. When several fabs have a route of this name,
// the result depends on the order of the map's keys, and FindRouteInFab gives the definite answer.
Route* ModelData::FindRoute(const std::string& name) const {
  for (const auto& [fab, routes] : route_by_fab_) {
    if (Route* route = FindIn(routes, name)) return route;
  }
  return nullptr;
}

// The fab name is resolved first, because the group maps are keyed by the fab record and not by
// its name. An unknown fab and an unknown group both give null.
EquipmentGroup* ModelData::FindEquipmentGroup(const std::string& fab_name,
                                              const std::string& group_name) const {
  Fab* fab = FindFab(fab_name);
  if (fab == nullptr) return nullptr;
  auto it = group_by_fab_.find(fab);
  return it == group_by_fab_.end() ? nullptr : FindIn(it->second, group_name);
}

// --- companions and configuration -----------------------------------------

void ModelData::SetModelFolder(std::string folder) { model_folder_ = std::move(folder); }

// Replaces the random engine along with the settings. Streams reserved before this call took their
// seeds from the old engine, so the configuration belongs in place before the first reservation.
void ModelData::SetModelConfig(std::unique_ptr<ModelConfig> config) {
  config_ = std::move(config);
}

void ModelData::SetOutputSwitches(std::unique_ptr<OutputSwitches> switches) {
  output_switches_ = std::move(switches);
}

void ModelData::SetDedicationManager(std::unique_ptr<DedicationManager> manager) {
  dedication_ = std::move(manager);
}

namespace {
// What a model without a configuration table reads. Outside the function,
// so that Config(), which the event loop and the lot records ask for all
// the time, waits for no guard of a function-local static and is small
// enough to be inlined.
const ModelConfig kNoConfigTable;
}  // namespace

// Callers should ask again instead of keeping the reference: SetModelConfig destroys the object
// behind it, and ReserveRandomStream may create a configuration where the shared defaults answered
// before.
const ModelConfig& ModelData::Config() const { return config_ ? *config_ : kNoConfigTable; }

int64_t ModelData::GetStartTime() const { return Config().GetStartTime(); }
int64_t ModelData::GetEndTime() const { return Config().GetEndTime(); }
int ModelData::GetReportIntervalHours() const { return Config().GetReportIntervalHours(); }
int64_t ModelData::GetReportStartTime() const { return Config().GetReportStartTime(); }
// Without a configuration the start and the report start are both 0 and the interval is 24 hours,
// so the answer is 24 * 3600 - 1 = 86399.
int64_t ModelData::GetFirstReportEnd() const { return Config().GetFirstReportEnd(); }
// With the default bounds of 0 and 0, second 0 is the one moment that counts as traced.
bool ModelData::IsInTracePeriod(int64_t time) const { return Config().IsInTracePeriod(time); }
int64_t ModelData::GetTraceStart() const { return Config().GetTraceStart(); }
int64_t ModelData::GetTraceEnd() const { return Config().GetTraceEnd(); }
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

// Without a switch table each output is on; with one, the table alone decides.
bool ModelData::IsOutputOn(int number) const {
  return output_switches_ == nullptr || output_switches_->IsOn(number);
}

// Narrower than IsOutputOn once a switch table exists: a number outside the range from
// SWITCH_STAT_ROLLING to SWITCH_STAT_SIMULATOR, both included, is off here even if the table has
// it on.
bool ModelData::IsTraceOutputOn(int number) const {
  if (output_switches_ == nullptr) return true;
  return number >= SWITCH_STAT_ROLLING && number <= SWITCH_STAT_SIMULATOR &&
         output_switches_->IsOn(number);
}

// False only when the option is on and the step itself chooses by rate. A null step therefore
// counts as one without the choice.
bool ModelData::IsStepWithoutRateChoice(const Step* step) const {
  return !(GetOption(OPTION_ALTERNATIVE_BY_RATE) && step != nullptr && step->IsAlternativeByRate());
}

// Null equipment answers 0.0 without drawing a sample; the unload time below works the same way.
double ModelData::SampleLoadTime(Equipment* equipment) const {
  return equipment == nullptr ? 0.0 : equipment->SampleLoadTime();
}

double ModelData::SampleUnloadTime(Equipment* equipment) const {
  return equipment == nullptr ? 0.0 : equipment->SampleUnloadTime();
}

// --- table files ----------------------------------------------------------

void ModelData::AddTableFile(TableId table, std::string path) {
  // The first path of a table creates its list, and later paths follow in the order they were
  // added.
  table_files_[table].push_back(std::move(path));
}

// Returns a copy, so the caller may go on adding files while walking the result.
std::vector<std::string> ModelData::GetTableFiles(TableId table) const {
  auto it = table_files_.find(table);
  return it == table_files_.end() ? std::vector<std::string>() : it->second;
}

// --- random streams ---------------------------------------------------------

namespace {
// Both SetRandomState and ReserveRandomStream build their keys here, so a saved state is found
// again under the same text. Scope "A" with name "load" gives "A|load", and an empty scope gives
// "Global|load", which is also the key for a scope actually called "Global".
std::string RandomStateKey(const std::string& scope, const std::string& name) {
  return (scope.empty() ? std::string("Global") : scope) + "|" + name;
}
}  // namespace

// Brings the engine to its starting point and tells how: true when a saved state was restored,
// false when a fresh seed was used. The seed variable has a meaning only in the second case.
bool ModelData::GetRandomStream(RandomEngine& engine, const std::string& scope,
                                const std::string& name) {
  uint32_t seed = 0;
  if (const std::string* saved = ReserveRandomStream(scope, name, seed)) {
    RandomStream::LoadState(engine, *saved);
    return true;
  }
  RandomStream::Seed(engine, seed);
  return false;
}

// Returns the saved state and leaves seed untouched, or returns null and takes the master engine's
// next output. A restored stream uses up no output. Since the outputs are handed out in order,
// adding, removing or moving one reservation changes the seeds of the unsaved streams after it.
// The returned pointer refers to the stored text itself, so it shows a later SetRandomState for
// the same key.
const std::string* ModelData::ReserveRandomStream(const std::string& scope,
                                                  const std::string& name, uint32_t& seed) {
  // A model without saved states (most of them) makes no key: start-up
  // reserves tens of thousands of streams.
  if (!random_states_.empty()) {
    auto saved = random_states_.find(RandomStateKey(scope, name));
    if (saved != random_states_.end()) return &saved->second;
  }
  // Drawing a seed changes the engine, so the const defaults behind Config() cannot serve. The
  // configuration made here starts with the same settings and the engine's default seed.
  if (!config_) config_ = std::make_unique<ModelConfig>();
  seed = config_->NextSeed();
  return nullptr;
}

// Has to run before the stream is reserved, since an engine that was already seeded is not
// touched. A second state for the same key replaces the first.
void ModelData::SetRandomState(const std::string& scope, const std::string& name,
                               std::string state) {
  random_states_[RandomStateKey(scope, name)] = std::move(state);
}

// --- lot names --------------------------------------------------------------

void ModelData::RegisterLotName(const std::string& name, int kind) {
  // One look-up per name: the wafer-start table registers every lot of the
  // schedule, tens of thousands at start-up. Numbers only grow, so a new
  // name's entry goes to the end of the by-number map.
  auto number_new_name = [&name](std::unordered_map<std::string, int>& numbers,
                                 std::map<int, std::string>& names, IdCounter& counter) {
    // The 0 only fills the entry until the number is drawn below. A known name leaves at once and
    // uses up no number, so registering a name twice keeps its first number.
    const auto [entry, added] = numbers.try_emplace(name, 0);
    if (!added) return;
    entry->second = counter.Next();
    names.insert_or_assign(names.end(), entry->second, name);
  };
  if (kind == LOT_NAME) {
    number_new_name(lot_number_of_, lot_name_of_, lotNameNumbers);
  }
  if (kind == LOT_TYPE_NAME) {
    number_new_name(lot_type_number_of_, lot_type_name_of_, lotTypeNumbers);
  }
}

// Only looks up and never registers. An unknown name and an unknown kind both give -1.
int ModelData::GetLotNumber(const std::string& name, int kind) const {
  const std::unordered_map<std::string, int>* numbers =
      kind == LOT_NAME ? &lot_number_of_ : kind == LOT_TYPE_NAME ? &lot_type_number_of_ : nullptr;
  if (numbers == nullptr) return -1;
  auto it = numbers->find(name);
  return it == numbers->end() ? -1 : it->second;
}

// Keeps the number in the lot, so later calls need no string lookup. A result of -1 is not taken
// as final: the cached value stays negative, the next call looks again, and a name registered in
// the meantime is found.
int ModelData::GetLotNumber(const Lot& lot, int kind) const {
  if (kind == LOT_NAME) {
    if (lot.GetCachedNameNumber() < 0) {
      // Both numbers are written by one call, so the type number already held is passed back
      // unchanged; the type branch below does the reverse.
      lot.CacheNameNumbers(GetLotNumber(lot.GetName(), LOT_NAME), lot.GetCachedTypeNumber());
    }
    return lot.GetCachedNameNumber();
  }
  if (kind == LOT_TYPE_NAME) {
    if (lot.GetCachedTypeNumber() < 0) {
      lot.CacheNameNumbers(lot.GetCachedNameNumber(), GetLotNumber(lot.GetLotType(), LOT_TYPE_NAME));
    }
    return lot.GetCachedTypeNumber();
  }
  return -1;
}

// Turns a number back into its name. An unknown number or kind gives an empty string.
std::string ModelData::GetLotNameOf(int number, int kind) const {
  const std::map<int, std::string>* names = kind == LOT_NAME        ? &lot_name_of_
                                            : kind == LOT_TYPE_NAME ? &lot_type_name_of_
                                                                    : nullptr;
  if (names == nullptr) return std::string();
  auto it = names->find(number);
  return it == names->end() ? std::string() : it->second;
}

// Hands out the live table, so names registered later appear in it; an unknown kind gets a shared
// empty table.
const std::map<int, std::string>& ModelData::GetLotNameTable(int kind) const {
  static const std::map<int, std::string> kNone;
  if (kind == LOT_NAME) return lot_name_of_;
  if (kind == LOT_TYPE_NAME) return lot_type_name_of_;
  return kNone;
}

// Keeps the variable in the store and lends out a plain pointer. The vector holds owning pointers,
// so the variable stays where it is when the vector grows.
RandomVariable* ModelData::MakeDistribution(const std::string& text, double a, double b) {
  // The leading colons choose the free function; without them the name would resolve to this
  // method, which takes different arguments.
  std::unique_ptr<RandomVariable> variable = ::MakeDistribution(text, a, b, distributions_);
  if (!variable) return nullptr;
  random_variables_.push_back(std::move(variable));
  return random_variables_.back().get();
}

int64_t ModelData::ParseDateTime(const std::string& text) const {
  // Tests config_ and does not use Config(), because the defaults would pass on an end time of 0
  // where there is none to give.
  return ::ParseDateTime(text, config_ ? std::optional<int64_t>(config_->GetEndTime()) : std::nullopt);
}

void ModelData::WriteWarningFile(const std::string& table, const std::vector<std::string>& lines,
                                 bool append) const {
  // Stays true for a table until one write for it has returned true, so a failed attempt does not
  // use up the start of the run. The set of written tables is updated inside this const method.
  const bool runStart = !warning_files_written_.contains(table);
  if (::WriteWarningFile(model_folder_, table, lines, append,
                         !output_switches_ || output_switches_->IsOn(SWITCH_WARNING_FILE),
                         runStart))
    warning_files_written_.insert(table);
}

// --- default objects --------------------------------------------------------

void ModelData::CreateDefaultObjects() {
  // Makes a repeated call do nothing, so the default pointers and their ids stay the same once
  // set.
  if (default_product_ != nullptr) return;
  // The order fixes the ids: each record is the first of its kind.
  auto* any_group0 = new ProductGroup("*", 0);
  auto* any_group1 = new ProductGroup("*", 1);
  AddProductGroup(any_group0);
  AddProductGroup(any_group1);
  // The product takes both groups, so they are made before it. None of the defaults is appended to
  // a list: lookups by id or name find them, while walks over product_list_ and the other lists do
  // not meet them.
  default_product_ = new Product("*", any_group0, any_group1, 0);
  AddProduct(default_product_);
  default_recipe_ = new Recipe("*");
  AddRecipe(default_recipe_);
  default_batch_setup_ = new BatchSetup("*");
  AddBatchSetup(default_batch_setup_);
  default_setup_ = new Setup("*");
  AddSetup(default_setup_);
  default_location_ = new Location("DEFAULT_NO_VALUE");
  AddLocation(default_location_);
  default_fab_ = new Fab("DEFAULT_NO_VALUE");
  AddFab(default_fab_);
  default_operator_group_ = new OperatorGroup("DEFAULT_NO_VALUE", 2147483647);
  AddOperatorGroup(default_operator_group_);
  default_route_ = new Route("DEFAULT_NO_VALUE", nullptr);
  AddRoute(default_route_);
  // Takes the default route, which therefore has to exist by now.
  default_step_ = new Step("DEFAULT_NO_VALUE", default_route_);
  AddStep(default_step_);
  default_reticle_ = new Reticle("DEFAULT_NO_VALUE", 0);
  AddReticle(default_reticle_);
  default_stage_ = new Stage("DEFAULT_NO_VALUE");
  AddStage(default_stage_);
  default_recipe_group_ = new RecipeGroup("DEFAULT_NO_VALUE");
  AddRecipeGroup(default_recipe_group_);
  default_time_window_ = new TimeWindow("DEFAULT_NO_VALUE", default_route_, default_step_,
                                        default_step_, 0, {}, {}, TimeWindow::kNoTriggerPriority);
  // Gives the window its id slot and no relations, so the default step is not marked as the start
  // or the end of a window by this.
  AddTimeWindow(default_time_window_);
}

// --- route entry ------------------------------------------------------------

Step* FirstStepOfRoute(const Route* route) {
  if (route == nullptr) return nullptr;
  Step* first = route->GetNextStep(nullptr);  // ends the run on an empty route
  // A route that begins with a branch or an alternative is entered at the group step, or at the
  // first step itself when the option names none. The branch is tested first, and when there is
  // one the alternative is not looked at.
  if (const BranchOption* branch = first->GetBranchOption()) {
    return branch->GetGroupStep() != nullptr ? branch->GetGroupStep() : first;
  }
  if (const AlternativeOption* alternative = first->GetAlternativeOption()) {
    return alternative->GetGroupStep() != nullptr ? alternative->GetGroupStep() : first;
  }
  return first;
}

// A null step means the lot has not entered the route yet, so the entry step is resolved as above.
// Later steps come straight from the route without being exchanged for a group step. Without a
// route the step's own successor is used.
Step* NextStepOfRoute(const Route* route, const Step* step) {
  if (step == nullptr) return FirstStepOfRoute(route);
  if (route == nullptr) return step->GetNextStep();
  return route->GetNextStep(step);
}

// --- relations ----------------------------------------------------------------

namespace {

// The slot of a record id, growing the vector to hold it; null for a
// negative id.
template <class Slot>
Slot* GrowSlot(std::vector<Slot>& slots, int id) {
  if (id < 0) return nullptr;
  const auto slot = static_cast<size_t>(id);
  // New slots start as null pointers, zero marks or empty containers. The returned pointer lasts
  // only until the same vector grows again, so it has to be used at once.
  if (slot >= slots.size()) slots.resize(slot + 1);
  return &slots[slot];
}

// The slot of a record, null for a null record or an id without slot.
template <class Slot, class Record>
const Slot* SlotOf(const std::vector<Slot>& slots, const Record* record) {
  if (record == nullptr) return nullptr;
  // The cast turns a negative id into a very large number, -1 into 4294967295 with 32-bit
  // integers, so the single comparison below rejects ids beyond either end.
  const auto slot = static_cast<unsigned>(record->GetId());
  return slot < slots.size() ? &slots[slot] : nullptr;
}

// Keeps the order of the calls and any repeats. No ownership is taken, so the record has to be
// handed to the store elsewhere.
template <class Record, class Key>
void AppendAt(std::vector<std::vector<Record*>>& slots, const Key* key, Record* record) {
  if (key == nullptr || record == nullptr) return;
  if (auto* list = GrowSlot(slots, key->GetId())) list->push_back(record);
}

// A missing slot and an empty one look alike to the caller. The reference goes straight into the
// table and is lost when a later Add call makes the outer vector grow.
template <class Record, class Key>
const std::vector<Record*>& ListAt(const std::vector<std::vector<Record*>>& slots,
                                   const Key* key) {
  static const std::vector<Record*> none;
  const std::vector<Record*>* list = SlotOf(slots, key);
  return list == nullptr ? none : *list;
}

template <class Record, class Key>
bool HasListAt(const std::vector<std::vector<Record*>>& slots, const Key* key) {
  return !ListAt(slots, key).empty();
}

// Whether the window or kanban covers the step: the step lies after its
// start step and not after its end step.
template <class Segment>
bool Covers(const Segment* segment, const Step* step) {
  const Step* start = segment->GetStartStep();
  const Step* end = segment->GetEndStep();
  if (start == nullptr || end == nullptr) return false;
  // With a start at position 10 and an end at 20, steps 11 to 20 are covered and step 10 is not.
  // Positions are compared as bare numbers, so the caller has to pass a step of the segment's own
  // route.
  return step->GetPosition() > start->GetPosition() && step->GetPosition() <= end->GetPosition();
}

template <class Segment>
std::vector<Segment*> CoveringOnRoute(const std::vector<std::vector<Segment*>>& of_route,
                                      const Step* step) {
  std::vector<Segment*> covering;
  if (step == nullptr) return covering;
  // Looking only at the segments filed under the step's own route is what makes the position
  // comparison in Covers meaningful.
  for (Segment* segment : ListAt(of_route, step->GetRoute())) {
    if (Covers(segment, step)) covering.push_back(segment);
  }
  return covering;
}

// Sub-steps stand for their group step in the push-pull maps.
const Step* AsGroupStep(const Step* step) {
  // A sub-step without a group step stands for itself, and null passes through, so callers can
  // hand the result on to ListAt without a test.
  if (step != nullptr && step->IsSubStep() && step->GetGroupStep() != nullptr) {
    return step->GetGroupStep();
  }
  return step;
}

}  // namespace

void ModelData::AddRouteProduct(Route* route, Product* product) {
  if (route == nullptr || product == nullptr) return;
  // A set keeps each product once and in id order, so repeated calls for the same pair change
  // nothing.
  if (auto* products = GrowSlot(route_products_, route->GetId())) products->insert(product);
}

void ModelData::AddRecipeStep(Recipe* recipe, Step* step) { AppendAt(recipe_steps_, recipe, step); }

void ModelData::AddEquipmentTimeOf(Equipment* equipment, EquipmentTime* entry) {
  AppendAt(equipment_times_of_, equipment, entry);
}

// The table has a direction: setting a time from one location to another leaves the way back
// unset. Each row has its own length, and a later call for the same pair replaces the time.
void ModelData::SetTravelTime(Location* from, Location* to, RandomVariable* time) {
  if (from == nullptr || to == nullptr) return;
  auto* row = GrowSlot(travel_times_, from->GetId());
  if (row == nullptr) return;
  if (RandomVariable** cell = GrowSlot(*row, to->GetId())) *cell = time;
}

void ModelData::SetShiftOperator(int activity, Shift* shift, Equipment* equipment,
                                 OperatorGroup* group) {
  // This test has to come before shift_operators_ is indexed, since the activity serves directly
  // as its index.
  if (activity < OPERATOR_LOAD || activity > OPERATOR_PROCESS) return;
  if (shift == nullptr || equipment == nullptr) return;
  auto* row = GrowSlot(shift_operators_[activity], shift->GetId());
  if (row == nullptr) return;
  // A null group is stored like any other value, which lets a caller take an earlier assignment
  // back.
  if (OperatorGroup** cell = GrowSlot(*row, equipment->GetId())) *cell = group;
}

// Brings the row of this shift to full length in each activity's table, so that filling it
// equipment by equipment does not make it grow step by step. It never shortens a row.
void ModelData::ReserveShiftOperators(const Shift* shift, size_t equipment_slots) {
  if (shift == nullptr) return;
  for (auto& by_shift : shift_operators_) {
    auto* row = GrowSlot(by_shift, shift->GetId());
    if (row == nullptr || row->size() >= equipment_slots) continue;
    // Asks for the whole length in one allocation; the resize that follows only fills the new
    // cells with null.
    row->reserve(equipment_slots);
    row->resize(equipment_slots, nullptr);
  }
}

// Answers with the one cell asked for, null when nothing was set. The default operator group is
// not put in its place here; CollectOperatorGroups is where that group is added.
OperatorGroup* ModelData::FindShiftOperator(int activity, const Shift* shift,
                                            const Equipment* equipment) const {
  if (activity < OPERATOR_LOAD || activity > OPERATOR_PROCESS) return nullptr;
  const std::vector<OperatorGroup*>* row = SlotOf(shift_operators_[activity], shift);
  if (row == nullptr) return nullptr;
  OperatorGroup* const* cell = SlotOf(*row, equipment);
  return cell == nullptr ? nullptr : *cell;
}

void ModelData::AddGroupOfOperatorGroup(OperatorGroup* operator_group, EquipmentGroup* group) {
  if (operator_group == nullptr || group == nullptr) return;
  if (auto* groups = GrowSlot(groups_of_operator_group_, operator_group->GetId())) {
    groups->insert(group);
  }
}

void ModelData::AddGroupOfReticle(Reticle* reticle, EquipmentGroup* group) {
  if (reticle == nullptr || group == nullptr) return;
  if (auto* groups = GrowSlot(groups_of_reticle_, reticle->GetId())) groups->insert(group);
}

// Finds or creates the table for this recipe and step. A newly made table is also linked from the
// step, which then keeps a bare pointer to it, so the map must hold its elements in place as it
// grows, as the standard node-based maps do.
ReticleNeeds* ModelData::ReticleTableAt(Recipe* recipe, Step* step) {
  if (recipe == nullptr || step == nullptr) return nullptr;
  const auto [entry, made] = reticle_tables_[recipe->GetId()].try_emplace(step->GetId());
  // The default step is left without a link, so its tables are found by recipe and step id through
  // FindReticleTable.
  if (made && step != default_step_) step->SetReticleNeeds(&entry->second);
  return &entry->second;
}

// Unlike ReticleTableAt it creates nothing, so a missing table stays missing and gives null.
const ReticleNeeds* ModelData::FindReticleTable(const Recipe* recipe, const Step* step) const {
  if (recipe == nullptr || step == nullptr) return nullptr;
  const auto tables = reticle_tables_.find(recipe->GetId());
  if (tables == reticle_tables_.end()) return nullptr;
  const auto table = tables->second.find(step->GetId());
  return table == tables->second.end() ? nullptr : &table->second;
}

// Writes both directions in one call, so the groups of an equipment and the members of a group
// agree. These sets know no dates; IsEquipmentInGroupAt looks at the memberships for that.
void ModelData::AddEquipmentToGroup(EquipmentGroup* group, Equipment* equipment) {
  if (group == nullptr || equipment == nullptr) return;
  if (auto* groups = GrowSlot(groups_of_equipment_, equipment->GetId())) groups->insert(group);
  if (auto* members = GrowSlot(equipment_of_group_, group->GetId())) members->insert(equipment);
}

void ModelData::AddWorkcenterOfGroup(EquipmentGroup* group, Workcenter* workcenter) {
  if (group == nullptr || workcenter == nullptr) return;
  if (auto* set = GrowSlot(workcenters_of_group_, group->GetId())) set->insert(workcenter);
}

void ModelData::AddNextWorkcenterOfGroup(EquipmentGroup* group, Workcenter* workcenter) {
  if (group == nullptr || workcenter == nullptr) return;
  if (auto* set = GrowSlot(next_workcenters_of_group_, group->GetId())) set->insert(workcenter);
}

void ModelData::AddNextWorkcenterOf(Workcenter* workcenter, Workcenter* next) {
  if (workcenter == nullptr || next == nullptr) return;
  if (auto* set = GrowSlot(next_workcenters_of_workcenter_, workcenter->GetId())) {
    set->insert(next);
  }
}

// The list and the mark have to be written together: the window queries read the list, while
// IsTimeWindowStart reads the mark alone.
void ModelData::AddTimeWindowStartingAt(Step* step, TimeWindow* window) {
  AppendAt(windows_starting_at_, step, window);
  MarkStepWindow(step, window, kWindowStarts);
}

void ModelData::AddTimeWindowEndingAt(Step* step, TimeWindow* window) {
  AppendAt(windows_ending_at_, step, window);
  MarkStepWindow(step, window, kWindowEnds);
}

void ModelData::MarkStepWindow(const Step* step, const TimeWindow* window, uint8_t mark) {
  if (step == nullptr || window == nullptr) return;
  // Each mark is a bit of its own and is added with OR, so a step where one window ends and
  // another starts carries both.
  if (uint8_t* marks = GrowSlot(step_window_marks_, step->GetId())) *marks |= mark;
}

uint8_t ModelData::StepWindowMarks(const Step* step) const {
  const uint8_t* marks = SlotOf(step_window_marks_, step);
  return marks == nullptr ? 0 : *marks;
}

void ModelData::AddTimeWindowOfRoute(Route* route, TimeWindow* window) {
  AppendAt(windows_of_route_, route, window);
}

void ModelData::AddPushPullStartingAt(Step* step, PushPull* segment) {
  AppendAt(push_pulls_starting_at_, step, segment);
}

void ModelData::AddPushPullEndingAt(Step* step, PushPull* segment) {
  AppendAt(push_pulls_ending_at_, step, segment);
}

void ModelData::AddKanbanStartingAt(Step* step, Kanban* kanban) {
  AppendAt(kanbans_starting_at_, step, kanban);
}

void ModelData::AddKanbanEndingAt(Step* step, Kanban* kanban) {
  AppendAt(kanbans_ending_at_, step, kanban);
}

void ModelData::AddKanbanOfRoute(Route* route, Kanban* kanban) {
  AppendAt(kanbans_of_route_, route, kanban);
}

void ModelData::AddPushPullOfRoute(Route* route, PushPull* segment) {
  AppendAt(push_pulls_of_route_, route, segment);
}

void ModelData::AddKanbanOfGroup(EquipmentGroup* group, Kanban* kanban) {
  AppendAt(kanbans_of_group_, group, kanban);
}

// The first id given for a name stays: joining "P" with 7 returns 7, and joining it later with 9
// returns 7 again. The caller should use the returned id and not the one it passed.
int ModelData::JoinPullGroup(const std::string& pull_name, int id) {
  return pull_group_by_name_.emplace(pull_name, id).first->second;
}

// A step has one condition, and a later call replaces it. Null is ignored, so it cannot be used to
// clear the slot.
void ModelData::SetBankStepCondition(Step* step, BankStepCondition* condition) {
  if (step == nullptr || condition == nullptr) return;
  if (BankStepCondition** slot = GrowSlot(bank_steps_, step->GetId())) *slot = condition;
}

void ModelData::AddBatchIdOfLot(const std::string& lot_name, int batch_id) {
  rule_attribute_keys_[lot_name].insert(batch_id);
}

std::size_t ModelData::StepEntryHash::operator()(const StepEntryKey& key) const {
  // The three ids mixed into one word, then spread (a 64-bit finalizer), so
  // that ids counting up side by side land in distinct buckets.
  uint64_t h = static_cast<uint32_t>(key.product);
  // Multiplying before each addition makes the position count, so product 1 with route 2 hashes
  // differently from product 2 with route 1 before the spreading below. The casts to 32 bits keep
  // a negative id from filling the upper half with ones. Overflow is intended and wraps, as
  // unsigned arithmetic does.
  h = h * 0x9e3779b97f4a7c15ULL + static_cast<uint32_t>(key.route);
  h = h * 0x9e3779b97f4a7c15ULL + static_cast<uint32_t>(key.step);
  // Folds the high bits into the low ones, so that they too influence the bucket.
  h ^= h >> 33;
  h *= 0xff51afd7ed558ccdULL;
  h ^= h >> 33;
  return static_cast<std::size_t>(h);
}

// The entry is stored under the step as given, while FindStepEntry searches under the group step.
// An operation meant for sub-steps therefore has to be set on their group step. A later call for
// the same three records replaces the operation.
void ModelData::SetStepEntry(Product* product, Route* route, Step* step, Operation* operation) {
  if (product == nullptr || route == nullptr || step == nullptr) return;
  step_entries_[StepEntryKey{product->GetId(), route->GetId(), step->GetId()}] = operation;
}

// A table of rows, by product id and then by group id, in which each row is only as long as its
// highest group needs. A null operation may be stored and reads the same as no entry.
void ModelData::SetGroupEntry(Product* product, EquipmentGroup* group, Operation* operation) {
  if (product == nullptr || group == nullptr) return;
  if (product->GetId() < 0 || group->GetId() < 0) return;
  const auto p = static_cast<size_t>(product->GetId());
  const auto g = static_cast<size_t>(group->GetId());
  if (p >= group_entries_.size()) group_entries_.resize(p + 1);
  // Taken after the outer vector has grown; a reference taken before the resize could point into
  // freed memory.
  std::vector<Operation*>& of_product = group_entries_[p];
  if (g >= of_product.size()) of_product.resize(g + 1, nullptr);
  of_product[g] = operation;
}

// Laid out like the group entries, with the step id outside and the lot type inside. Step 2 with
// lot type 3 needs at least 3 rows, and at least 4 cells in the third row.
void ModelData::SetOperationForLotType(int lot_type, Step* step, Operation* operation) {
  if (step == nullptr || step->GetId() < 0 || lot_type < 0) return;
  const auto s = static_cast<size_t>(step->GetId());
  const auto t = static_cast<size_t>(lot_type);
  if (s >= operation_of_lot_type_.size()) operation_of_lot_type_.resize(s + 1);
  std::vector<Operation*>& of_step = operation_of_lot_type_[s];
  if (t >= of_step.size()) of_step.resize(t + 1, nullptr);
  of_step[t] = operation;
}

// --- relation queries -----------------------------------------------------------

const std::set<Reticle*, RecordIdLess>* ModelData::FindLotReticles(const Lot* lot) const {
  if (lot == nullptr) return nullptr;
  const Recipe* recipe = GetRecipe(lot->GetRecipeId());  // says so when missing
  const Product* product = GetProduct(lot->GetProductId());
  const Step* step = GetStep(lot->GetStepId());
  if (recipe == nullptr || product == nullptr || step == nullptr) return nullptr;
  // The table is read from the step, where ReticleTableAt left it, which saves the two lookups
  // that FindReticleTable would make.
  const ReticleNeeds* needs = step->GetReticleNeeds();
  if (needs == nullptr) return nullptr;
  auto entry = needs->find(product->GetId());
  return entry == needs->end() ? nullptr : &entry->second;
}

// Gives the reticles as a copy in id order, because the set behind it is sorted that way. No table
// and no entry for the product both give an empty vector.
std::vector<Reticle*> ModelData::GetLotReticles(const Lot* lot) const {
  const std::set<Reticle*, RecordIdLess>* reticles = FindLotReticles(lot);
  if (reticles == nullptr) return {};
  return std::vector<Reticle*>(reticles->begin(), reticles->end());
}

// Adds to the ids already in the vector and does not clear it, so the caller decides whether to
// collect over several lots. It makes no copy of the set.
void ModelData::AppendLotReticleIds(const Lot* lot, std::vector<int>& ids) const {
  const std::set<Reticle*, RecordIdLess>* reticles = FindLotReticles(lot);
  if (reticles == nullptr) return;
  for (const Reticle* reticle : *reticles) ids.push_back(reticle->GetId());
}

// Null covers a location without a row, a pair beyond the row's end and a pair that was never set,
// so the caller has to handle it.
RandomVariable* ModelData::FindTravelTime(const Location* from, const Location* to) const {
  const std::vector<RandomVariable*>* row = SlotOf(travel_times_, from);
  if (row == nullptr) return nullptr;
  RandomVariable* const* cell = SlotOf(*row, to);
  return cell == nullptr ? nullptr : *cell;
}

std::vector<OperatorGroup*> ModelData::OperatorGroupsFor(int activity,
                                                         const std::vector<Shift*>& shifts,
                                                         const Equipment* equipment) const {
  std::vector<OperatorGroup*> groups;
  CollectOperatorGroups(activity, shifts, equipment, groups);
  return groups;
}

// Empties the vector and refills it, which lets a caller reuse one buffer over many calls. The
// groups come in the order of the shifts, and one that serves two of them appears twice. The
// activity is used as an index without a range test, so it must lie between OPERATOR_LOAD and
// OPERATOR_PROCESS.
void ModelData::CollectOperatorGroups(int activity, const std::vector<Shift*>& shifts,
                                      const Equipment* equipment,
                                      std::vector<OperatorGroup*>& groups) const {
  groups.clear();
  if (equipment == nullptr) return;
  const auto& by_shift = shift_operators_[activity];
  for (const Shift* shift : shifts) {
    const std::vector<OperatorGroup*>* row = SlotOf(by_shift, shift);
    if (row == nullptr) continue;
    OperatorGroup* const* cell = SlotOf(*row, equipment);
    if (cell != nullptr && *cell != nullptr) groups.push_back(*cell);
  }
  // The needs vectors of the three activities grow together, so one slot
  // count serves all of them.
  if (equipment->GetOperatorNeedSlots() == 1) groups.push_back(default_operator_group_);
}

std::vector<OperatorGroup*> ModelData::GetOperatorGroupsForLoad(const std::vector<Shift*>& shifts,
                                                                const Equipment* equipment) const {
  return OperatorGroupsFor(OPERATOR_LOAD, shifts, equipment);
}

std::vector<OperatorGroup*> ModelData::GetOperatorGroupsForUnload(
    const std::vector<Shift*>& shifts, const Equipment* equipment) const {
  return OperatorGroupsFor(OPERATOR_UNLOAD, shifts, equipment);
}

std::vector<OperatorGroup*> ModelData::GetOperatorGroupsForProcess(
    const std::vector<Shift*>& shifts, const Equipment* equipment) const {
  return OperatorGroupsFor(OPERATOR_PROCESS, shifts, equipment);
}

ModelData::EquipmentGroupSet ModelData::GetGroupsOfOperatorGroup(
    const OperatorGroup* operator_group) const {
  // The default operator group stands for no particular group, so the answer is an empty set even
  // if groups were recorded for it.
  if (operator_group == default_operator_group_) return {};
  const EquipmentGroupSet* groups = SlotOf(groups_of_operator_group_, operator_group);
  return groups == nullptr ? EquipmentGroupSet() : *groups;
}

ModelData::EquipmentGroupSet ModelData::GetGroupsOfReticle(const Reticle* reticle) const {
  const EquipmentGroupSet* groups = SlotOf(groups_of_reticle_, reticle);
  return groups == nullptr ? EquipmentGroupSet() : *groups;
}

ModelData::EquipmentSet ModelData::GetEquipmentOfGroup(const EquipmentGroup* group) const {
  return ViewEquipmentOfGroup(group);
}

ModelData::EquipmentGroupSet ModelData::GetGroupsOfEquipment(const Equipment* equipment) const {
  return ViewGroupsOfEquipment(equipment);
}

// Returns the stored set without a copy. Adding equipment to a group may move the sets, so the
// reference should not be kept across AddEquipmentToGroup; GetEquipmentOfGroup gives a copy for
// such uses.
const ModelData::EquipmentSet& ModelData::ViewEquipmentOfGroup(
    const EquipmentGroup* group) const {
  static const EquipmentSet kNone;
  const EquipmentSet* members = SlotOf(equipment_of_group_, group);
  return members == nullptr ? kNone : *members;
}

const ModelData::EquipmentGroupSet& ModelData::ViewGroupsOfEquipment(
    const Equipment* equipment) const {
  static const EquipmentGroupSet kNone;
  const EquipmentGroupSet* groups = SlotOf(groups_of_equipment_, equipment);
  return groups == nullptr ? kNone : *groups;
}

Equipment* ModelData::GetFirstEquipmentOfGroup(const EquipmentGroup* group) const {
  const EquipmentSet* members = SlotOf(equipment_of_group_, group);
  // The first member in the set's own order; an empty or unknown group gives null.
  return members == nullptr || members->empty() ? nullptr : *members->begin();
}

// Walks the whole membership list, so the cost grows with its length. A membership counts only
// once it has been appended to the list; an id slot alone is not enough.
bool ModelData::IsEquipmentInGroupAt(const EquipmentGroup* group, const Equipment* equipment,
                                     int64_t time) const {
  if (group == nullptr || equipment == nullptr) return false;
  // A time before the model starts is treated as the start. With a start of 1000, a question about
  // time 0 is answered for 1000, so memberships that begin with the run are found. Both ends of a
  // membership are included.
  const int64_t at = std::max(time, GetStartTime());
  for (const GroupMembership* membership : membership_list_) {
    if (membership->GetGroup() == group && membership->GetEquipment() == equipment &&
        membership->GetStart() <= at && at <= membership->GetEnd()) {
      return true;
    }
  }
  return false;
}

namespace {
// Replaces the caller's set only when there is a slot for the id. With a null or unknown id the
// set keeps what it held, so the caller should pass an empty one if it wants to tell the cases
// apart.
void CopyWorkcenterSlot(const std::vector<ModelData::WorkcenterSet>& slots, const int* id,
                        ModelData::WorkcenterSet& workcenters) {
  if (id == nullptr) return;
  const auto slot = static_cast<unsigned>(*id);
  if (slot < slots.size()) workcenters = slots[slot];
}
}  // namespace

// The id comes by pointer so that null can say there is no group.
void ModelData::GetWorkcentersOfGroup(const int* group_id, WorkcenterSet& workcenters) const {
  CopyWorkcenterSlot(workcenters_of_group_, group_id, workcenters);
}

void ModelData::GetNextWorkcentersOfGroup(const int* group_id, WorkcenterSet& workcenters) const {
  CopyWorkcenterSlot(next_workcenters_of_group_, group_id, workcenters);
}

void ModelData::GetNextWorkcentersOf(const Workcenter* workcenter,
                                     WorkcenterSet& workcenters) const {
  if (workcenter == nullptr) return;
  const int id = workcenter->GetId();
  CopyWorkcenterSlot(next_workcenters_of_workcenter_, &id, workcenters);
}

bool ModelData::IsTimeWindowStart(const Step* step) const {
  return (StepWindowMarks(step) & kWindowStarts) != 0;
}

bool ModelData::IsTimeWindowEnd(const Step* step) const {
  return (StepWindowMarks(step) & kWindowEnds) != 0;
}

std::vector<TimeWindow*> ModelData::GetTimeWindowsStartingAt(const Step* step) const {
  return ListAt(windows_starting_at_, step);
}

std::vector<TimeWindow*> ModelData::GetTimeWindowsEndingAt(const Step* step) const {
  return ListAt(windows_ending_at_, step);
}

const std::vector<TimeWindow*>& ModelData::ViewTimeWindowsStartingAt(const Step* step) const {
  return ListAt(windows_starting_at_, step);
}

const std::vector<TimeWindow*>& ModelData::ViewTimeWindowsEndingAt(const Step* step) const {
  return ListAt(windows_ending_at_, step);
}

std::vector<TimeWindow*> ModelData::GetRouteTimeWindows(const Step* step) const {
  return CoveringOnRoute(windows_of_route_, step);
}

// Appends the id of the window itself and of those reachable through its links, directly or over
// others. An unknown id leaves the vector as it was.
void ModelData::GetLinkedTimeWindowIds(int window_id, std::vector<int>& ids) const {
  const TimeWindow* start = GetTimeWindow(window_id);
  if (start == nullptr) return;
  // Links may form cycles (two windows linking each other): the visited set
  // ends the walk and lists each window once, in id order.
  std::set<const TimeWindow*, RecordIdLess> visited;
  std::vector<const TimeWindow*> pending{start};
  while (!pending.empty()) {
    const TimeWindow* window = pending.back();
    pending.pop_back();
    // A window may wait more than once. If A links B and C, and C links B, then C is taken first
    // and pushes B again; the second B is dropped here.
    if (!visited.insert(window).second) continue;
    for (const TimeWindow* linked : window->ViewLinkedWindows()) {
      if (visited.count(linked) == 0) pending.push_back(linked);
    }
  }
  for (const TimeWindow* window : visited) ids.push_back(window->GetId());
}

void ModelData::GetTimeWindowStepIds(int window_id, std::vector<int>& ids) const {
  const TimeWindow* window = GetTimeWindow(window_id);
  if (window == nullptr) return;
  for (const Step* step : window->ViewSteps()) ids.push_back(step->GetId());
}

std::vector<PushPull*> ModelData::GetPushPullsAt(const Step* step) const {
  return ListAt(push_pulls_starting_at_, step);
}

std::vector<PushPull*> ModelData::GetPushPullsEndingAt(const Step* step) const {
  return ListAt(push_pulls_ending_at_, step);
}

// A sub-step gives the same answer as its group step, since the segments are filed under the group
// step.
bool ModelData::IsPushPullStart(int step_id) const {
  const Step* step = GetStep(step_id);
  return step != nullptr && HasListAt(push_pulls_starting_at_, AsGroupStep(step));
}

bool ModelData::IsPushPullEnd(int step_id) const {
  const Step* step = GetStep(step_id);
  return step != nullptr && HasListAt(push_pulls_ending_at_, AsGroupStep(step));
}

int ModelData::GetPullNumberAt(int step_id) const {
  const Step* step = AsGroupStep(GetStep(step_id));
  if (step == nullptr) return -1;
  // Segments that end at the step are looked at before those that start there. At a step where one
  // segment ends and the next begins, the number therefore belongs to the ending one, and among
  // several the first added counts.
  for (const auto* slots : {&push_pulls_ending_at_, &push_pulls_starting_at_}) {
    const std::vector<PushPull*>& segments = ListAt(*slots, step);
    if (!segments.empty()) return segments.front()->GetPullId();
  }
  return -1;
}

// An unknown id gives 0, which cannot be told apart from a segment that has no lots.
int ModelData::GetPullWip(int push_pull_id) const {
  const PushPull* segment = AtSlot(push_pull_by_id_, push_pull_id);
  return segment == nullptr ? 0 : segment->GetPullWip();
}

// When the end step has sub-steps, the group of the first one is returned in place of the group of
// the end step itself.
EquipmentGroup* ModelData::GetPushPullEndGroup(int push_pull_id) const {
  const PushPull* segment = AtSlot(push_pull_by_id_, push_pull_id);
  if (segment == nullptr || segment->GetEndStep() == nullptr) return nullptr;
  const Step* end = segment->GetEndStep();
  const std::vector<Step*>& sub_steps = end->ViewSubSteps();
  return sub_steps.empty() ? end->GetEquipmentGroup() : sub_steps.front()->GetEquipmentGroup();
}

std::vector<Kanban*> ModelData::GetKanbansAt(const Step* step) const {
  return ListAt(kanbans_starting_at_, step);
}

std::vector<Kanban*> ModelData::GetKanbansEndingAt(const Step* step) const {
  return ListAt(kanbans_ending_at_, step);
}

const std::vector<Kanban*>& ModelData::ViewKanbansAt(const Step* step) const {
  return ListAt(kanbans_starting_at_, step);
}

const std::vector<Kanban*>& ModelData::ViewKanbansEndingAt(const Step* step) const {
  return ListAt(kanbans_ending_at_, step);
}

std::vector<Kanban*> ModelData::GetRouteKanbans(const Step* step) const {
  return CoveringOnRoute(kanbans_of_route_, step);
}

const std::vector<Kanban*>& ModelData::ViewKanbansOfGroup(const EquipmentGroup* group) const {
  return ListAt(kanbans_of_group_, group);
}

const std::vector<PushPull*>& ModelData::ViewRoutePushPulls(const Route* route) const {
  return ListAt(push_pulls_of_route_, route);
}

// Only asks for the group and never creates it, unlike JoinPullGroup; an unknown name gives -1.
int ModelData::FindPullGroup(const std::string& pull_name) const {
  auto it = pull_group_by_name_.find(pull_name);
  return it == pull_group_by_name_.end() ? -1 : it->second;
}

BankStepCondition* ModelData::GetBankStepCondition(const Step* step, int64_t duration) const {
  if (!GetOption(OPTION_BANK_STEP)) return nullptr;
  BankStepCondition* const* slot = SlotOf(bank_steps_, step);
  if (slot == nullptr || *slot == nullptr) return nullptr;
  // The limit itself does not count: with a limit of 3, a duration of 3 gives null and 4 gives the
  // condition. The two numbers are compared as they stand, so the caller has to pass the duration
  // in the unit of GetInDays.
  return (*slot)->GetInDays() < duration ? *slot : nullptr;
}

std::vector<Step*> ModelData::GetRecipeEntries(const Recipe* recipe) const {
  return ListAt(recipe_steps_, recipe);
}

std::vector<Product*> ModelData::GetRouteProducts(const Route* route) const {
  const std::set<Product*, RecordIdLess>* products = SlotOf(route_products_, route);
  if (products == nullptr) return {};
  return std::vector<Product*>(products->begin(), products->end());
}

std::vector<EquipmentTime*> ModelData::GetEquipmentList(const Equipment* equipment) const {
  return ListAt(equipment_times_of_, equipment);
}

std::set<int> ModelData::GetBatchIdsOfLot(const std::string& lot_name) const {
  auto it = rule_attribute_keys_.find(lot_name);
  return it == rule_attribute_keys_.end() ? std::set<int>() : it->second;
}

bool ModelData::GetRouteDedicationFlag(const Route* route, Recipe* recipe,
                                       EquipmentGroup* group) {
  // Without the pipe option no flags are consulted and each combination counts as dedicated. No
  // entry is stored in that case.
  if (!GetOption(OPTION_PIPE)) return true;
  if (route == nullptr) return false;
  RouteDedicationTable* table = GrowSlot(route_dedication_, route->GetId());
  if (table == nullptr) return false;
  // Reading stores the entry: the agent's commands list every flag read.
  return (*table)[recipe].try_emplace(group, false).first->second;
}

// Stores the flag whatever the pipe option says; GetRouteDedicationFlag looks at it only while the
// option is on.
void ModelData::SetRouteDedicationFlag(const Route* route, Recipe* recipe, EquipmentGroup* group,
                                       bool dedicated) {
  if (route == nullptr) return;
  if (RouteDedicationTable* table = GrowSlot(route_dedication_, route->GetId())) {
    (*table)[recipe][group] = dedicated;
  }
}

ModelData::RouteDedicationTable ModelData::GetProductDedicationTable(
    const Product* product) const {
  if (product == nullptr) return {};
  // The routes are visited in fab id order; the last one wins. A route the
  // store never registered has no flags.
  static const RouteDedicationTable none;
  const RouteDedicationTable* last = &none;
  for (const auto& [fab, route] : product->GetRoutes()) {
    if (route == nullptr) continue;
    const RouteDedicationTable* table = SlotOf(route_dedication_, route);
    // A route without a table also counts as the last one and puts the empty table in place of an
    // earlier route's flags, while a null route is passed over.
    last = table == nullptr ? &none : table;
  }
  return *last;
}

Operation* ModelData::FindStepEntry(const Route* route, const Product* product,
                                    const Step* step) const {
  if (route == nullptr || product == nullptr || step == nullptr) return nullptr;
  // An empty slot here ends the search before the table is asked, so an entry from SetStepEntry is
  // found only once this slot is filled. The test looks at the step passed in, and the lookup
  // below at its group step.
  if (step->GetOperationSlot(1, Step::kOperationSlotCount - 1) == nullptr) return nullptr;
  const Step* key = AsGroupStep(step);
  auto it = step_entries_.find(StepEntryKey{product->GetId(), route->GetId(), key->GetId()});
  return it == step_entries_.end() ? nullptr : it->second;
}

// Rows differ in length, so the group id is checked against the row of this product and not
// against a common width.
Operation* ModelData::FindGroupEntry(const Product* product, const EquipmentGroup* group) const {
  if (product == nullptr || group == nullptr) return nullptr;
  const int32_t p = product->GetId();
  const int32_t g = group->GetId();
  if (p < 0 || static_cast<size_t>(p) >= group_entries_.size()) return nullptr;
  const std::vector<Operation*>& of_product = group_entries_[static_cast<size_t>(p)];
  return g >= 0 && static_cast<size_t>(g) < of_product.size() ? of_product[static_cast<size_t>(g)]
                                                               : nullptr;
}

Operation* ModelData::FindOperationForLotType(int lot_type, const Step* step) const {
  if (step == nullptr || step->GetId() < 0 || lot_type < 0) return nullptr;
  const auto s = static_cast<size_t>(step->GetId());
  const auto t = static_cast<size_t>(lot_type);
  if (s >= operation_of_lot_type_.size()) return nullptr;
  const std::vector<Operation*>& of_step = operation_of_lot_type_[s];
  return t < of_step.size() ? of_step[t] : nullptr;
}

// --- process flow -----------------------------------------------------------

void ModelData::AddRejectedRow(TableId table, const std::string& path, int line) {
  // Lines are kept per table and path, so the same line number in two files is told apart, and
  // rejecting a line twice leaves one entry.
  rejected_rows_[table][path].insert(line);
}

bool ModelData::IsRejectedRow(TableId table, const std::string& path, int line) const {
  const std::set<int>* lines = FindRejectedRows(table, path);
  return lines != nullptr && lines->count(line) != 0;
}

// Returns the whole set of a file, so a reader can fetch it once and test its lines against it.
// Null means that no line of the file was rejected.
const std::set<int>* ModelData::FindRejectedRows(TableId table, const std::string& path) const {
  auto by_table = rejected_rows_.find(table);
  if (by_table == rejected_rows_.end()) return nullptr;
  auto by_path = by_table->second.find(path);
  return by_path == by_table->second.end() ? nullptr : &by_path->second;
}

// Registering lets the next call with this name find the recipe, and listing puts it in load
// order. Stages, batch setups and workcenters below are made the same way.
Recipe* ModelData::FindOrAddRecipe(const std::string& name) {
  if (Recipe* recipe = FindRecipe(name)) return recipe;
  auto* recipe = new Recipe(name);
  AddRecipe(recipe);
  AppendToList(recipe);
  return recipe;
}

Stage* ModelData::FindOrAddStage(const std::string& name) {
  if (Stage* stage = FindStage(name)) return stage;
  auto* stage = new Stage(name);
  AddStage(stage);
  AppendToList(stage);
  return stage;
}

BatchSetup* ModelData::FindOrAddBatchSetup(const std::string& name) {
  if (BatchSetup* batch_setup = FindBatchSetup(name)) return batch_setup;
  auto* batch_setup = new BatchSetup(name);
  AddBatchSetup(batch_setup);
  AppendToList(batch_setup);
  return batch_setup;
}

Workcenter* ModelData::FindOrAddWorkcenter(const std::string& name) {
  if (Workcenter* workcenter = FindWorkcenter(name)) return workcenter;
  auto* workcenter = new Workcenter(name);
  AddWorkcenter(workcenter);
  AppendToList(workcenter);
  return workcenter;
}

// Copies the name only when the operation is new. The explicit temporary selects the overload
// below; passing the name itself would call this method again without end.
Operation* ModelData::FindOrAddOperation(const std::string& name) {
  if (Operation* operation = FindOperation(name)) return operation;
  return FindOrAddOperation(std::string(name));
}

Operation* ModelData::FindOrAddOperation(std::string&& name) {
  // The process flow makes a key per route step and product, so this is the
  // most frequent creation of a load: one hash of the name, and the record
  // keeps the only copy of it.
  if (Operation* operation = FindOperation(name)) return operation;
  void* slot = OperationSlots().Allocate(sizeof(Operation));
  Operation* operation = nullptr;
  // Nothing owns the slot yet, so if the constructor throws it has to go back to the pool here. No
  // destructor is called, since no object was completed.
  try {
    operation = new (slot) Operation(std::move(name));
  } catch (...) {
    OperationSlots().Release(slot, sizeof(Operation));
    throw;
  }
  // The first ownership entry for this pointer, and the one that returns it to the pool and not to
  // the heap.
  owned_.push_back({operation, DestroyPooledOperation});
  // Registered and listed as AddOperation and AppendToList do, owned once.
  if (operation->GetId() >= 0) {
    const auto id = static_cast<std::size_t>(operation->GetId());
    if (id >= operation_by_id_.size()) operation_by_id_.resize(id + 1, nullptr);
    operation_by_id_[id] = operation;
  }
  // The lookup above found no such name, so no old entry has to be erased. The key is taken from
  // the record, because the name passed in has been moved from.
  operation_by_name_.emplace(operation->GetName(), operation);
  operation_list_.push_back(operation);
  return operation;
}

Route* ModelData::FindRouteInFab(Fab* fab, const std::string& name) const {
  auto it = route_by_fab_.find(fab);
  return it == route_by_fab_.end() ? nullptr : FindIn(it->second, name);
}

// Collects from the name maps and not from route_list_, so it includes the default route once that
// is made, and leaves out a route that RemoveRoute has dropped or a later one of the same name and
// fab has replaced.
std::vector<Route*> ModelData::GetFabRoutes() const {
  std::vector<Route*> routes;
  for (const auto& [fab, by_name] : route_by_fab_) {
    for (const auto& [name, route] : by_name) routes.push_back(route);
  }
  return routes;
}

// Files the step by its route's id and its own name, without taking ownership. A later head of the
// same name on that route replaces it.
void ModelData::AddHeadStep(Step* head) {
  if (head == nullptr || head->GetRoute() == nullptr) return;
  head_steps_[head->GetRoute()->GetId()][head->GetName()] = head;
}

Step* ModelData::FindHeadStep(const Route* route, const std::string& name) const {
  if (route == nullptr) return nullptr;
  auto by_route = head_steps_.find(route->GetId());
  if (by_route == head_steps_.end()) return nullptr;
  auto head = by_route->second.find(name);
  return head == by_route->second.end() ? nullptr : head->second;
}

// Hides the route from the list and from the lookup by name, but does not free it. Its id slot and
// ownership entry stay, so pointers and ids already held by other records remain good.
void ModelData::RemoveRoute(Route* route) {
  if (route == nullptr) return;
  route_list_.erase(std::remove(route_list_.begin(), route_list_.end(), route), route_list_.end());
  auto by_fab = route_by_fab_.find(route->GetFab());
  if (by_fab == route_by_fab_.end()) return;
  auto it = by_fab->second.find(route->GetName());
  // Another route may have taken over the name in this fab, so the entry is erased only if it
  // still leads to this route.
  if (it != by_fab->second.end() && it->second == route) by_fab->second.erase(it);
}

// Only the entry by name goes; the product stays in its list and id slot. An entry that a later
// product of the same name has taken over is left alone.
void ModelData::RemoveProductName(const Product* product) {
  if (product == nullptr) return;
  auto it = product_by_name_.find(product->GetName());
  if (it != product_by_name_.end() && it->second == product) product_by_name_.erase(it);
}

// A null group is stored, which takes the recipe out of its group; GetRecipeGroupOf then answers
// as for a recipe that never had one.
void ModelData::SetRecipeGroupOf(Recipe* recipe, RecipeGroup* group) {
  if (recipe == nullptr) return;
  if (RecipeGroup** slot = GrowSlot(group_of_recipe_, recipe->GetId())) *slot = group;
}

RecipeGroup* ModelData::GetRecipeGroupOf(const Recipe* recipe) const {
  RecipeGroup* const* slot = SlotOf(group_of_recipe_, recipe);
  return slot == nullptr ? nullptr : *slot;
}

// Each call makes a new variable, even for a distribution that others share. The store owns it,
// and the returned pointer stays good when the vector grows.
RandomVariable* ModelData::AddRandomVariable(std::shared_ptr<Distribution> distribution) {
  if (!distribution) return nullptr;
  random_variables_.push_back(std::make_unique<RandomVariable>(std::move(distribution)));
  return random_variables_.back().get();
}
