#pragma once
// The model record of one equipment group (EQPT_GROUP_NAME of
// equipmentgroup_info) within one fab. The store files groups under their fab,
// then their name.
//
// Besides its place and dispatch settings the group keeps the recipe groups
// that its steps run and the toggle conditions between them, which the
// group's machine set checks. A toggle condition is only kept between recipe
// groups already listed, so the process flow must be read before
// toggle_condition.
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "model/RecordIdLess.h"

class Fab;
class Location;
class RecipeGroup;

class EquipmentGroup {
 public:
  // from -> to -> value, both levels ordered by recipe-group id.
  using ToggleTable =
      std::map<RecipeGroup*, std::map<RecipeGroup*, int, RecordIdLess>, RecordIdLess>;

  // TRIGGER_WIP of a pair without a toggle condition: never reached.
  static constexpr int kNoToggleTrigger = 2147483647;

  EquipmentGroup(Location* location, Fab* fab, std::string name);

  int GetId() const { return id_; }
  Location* GetLocation() const { return location_; }
  Fab* GetFab() const { return fab_; }
  const std::string& GetName() const { return name_; }

  const std::string& GetDispatchPolicy() const { return dispatch_policy_; }
  void SetDispatchPolicy(std::string policy) { dispatch_policy_ = std::move(policy); }

  // Seconds.
  void SetTimes(double max_queue_time, double min_elapse_time, double max_prefetch_buffer);
  double GetMaxQueueTime() const { return max_queue_time_; }
  double GetMinElapseTime() const { return min_elapse_time_; }
  double GetMaxPrefetchBuffer() const { return max_prefetch_buffer_; }

  // LOCATION was "PREVIOUS".
  bool IsPreviousLocation() const { return previous_location_; }
  void SetPreviousLocation() { previous_location_ = true; }
  // Some equipment of the group dispatches under the "SCHEDULE" policy.
  bool IsSchedule() const { return schedule_; }
  void SetSchedule() { schedule_ = true; }

  // Appends the recipe group unless it is already listed (or null).
  void AddRecipe(RecipeGroup* group);
  // In the order first added.
  std::vector<RecipeGroup*> GetRecipes() const { return recipes_; }

  // Stores trigger WIP and toggle quantity of the pair when both groups are
  // listed; otherwise nothing. A later call for the same pair overwrites both.
  void SetToggleCondition(RecipeGroup* from, RecipeGroup* to, int trigger_wip, int toggle_qty);
  // kNoToggleTrigger when the pair has no condition.
  int GetToggleTrigger(RecipeGroup* from, RecipeGroup* to) const;
  // 0 when the pair has no condition.
  int GetToggleQty(RecipeGroup* from, RecipeGroup* to) const;
  int GetToggleQuantity(RecipeGroup* from, RecipeGroup* to) const { return GetToggleQty(from, to); }
  // The "to" groups with a condition from "from", ascending by id.
  std::vector<RecipeGroup*> GetToggleTargets(RecipeGroup* from) const;

  // Advances the EquipmentGroup id counter and returns the new value without
  // creating a record.
  static int NextId();

 private:
  static int Lookup(const ToggleTable& table, RecipeGroup* from, RecipeGroup* to, int missing);
  bool IsListed(const RecipeGroup* group) const;

  int id_;
  Location* location_;
  Fab* fab_;
  std::string name_;
  std::vector<RecipeGroup*> recipes_;
  ToggleTable toggle_triggers_;
  ToggleTable toggle_quantities_;
  std::string dispatch_policy_;
  double max_queue_time_ = 0;
  double min_elapse_time_ = 0;
  double max_prefetch_buffer_ = 0;
  bool previous_location_ = false;
  bool schedule_ = false;
};
