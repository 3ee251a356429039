/*
 * Keeps a group's name and numbers it from a counter separate from recipeIds.
 */
#include "model/RecipeGroup.h"

#include <utility>

#include "model/IdCounter.h"

namespace {
IdCounter recipeGroupIds;
}

RecipeGroup::RecipeGroup(std::string name) : name_(std::move(name)), id_(NextId()) {}

int RecipeGroup::NextId() { return recipeGroupIds.Next(); }
