/*
 * Files dedication windows while the model loads, merging a new window into one already defined
 * for the same keys where it can, and collects recipes in slots indexed by record id.
 * PrepareSchedule then orders the entries and puts those already started in force; ApplyDedication
 * and RemoveDedication carry the later changes into the active tables. A lot query turns the lot
 * into record ids, picks one holder, the equipment before the group, and looks for the recipe and
 * then the product, stage and route there. Defining, applying, removing and querying must all
 * build the key in the same order, or entries are no longer found.
 */
#include "model/DedicationManager.h"

#include <algorithm>
#include <utility>

#include "kernel/Console.h"
#include "model/DedicationEntry.h"
#include "model/Equipment.h"
#include "model/EquipmentGroup.h"
#include "model/Lot.h"
#include "model/ModelData.h"
#include "model/Product.h"
#include "model/Recipe.h"
#include "model/Route.h"
#include "model/Stage.h"
#include "model/Step.h"
#include "model/RecordId.h"

namespace {


// Grows the vector to id + 1 slots when needed: id 5 on a vector of 3 makes it 6 long, with empty
// sets in between. The id must not be negative, because the cast would turn it into a huge size;
// the callers test this first. The returned reference holds only until the vector grows again.
template <class Set>
Set& GrowSlot(std::vector<Set>& slots, int id) {
  const auto slot = static_cast<size_t>(id);
  if (slot >= slots.size()) slots.resize(slot + 1);
  return slots[slot];
}

}  // namespace

// What the list queries compare of a lot: each candidate list holds the
// lot's own record first and the wildcard second; -1 stands for a record
// that does not exist and is never compared.
struct DedicationManager::LotKeys {
  const Step* step = nullptr;
  const EquipmentGroup* group = nullptr;  // of the step
  Recipe* recipe = nullptr;
  int products[2] = {-1, -1};
  int stages[2] = {-1, -1};
  int routes[2] = {-1, -1};
};

DedicationManager::DedicationManager(ModelData* model) : model_(model) {}

// Defined here because destroying the owned entries needs the complete DedicationEntry type, which
// the header only declares.
DedicationManager::~DedicationManager() = default;

const DedicationManager::RecipeSet* DedicationManager::SlotOf(const std::vector<RecipeSet>& sets,
                                                              int id) {
  // A negative id becomes a very large unsigned number, so the single comparison below rejects it
  // together with ids past the end.
  const auto slot = static_cast<unsigned>(id);
  return slot < sets.size() ? &sets[slot] : nullptr;
}

// --- recipes of groups and equipment ----------------------------------------

void DedicationManager::AddGroupRecipe(EquipmentGroup* group, Recipe* recipe) {
  if (group == nullptr || recipe == nullptr || group->GetId() < 0) return;
  GrowSlot(group_recipes_, group->GetId()).insert(recipe);
}

void DedicationManager::AddGroupRecipe(const Step* step) {
  if (step != nullptr) AddGroupRecipe(step->GetEquipmentGroup(), step->GetRecipe());
}

DedicationManager::RecipeSet DedicationManager::GetGroupRecipes(const EquipmentGroup* group) const {
  // A group without recipes may have no slot at all, or an empty one left by the growth for a
  // higher id; both give an empty set.
  const RecipeSet* set = group == nullptr ? nullptr : SlotOf(group_recipes_, group->GetId());
  return set != nullptr ? *set : RecipeSet();
}

bool DedicationManager::AddEquipmentRecipe(Equipment* equipment, Recipe* recipe) {
  if (equipment == nullptr || recipe == nullptr || equipment->GetId() < 0) return false;
  GrowSlot(equipment_recipes_, equipment->GetId()).insert(recipe);
  // One dedicated recipe anywhere ends the use of group recipes in IsWhitelisted for the whole
  // model, not just for this equipment.
  any_equipment_recipe_ = true;
  return true;
}

// Kept apart from the recipes so that CheckHomogeneous can tell an equipment named without any
// recipe from one that is not named at all.
void DedicationManager::AddDedicatedEquipment(Equipment* equipment) {
  if (equipment == nullptr || equipment->GetId() < 0) return;
  const auto slot = static_cast<size_t>(equipment->GetId());
  if (slot >= dedicated_equipment_.size()) dedicated_equipment_.resize(slot + 1, false);
  dedicated_equipment_[slot] = true;
}

