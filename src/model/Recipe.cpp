/*
 * Keeps a recipe's name and draws its id from a file-local counter.
 */
#include "model/Recipe.h"

#include <utility>

#include "model/IdCounter.h"

namespace {
IdCounter recipeIds;
}

Recipe::Recipe(std::string name) : name_(std::move(name)), id_(NextId()) {}

int Recipe::NextId() { return recipeIds.Next(); }
