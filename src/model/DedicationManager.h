#pragma once
// Decides on which equipment a lot may be processed: the recipes each group
// runs, the recipes dedicated to each equipment, and the time-bounded
// whitelist and blacklist entries with those of them in force now. One object,
// created by the model load and kept by the store for the whole process.
#include <set>
#include <vector>

#include "model/RecordIdLess.h"

class EquipmentGroup;
class ModelData;
class Recipe;

class DedicationManager {
 public:
  using RecipeSet = std::set<Recipe*, RecordIdLess>;

  explicit DedicationManager(ModelData* model);

  ModelData* GetModel() const { return model_; }

  // The recipes of the process steps of each equipment group, each once.
  // Null records are ignored.
  void AddGroupRecipe(EquipmentGroup* group, Recipe* recipe);
  // A copy, ascending by recipe id; empty when the group has none.
  RecipeSet GetGroupRecipes(const EquipmentGroup* group) const;

 private:
  ModelData* model_;
  std::vector<RecipeSet> group_recipes_;  // by equipment-group id
};