DedicationManager::RecipeSet DedicationManager::GetEquipmentRecipes(
    const Equipment* equipment) const {
  const RecipeSet* set =
      equipment == nullptr ? nullptr : SlotOf(equipment_recipes_, equipment->GetId());
  return set != nullptr ? *set : RecipeSet();
}

// --- defining entries -------------------------------------------------------

bool DedicationManager::AddWhitelistEntry(Equipment* equipment, EquipmentGroup* group,
                                          Recipe* recipe, Product* product, Route* route,
                                          Stage* stage, int64_t start, int64_t end) {
  return AddEntry(kWhitelist, equipment, group, recipe, product, route, stage, start, end);
}

bool DedicationManager::AddBlacklistEntry(Equipment* equipment, EquipmentGroup* group,
                                          Recipe* recipe, Product* product, Route* route,
                                          Stage* stage, int64_t start, int64_t end) {
  return AddEntry(kBlacklist, equipment, group, recipe, product, route, stage, start, end);
}

// Whether a window already defined for the key takes in [start, end], in
// ascending start order; the first that qualifies is widened as needed.
// Equipment windows that lie apart stay separate entries. Group windows are
// not tested for lying apart: one that starts no later than the new window
// takes it in and closes any gap between them.
bool DedicationManager::AbsorbWindow(Windows& windows, bool by_group, int64_t start, int64_t end) {
  // Both ends belong to a window, so windows that share an end point meet: for an equipment, [10,
  // 20] and a new [20, 30] become [10, 30], while a new [21, 30] stays apart.
  for (auto it = windows.begin(); it != windows.end(); ++it) {
    DedicationEntry* entry = it->second;
    const int64_t s0 = entry->GetStart();
    const int64_t e0 = entry->GetEnd();
    if (s0 <= start) {
      if (e0 >= end) return true;             // inside
      if (!by_group && start > e0) continue;  // apart
      entry->SetEnd(end);                     // overlaps the end
      return true;
    }
    if (!by_group && s0 > end) continue;  // apart
    if (e0 >= end) {                      // overlaps the start
      // For a group this also pulls a later window forward over a gap: [50, 60] and a new [10, 20]
      // give [10, 60].
      entry->SetStart(start);
      // The map key must stay equal to the entry's start, so the entry is filed again under the
      // new one. Erasing invalidates the iterator, which is why the loop ends here.
      windows.erase(it);
      windows.emplace(start, entry);
      return true;
    }
    // The new window covers this one: it is compared with the next.
  }
  return false;
}

bool DedicationManager::AddEntry(ListKind list, Equipment* equipment, EquipmentGroup* group,
                                 Recipe* recipe, Product* product, Route* route, Stage* stage,
                                 int64_t start, int64_t end) {
  if (recipe == nullptr || recipe == model_->GetDefaultRecipe()) return false;
  if (equipment == nullptr && group == nullptr) return false;
  // The equipment wins when both are given; the entry is then filed under the equipment alone,
  // though it still carries the group.
  const HolderKind holder = equipment != nullptr ? kByEquipment : kByGroup;
  const int holder_id = equipment != nullptr ? equipment->GetId() : group->GetId();
  // The chained lookups create any missing level, so the rejections above must come first:
  // CheckHomogeneous takes the mere presence of a holder in defined_ as a dedication. The key
  // order is product, stage, route, unlike the parameters, where the route precedes the stage.
  Windows& windows = defined_[list][holder][holder_id][recipe->GetId()]
                             [EntryKey(IdOrNone(product), IdOrNone(stage), IdOrNone(route))];
  if (AbsorbWindow(windows, holder == kByGroup, start, end)) return false;

  owned_.push_back(std::make_unique<DedicationEntry>(recipe, equipment, group, product, route,
                                                     stage, start, end, list == kWhitelist));
  // The raw pointers in the tables and lists stay valid as owned_ grows, since only the unique_ptr
  // objects move, not the entries.
  DedicationEntry* entry = owned_.back().get();
  // PrepareSchedule reads this list, so an entry added after it has run is neither in force nor in
  // a pending list.
  entries_.push_back(entry);
  windows.emplace(start, entry);
  // A window that was absorbed needs no mark, because the entry that took it in set one when it
  // was made. Group entries leave none.
  if (list == kWhitelist && equipment != nullptr && equipment->GetId() >= 0) {
    GrowSlot(whitelisted_recipes_, equipment->GetId()).insert(recipe);
    any_whitelisted_recipe_ = true;
  }
  return true;
}

