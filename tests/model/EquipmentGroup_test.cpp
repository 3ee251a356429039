/*
 * Checks the recipe groups an equipment group lists and the toggle conditions stored between them.
 * Recipe groups have to be added first, because a condition that names an unlisted group on either
 * side is dropped. Lookups then give the trigger and quantity of a pair, or the targets of a
 * source.
 */
#include "model/EquipmentGroup.h"

#include <gtest/gtest.h>

#include <vector>

#include "model/ModelData.h"
#include "model/RecipeGroup.h"

namespace equipment_group_test {

namespace {

class EquipmentGroupTest : public ::testing::Test {
 protected:
  void SetUp() override { ModelData::ResetForTests(); }
};

TEST_F(EquipmentGroupTest, RecipeGroupsAreListedOnceInOrderFirstSeen) {
  EquipmentGroup group(nullptr, nullptr, "G");
  RecipeGroup a("A");
  RecipeGroup b("B");
  group.AddRecipe(&b);
  group.AddRecipe(&a);
  group.AddRecipe(&b);
  // A null recipe group is ignored, so the list ends with b and a.
  group.AddRecipe(nullptr);
  EXPECT_EQ(group.GetRecipes(), (std::vector<RecipeGroup*>{&b, &a}));
}

TEST_F(EquipmentGroupTest, ToggleConditionsOnlyBetweenListedRecipeGroups) {
  EquipmentGroup group(nullptr, nullptr, "G");
  RecipeGroup r0("R0");
  RecipeGroup r1("R1");
  RecipeGroup r2("R2");
  RecipeGroup unused("U");
  // The listing order, r2, r0, r1, differs from the order of creation, so the target check below
  // can tell id order from row order.
  group.AddRecipe(&r2);
  group.AddRecipe(&r0);
  group.AddRecipe(&r1);
  group.SetToggleCondition(&r2, &r1, 10, 3);
  group.SetToggleCondition(&r2, &r0, 5, 1);
  group.SetToggleCondition(&r2, &r1, 20, 4);  // overwrites both values
  group.SetToggleCondition(&r2, &unused, 7, 7);
  group.SetToggleCondition(&unused, &r0, 7, 7);

  struct Case {
    RecipeGroup* from;
    RecipeGroup* to;
    int trigger;
    int quantity;
  };
  // A pair without a stored condition gives the largest 32-bit int as trigger and 0 as quantity.
  const Case cases[] = {
      {&r2, &r1, 20, 4},
      {&r2, &r0, 5, 1},
      {&r1, &r2, 2147483647, 0},
      {&r2, &unused, 2147483647, 0},
      {&unused, &r0, 2147483647, 0},
      {nullptr, &r0, 2147483647, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(group.GetToggleTrigger(c.from, c.to), c.trigger);
    EXPECT_EQ(group.GetToggleQty(c.from, c.to), c.quantity);
  }
  // Targets come by recipe-group id, not by the order the rows came in.
  EXPECT_EQ(group.GetToggleTargets(&r2), (std::vector<RecipeGroup*>{&r0, &r1}));
  EXPECT_TRUE(group.GetToggleTargets(&r0).empty());
  EXPECT_TRUE(group.GetToggleTargets(&unused).empty());
}

}  // namespace

}  // namespace equipment_group_test
