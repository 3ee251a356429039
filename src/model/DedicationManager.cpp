#include "model/DedicationManager.h"

#include "model/EquipmentGroup.h"
#include "model/Recipe.h"

DedicationManager::DedicationManager(ModelData* model) : model_(model) {}

void DedicationManager::AddGroupRecipe(EquipmentGroup* group, Recipe* recipe) {
  if (group == nullptr || recipe == nullptr || group->GetId() < 0) return;
  const auto slot = static_cast<size_t>(group->GetId());
  if (slot >= group_recipes_.size()) group_recipes_.resize(slot + 1);
  group_recipes_[slot].insert(recipe);
}

DedicationManager::RecipeSet DedicationManager::GetGroupRecipes(
    const EquipmentGroup* group) const {
  if (group == nullptr) return {};
  const auto slot = static_cast<unsigned>(group->GetId());
  return slot < group_recipes_.size() ? group_recipes_[slot] : RecipeSet();
}
