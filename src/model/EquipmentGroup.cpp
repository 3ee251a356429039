/*
 * Keeps a group's recipe groups and the toggle conditions between them. AddRecipe has to list both
 * ends of a pair before SetToggleCondition will store it. Trigger and quantity sit in two parallel
 * tables that are written together, and the getters fall back to a default for an unknown pair.
 */
#include "model/EquipmentGroup.h"

#include <algorithm>
#include <utility>

#include "model/IdCounter.h"
#include "model/RecipeGroup.h"

namespace {
IdCounter equipmentGroupIds;
}

EquipmentGroup::EquipmentGroup(Location* location, Fab* fab, std::string name)
    : id_(NextId()), location_(location), fab_(fab), name_(std::move(name)) {}

void EquipmentGroup::SetTimes(double max_queue_time, double min_elapse_time,
                              double max_prefetch_buffer) {
  max_queue_time_ = max_queue_time;
  min_elapse_time_ = min_elapse_time;
  max_prefetch_buffer_ = max_prefetch_buffer;
}

// A linear search by pointer, so two records with equal contents still count as different groups.
bool EquipmentGroup::IsListed(const RecipeGroup* group) const {
  return std::find(recipes_.begin(), recipes_.end(), group) != recipes_.end();
}

void EquipmentGroup::AddRecipe(RecipeGroup* group) {
  if (group != nullptr && !IsListed(group)) recipes_.push_back(group);
}

void EquipmentGroup::SetToggleCondition(RecipeGroup* from, RecipeGroup* to, int trigger_wip,
                                        int toggle_qty) {
  // A rejected pair is dropped silently and is not kept for a later AddRecipe.
  if (from == nullptr || to == nullptr || !IsListed(from) || !IsListed(to)) return;
  toggle_triggers_[from][to] = trigger_wip;
  toggle_quantities_[from][to] = toggle_qty;
}

// Conditions are directional: after storing 5 and 2 for A to B, B to A still gives
// kNoToggleTrigger and 0.
int EquipmentGroup::Lookup(const ToggleTable& table, RecipeGroup* from, RecipeGroup* to,
                           int missing) {
  auto row = table.find(from);
  if (row == table.end()) return missing;
  auto cell = row->second.find(to);
  return cell == row->second.end() ? missing : cell->second;
}

int EquipmentGroup::GetToggleTrigger(RecipeGroup* from, RecipeGroup* to) const {
  return Lookup(toggle_triggers_, from, to, kNoToggleTrigger);
}

int EquipmentGroup::GetToggleQty(RecipeGroup* from, RecipeGroup* to) const {
  return Lookup(toggle_quantities_, from, to, 0);
}

std::vector<RecipeGroup*> EquipmentGroup::GetToggleTargets(RecipeGroup* from) const {
  std::vector<RecipeGroup*> targets;
  // Reading the trigger table alone is enough, because both tables hold the same pairs.
  auto row = toggle_triggers_.find(from);
  if (row == toggle_triggers_.end()) return targets;
  targets.reserve(row->second.size());
  for (const auto& [to, trigger] : row->second) targets.push_back(to);
  return targets;
}

int EquipmentGroup::NextId() { return equipmentGroupIds.Next(); }
