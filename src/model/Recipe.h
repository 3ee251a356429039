#pragma once
// A recipe. Named by the RECIPE cells of the process flow, the process-time table and
// the other tables that name recipes. "*" is the wildcard recipe.
// A record is created once per distinct name and lives until the process ends.
#include <string>
#include <utility>

#include "model/NamedRecord.h"

class Recipe : public NamedRecord<Recipe> {
 public:
  explicit Recipe(std::string name) : NamedRecord(std::move(name)) {}
};
