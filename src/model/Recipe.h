#pragma once
// A recipe. Named by the RECIPE cells of the process flow, the process-time table and
// the other tables that name recipes. "*" is the wildcard recipe.
// A record is created once per distinct name and lives until the process ends.
#include <string>

class Recipe {
 public:
  explicit Recipe(std::string name);

  const std::string& GetName() const { return name_; }
  int GetId() const { return id_; }

  // Advances the Recipe id counter and returns the new value without creating
  // a record.
  static int NextId();

 private:
  std::string name_;
  int id_;
};
