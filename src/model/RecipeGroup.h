#pragma once
// A recipe group. Named by RECIPE_GROUP of the recipe-group table; toggle conditions and
// toggle times are kept between recipe groups.
// A record is created once per distinct name and lives until the process ends.
//
// The group lists every recipe a row put under it, also a recipe that a later row moved
// to another group: membership is what the table lists, while the store's recipe -> group
// map (ModelData::GetRecipeGroupOf) holds the one group a recipe runs under.
#include <set>
#include <string>
#include <utility>

#include "model/NamedRecord.h"
#include "model/Recipe.h"
#include "model/RecordIdLess.h"

class RecipeGroup : public NamedRecord<RecipeGroup> {
 public:
  using RecipeSet = std::set<Recipe*, RecordIdLess>;

  explicit RecipeGroup(std::string name) : NamedRecord(std::move(name)) {}

  // A recipe already listed is kept once.
  void AddRecipe(Recipe* recipe) { recipes_.insert(recipe); }
  const RecipeSet& ViewRecipes() const { return recipes_; }

 private:
  RecipeSet recipes_;
};
