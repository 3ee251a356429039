#pragma once
// Decides on which equipment a lot may be processed: the recipes each group
// runs, the recipes dedicated to each equipment, and the time-bounded
// whitelist and blacklist entries with those of them in force now. One object,
// created by the model load and kept by the store for the whole process.
//
// An entry is filed under its holder: its equipment when it names one,
// otherwise its group. Every entry stands in exactly one defined table (by
// list kind and holder kind) for good, and in the active table of the same
// kind while it is in force. Below a holder both tables are keyed by recipe,
// then by (product, stage, route); the defined table keeps every window of a
// key by start time, the active table the one entry in force.
//
// Filled while the model loads; afterwards only ApplyDedication and
// RemoveDedication change it, on the simulation thread. All keys are record
// ids, so nothing depends on addresses.
#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <tuple>
#include <vector>

#include "model/RecordIdLess.h"

class DedicationEntry;
class Equipment;
class EquipmentGroup;
class Lot;
class ModelData;
class Product;
class Recipe;
class Route;
class Stage;
class Step;

class DedicationManager {
 public:
  using RecipeSet = std::set<Recipe*, RecordIdLess>;

  explicit DedicationManager(ModelData* model);
  ~DedicationManager();
  DedicationManager(const DedicationManager&) = delete;
  DedicationManager& operator=(const DedicationManager&) = delete;

  ModelData* GetModel() const { return model_; }

  // The recipes of the process steps of each equipment group, each once.
  // Null records are ignored; the step form files the step's recipe under the
  // step's group.
  void AddGroupRecipe(EquipmentGroup* group, Recipe* recipe);
  void AddGroupRecipe(const Step* step);
  // A copy, ascending by recipe id; empty when the group has none.
  RecipeSet GetGroupRecipes(const EquipmentGroup* group) const;

  // The recipes dedicated to an equipment (equipment_dedication) and the
  // equipment that table names, with or without a recipe. False, and nothing
  // stored, for a null record.
  bool AddEquipmentRecipe(Equipment* equipment, Recipe* recipe);
  void AddDedicatedEquipment(Equipment* equipment);
  RecipeSet GetEquipmentRecipes(const Equipment* equipment) const;

  // A whitelist (blacklist) window [start, end] of the recipe for the
  // product, route and stage on the equipment, or on the group when the
  // equipment is null. A window that meets one already defined for the same
  // holder and keys widens that one instead (see the .cpp); true only when a
  // new entry was made. Nothing is made for the wildcard recipe "*", a null
  // recipe, or neither equipment nor group.
  bool AddWhitelistEntry(Equipment* equipment, EquipmentGroup* group, Recipe* recipe,
                         Product* product, Route* route, Stage* stage, int64_t start, int64_t end);
  bool AddBlacklistEntry(Equipment* equipment, EquipmentGroup* group, Recipe* recipe,
                         Product* product, Route* route, Stage* stage, int64_t start, int64_t end);

  // Once, after the dedication tables are read: sorts the entries by start,
  // then end (stable), applies those started by the model's start time and
  // lists those that start after it (pending starts) and those that end
  // before the model's end time (pending ends). An entry may be in both.
  void PrepareSchedule();
  // Copies: every entry (in schedule order once prepared), and the two
  // pending lists.
  std::vector<DedicationEntry*> GetPendingChanges() const;
  std::vector<DedicationEntry*> GetPendingStarts() const { return pending_starts_; }
  std::vector<DedicationEntry*> GetPendingEnds() const { return pending_ends_; }

  // Puts the entry in force, replacing one in force for the same holder and
  // keys. An entry without holder is ignored.
  void ApplyDedication(DedicationEntry* entry);
  // Takes the entry out of force unless a later-ending entry of the same keys
  // replaced it. Prints "Error Removing Dedication" and changes nothing when
  // nothing of the entry's list is in force.
  void RemoveDedication(DedicationEntry* entry);

  // Lot queries, by the lot's product, route and recipe and its current
  // step's stage and group. Unknown route and recipe ids print the store's
  // messages; a null lot or equipment answers false.
  bool IsWhitelisted(const Lot* lot, const Equipment* equipment) const;
  bool IsBlacklisted(const Lot* lot, const Equipment* equipment) const;
  // Whitelisted and not blacklisted; both tests always run.
  bool IsAllowed(const Lot* lot, const Equipment* equipment) const;

  // Whether the equipment can stand for the group with no dedication
  // differences: true for a group without recipes; false when the equipment
  // or the group has any entry defined, or the equipment is dedicated to
  // other recipes (or to none) than the group runs.
  bool CheckHomogeneous(const Equipment* equipment, const EquipmentGroup* group) const;

 private:
  // (product id, stage id, route id).
  using EntryKey = std::tuple<int, int, int>;
  using ActiveKeys = std::map<EntryKey, DedicationEntry*>;
  using ActiveHolder = std::map<int, ActiveKeys>;            // by recipe id
  using ActiveTable = std::map<int, ActiveHolder>;           // by holder id
  using Windows = std::multimap<int64_t, DedicationEntry*>;  // by start
  using DefinedTable = std::map<int, std::map<int, std::map<EntryKey, Windows>>>;

  enum ListKind { kBlacklist = 0, kWhitelist = 1 };
  enum HolderKind { kByEquipment = 0, kByGroup = 1 };

  struct LotKeys;

  bool AddEntry(ListKind list, Equipment* equipment, EquipmentGroup* group, Recipe* recipe,
                Product* product, Route* route, Stage* stage, int64_t start, int64_t end);
  static bool AbsorbWindow(Windows& windows, bool by_group, int64_t start, int64_t end);
  LotKeys KeysOf(const Lot& lot) const;
  // The holder of the equipment in the active table of the list, else that
  // of the group; null when neither has one.
  const ActiveHolder* FindActiveHolder(ListKind list, const Equipment* equipment,
                                       const EquipmentGroup* group) const;
  static bool MatchesAny(const ActiveKeys& keys, const LotKeys& lot);
  static const RecipeSet* SlotOf(const std::vector<RecipeSet>& sets, int id);

  ModelData* model_;
  std::vector<std::unique_ptr<DedicationEntry>> owned_;
  std::vector<DedicationEntry*> entries_;  // addition order; schedule order once prepared
  std::vector<DedicationEntry*> pending_starts_;
  std::vector<DedicationEntry*> pending_ends_;

  std::vector<RecipeSet> group_recipes_;        // by equipment-group id
  std::vector<RecipeSet> equipment_recipes_;    // by equipment id
  std::vector<RecipeSet> whitelisted_recipes_;  // by equipment id; never reduced
  std::vector<bool> dedicated_equipment_;       // by equipment id
  bool any_equipment_recipe_ = false;
  bool any_whitelisted_recipe_ = false;

  DefinedTable defined_[2][2];  // [ListKind][HolderKind]
  ActiveTable active_[2][2];    // [ListKind][HolderKind]
};
