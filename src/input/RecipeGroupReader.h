#pragma once
// The recipe_group table: puts recipes into named recipe groups, the groups
// that tools toggle between. Read before the process flow, which gives each
// equipment group the groups of the recipes its steps run.
//
// A row with an empty RECIPE_GROUP or RECIPE is dropped silently (before a
// new group is made). Every group and recipe a row names is created when the
// store does not have it yet, so a recipe named here takes its id before the
// recipes that only the process flow names. A recipe listed under two groups
// is a member of both, but runs under the later row's group only.
class ModelData;

class RecipeGroupReader {
 public:
  static void Read(ModelData& model);
};