// --- schedule ---------------------------------------------------------------

void DedicationManager::PrepareSchedule() {
  // Order matters because applying an entry replaces one with the same holder and keys: among
  // those already started, the one that starts last ends up in force. The stable sort leaves
  // entries with equal windows in the order they were added.
  std::stable_sort(entries_.begin(), entries_.end(),
                   [](const DedicationEntry* a, const DedicationEntry* b) {
                     if (a->GetStart() != b->GetStart()) return a->GetStart() < b->GetStart();
                     return a->GetEnd() < b->GetEnd();
                   });
  const int64_t start_time = model_->GetStartTime();
  const int64_t end_time = model_->GetEndTime();
  pending_starts_.clear();
  pending_ends_.clear();
  // With a model running from 100 to 200, [50, 150] is applied now and listed as a pending end,
  // [120, 150] goes into both pending lists, and [150, 250] is only a pending start. An entry
  // ending exactly at 200 gets no pending end.
  for (DedicationEntry* entry : entries_) {
    if (entry->GetStart() > start_time) pending_starts_.push_back(entry);
    if (entry->GetEnd() < end_time) pending_ends_.push_back(entry);
    if (entry->GetStart() <= start_time) ApplyDedication(entry);
  }
}

std::vector<DedicationEntry*> DedicationManager::GetPendingChanges() const { return entries_; }

// Chooses the holder as AddEntry does, equipment before group, so that an entry is active under
// the same holder it was defined for.
void DedicationManager::ApplyDedication(DedicationEntry* entry) {
  if (entry == nullptr) return;
  const ListKind list = entry->IsWhitelist() ? kWhitelist : kBlacklist;
  int holder_id = -1;
  HolderKind holder = kByEquipment;
  if (entry->GetEquipment() != nullptr) {
    holder_id = entry->GetEquipment()->GetId();
  } else if (entry->GetGroup() != nullptr) {
    holder = kByGroup;
    holder_id = entry->GetGroup()->GetId();
  } else {
    return;
  }
  const EntryKey key(IdOrNone(entry->GetProduct()), IdOrNone(entry->GetStage()), IdOrNone(entry->GetRoute()));
  // A replaced entry only loses its place in this table; owned_ keeps it alive, so a later
  // RemoveDedication call for it still has a valid pointer.
  active_[list][holder][holder_id][entry->GetRecipe()->GetId()][key] = entry;
}

// Looks for the entry under its equipment, or under its group when the equipment has no active
// holder, and then by recipe and key. What is in force there may be another entry that has since
// taken the same key.
void DedicationManager::RemoveDedication(DedicationEntry* entry) {
  if (entry == nullptr) return;
  const ListKind list = entry->IsWhitelist() ? kWhitelist : kBlacklist;
  ActiveTable& by_equipment = active_[list][kByEquipment];
  ActiveTable& by_group = active_[list][kByGroup];
  if (by_equipment.empty() && by_group.empty()) {
    consoleWrite("Error Removing Dedication\n");
    return;
  }
  const int recipe_id = entry->GetRecipe()->GetId();
  ActiveHolder* holder = nullptr;
  if (entry->GetEquipment() != nullptr) {
    auto it = by_equipment.find(entry->GetEquipment()->GetId());
    if (it != by_equipment.end()) holder = &it->second;
  }
  if (holder == nullptr && entry->GetGroup() != nullptr) {
    auto it = by_group.find(entry->GetGroup()->GetId());
    if (it != by_group.end()) holder = &it->second;
  }
  if (holder != nullptr) {
    auto recipe_it = holder->find(recipe_id);
    if (recipe_it != holder->end()) {
      ActiveKeys& keys = recipe_it->second;
      const EntryKey key(IdOrNone(entry->GetProduct()), IdOrNone(entry->GetStage()),
                         IdOrNone(entry->GetRoute()));
      auto found = keys.find(key);
      // A later-ending entry of the same keys that replaced this one stays
      // in force.
      if (found == keys.end() || found->second->GetEnd() > entry->GetEnd()) return;
      // The test compares ends, not identities. With an entry ending at 80 in force, removing one
      // that ends at 50 returns above, while removing one that ends at 80 or later erases it.
      keys.erase(found);
      // The holder itself stays, even without recipes.
      if (keys.empty()) holder->erase(recipe_it);
      return;
    }
  }
  if (entry->GetGroup() != nullptr) {
    by_group[entry->GetGroup()->GetId()].erase(recipe_id);
  }
}

