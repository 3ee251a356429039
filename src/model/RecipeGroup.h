#pragma once
// A recipe group. Named by RECIPE_GROUP of the recipe-group table; toggle conditions and
// toggle times are kept between recipe groups.
// A record is created once per distinct name and lives until the process ends.
#include <string>
#include <utility>

#include "model/NamedRecord.h"

class RecipeGroup : public NamedRecord<RecipeGroup> {
 public:
  explicit RecipeGroup(std::string name) : NamedRecord(std::move(name)) {}
};
