#pragma once
// A recipe group. Named by RECIPE_GROUP of the recipe-group table; toggle conditions and
// toggle times are kept between recipe groups.
// A record is created once per distinct name and lives until the process ends.
#include <string>

class RecipeGroup {
 public:
  explicit RecipeGroup(std::string name);

  const std::string& GetName() const { return name_; }
  int GetId() const { return id_; }

  // Advances the RecipeGroup id counter and returns the new value without creating
  // a record.
  static int NextId();

 private:
  std::string name_;
  int id_;
};