// --- lot queries ------------------------------------------------------------

DedicationManager::LotKeys DedicationManager::KeysOf(const Lot& lot) const {
  // For a lot without a step the group stays null and the first stage stays -1, so only entries
  // for the default stage held by the equipment itself can match.
  LotKeys keys;
  keys.step = model_->GetStep(lot.GetStepId());
  keys.recipe = model_->GetRecipe(lot.GetRecipeId());
  keys.products[0] = IdOrNone(model_->GetProduct(lot.GetProductId()));
  keys.products[1] = IdOrNone(model_->GetDefaultProduct());
  keys.routes[0] = IdOrNone(model_->GetRoute(lot.GetRouteId()));
  keys.routes[1] = IdOrNone(model_->GetDefaultRoute());
  keys.stages[1] = IdOrNone(model_->GetDefaultStage());
  if (keys.step != nullptr) {
    keys.stages[0] = IdOrNone(keys.step->GetStage());
    keys.group = keys.step->GetEquipmentGroup();
  }
  return keys;
}

const DedicationManager::ActiveHolder* DedicationManager::FindActiveHolder(
    ListKind list, const Equipment* equipment, const EquipmentGroup* group) const {
  const ActiveTable& by_equipment = active_[list][kByEquipment];
  auto it = by_equipment.find(equipment->GetId());
  // An equipment with a holder hides its group's entries of this list completely, even when that
  // holder lacks the lot's recipe or has no recipes left after a removal.
  if (it != by_equipment.end()) return &it->second;
  if (group == nullptr) return nullptr;
  const ActiveTable& by_group = active_[list][kByGroup];
  auto group_it = by_group.find(group->GetId());
  return group_it != by_group.end() ? &group_it->second : nullptr;
}

// Tries up to eight combinations of own record and wildcard. With product 7, stage 3, route 2 and
// all defaults 0, the keys run from (7, 3, 2) through (7, 3, 0) to (0, 0, 0), so an entry for
// product 7 at any stage and route is found as (7, 0, 0). Negative ids are skipped so that a
// record the lot lacks cannot match an entry filed without one.
bool DedicationManager::MatchesAny(const ActiveKeys& keys, const LotKeys& lot) {
  for (int product : lot.products) {
    if (product < 0) continue;
    for (int stage : lot.stages) {
      if (stage < 0) continue;
      for (int route : lot.routes) {
        if (route >= 0 && keys.count(EntryKey(product, stage, route)) != 0) return true;
      }
    }
  }
  return false;
}

// Decides in steps, each final once it applies: group recipes if the model has no dedications,
// then whitelist entries in force for the recipe, then whitelist windows outside their time, and
// last the recipes dedicated to the equipment.
bool DedicationManager::IsWhitelisted(const Lot* lot, const Equipment* equipment) const {
  if (lot == nullptr || equipment == nullptr) return false;
  const LotKeys keys = KeysOf(*lot);
  if (keys.recipe == nullptr) return false;
  // A whitelist entry for an equipment closes this branch from the moment it is defined, through
  // any_whitelisted_recipe_. One for a group closes it only once applied, and for good, because
  // active holders are never erased.
  if (!any_equipment_recipe_ && !any_whitelisted_recipe_ &&
      active_[kWhitelist][kByEquipment].empty() && active_[kWhitelist][kByGroup].empty()) {
    // The model uses no dedication: the group's own recipes decide.
    const RecipeSet* recipes =
        keys.group == nullptr ? nullptr : SlotOf(group_recipes_, keys.group->GetId());
    return recipes != nullptr && recipes->count(keys.recipe) != 0;
  }
  if (const ActiveHolder* holder = FindActiveHolder(kWhitelist, equipment, keys.group)) {
    auto it = holder->find(keys.recipe->GetId());
    // Entries in force for the recipe settle the answer: a lot that matches none of their keys is
    // refused without a look at the dedicated recipes.
    if (it != holder->end()) return MatchesAny(it->second, keys);
  }
  Recipe* recipe = keys.recipe;
  // A recipe whitelisted for this equipment only outside the present time.
  const RecipeSet* whitelisted = SlotOf(whitelisted_recipes_, equipment->GetId());
  // This must precede the dedicated recipes: a window that has ended or not yet begun refuses the
  // recipe even if the equipment is also dedicated to it.
  if (whitelisted != nullptr && whitelisted->count(recipe) != 0) return false;
  const RecipeSet* dedicated = SlotOf(equipment_recipes_, equipment->GetId());
  // The group's recipes no longer count here, so an equipment with no dedication for the recipe is
  // refused even when its group runs it.
  return dedicated != nullptr && dedicated->count(recipe) != 0;
}

// Uses the same holder choice and key matching as the whitelist, but has no fallback: without a
// matching entry in force the lot is not blacklisted.
bool DedicationManager::IsBlacklisted(const Lot* lot, const Equipment* equipment) const {
  if (lot == nullptr || equipment == nullptr) return false;
  const LotKeys keys = KeysOf(*lot);
  if (keys.recipe == nullptr) return false;
  const ActiveHolder* holder = FindActiveHolder(kBlacklist, equipment, keys.group);
  if (holder == nullptr) return false;
  auto it = holder->find(keys.recipe->GetId());
  return it != holder->end() && MatchesAny(it->second, keys);
}

bool DedicationManager::IsAllowed(const Lot* lot, const Equipment* equipment) const {
  // Both results are computed before they are combined; with the calls inside the && a lot that is
  // not whitelisted would skip the second one and the messages its lookups can print.
  const bool whitelisted = IsWhitelisted(lot, equipment);
  const bool blacklisted = IsBlacklisted(lot, equipment);
  return whitelisted && !blacklisted;
}

bool DedicationManager::CheckHomogeneous(const Equipment* equipment,
                                         const EquipmentGroup* group) const {
  const RecipeSet* recipes = group == nullptr ? nullptr : SlotOf(group_recipes_, group->GetId());
  // Tested before the equipment, so a group without recipes answers true even for a null
  // equipment.
  if (recipes == nullptr || recipes->empty()) return true;
  if (equipment == nullptr) return false;
  for (int list : {kBlacklist, kWhitelist}) {
    // Reads the defined tables, not the active ones, so a window that is over or still to come
    // counts as a difference too.
    if (defined_[list][kByEquipment].count(equipment->GetId()) != 0 ||
        defined_[list][kByGroup].count(group->GetId()) != 0) {
      return false;
    }
  }
  const RecipeSet* dedicated = SlotOf(equipment_recipes_, equipment->GetId());
  if (dedicated == nullptr || dedicated->empty()) {
    // With no dedicated recipes, the equipment passes only if it was never named through
    // AddDedicatedEquipment.
    const auto slot = static_cast<unsigned>(equipment->GetId());
    return !(slot < dedicated_equipment_.size() && dedicated_equipment_[slot]);
  }
  // Extra recipes on the equipment do no harm: for a group running {1, 2}, an equipment dedicated
  // to {1, 2, 3} passes and one dedicated to {1} fails.
  return std::all_of(recipes->begin(), recipes->end(),
                     [dedicated](Recipe* recipe) { return dedicated->count(recipe) != 0; });
}
