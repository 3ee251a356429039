// The recipe_group table and what the process flow makes of it: the groups
// and recipes it creates, the members of each group, the one group a recipe
// runs under, and the groups the process flow gives an equipment group.
#include "input/RecipeGroupReader.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ProcessFlowTestSupport.h"
#include "model/Recipe.h"
#include "model/RecipeGroup.h"

namespace recipe_group_reader_test {

namespace {

using Names = std::vector<std::string>;

class RecipeGroupReaderTest : public ProcessFlowTest {
 protected:
  static RunResult ReadGroups() {
    return Run([] { RecipeGroupReader::Read(Model()); });
  }
  // name#id of every recipe group, in creation order.
  static Names GroupList() {
    Names names;
    for (const RecipeGroup* group : Model().ViewAllRecipeGroups()) {
      names.push_back(group->GetName() + "#" + std::to_string(group->GetId()));
    }
    return names;
  }
  static Names Members(const std::string& group) {
    Names names;
    for (const Recipe* recipe : Model().FindRecipeGroup(group)->ViewRecipes()) {
      names.push_back(recipe->GetName());
    }
    return names;
  }
  static std::string GroupOf(const std::string& recipe) {
    const RecipeGroup* group = Model().GetRecipeGroupOf(Model().FindRecipe(recipe));
    return group == nullptr ? "none" : group->GetName();
  }
  static Names GroupsOf(const EquipmentGroup* group) {
    Names names;
    for (const RecipeGroup* recipe_group : group->GetRecipes()) {
      names.push_back(recipe_group->GetName());
    }
    return names;
  }
  static int RecipeId(const std::string& name) { return Model().FindRecipe(name)->GetId(); }
};

TEST_F(RecipeGroupReaderTest, RowsMakeGroupsMembersAndEachRecipesLastGroup) {
  AddTable(TABLE_RECIPE_GROUP, "recipe_group.csv",
           "RECIPE_GROUP,RECIPE\n"
           "A,R1\n"
           "B,R1\n"    // R1 is in A and B, and runs under B
           "A,R2\n"
           "\"A\",R2\n"  // the same pair again: one membership
           "NEW,\n"     // no recipe: no group either
           ",R3\n");    // no group: no recipe either
  const RunResult result = ReadGroups();
  EXPECT_EQ(result.code, -1);
  EXPECT_EQ(result.output, "");

  // The placeholder group (id 0) is in no list.
  EXPECT_EQ(GroupList(), (Names{"A#1", "B#2"}));
  EXPECT_EQ(Members("A"), (Names{"R1", "R2"}));
  EXPECT_EQ(Members("B"), (Names{"R1"}));
  EXPECT_EQ(GroupOf("R1"), "B");
  EXPECT_EQ(GroupOf("R2"), "A");
  EXPECT_EQ(Model().FindRecipe("R3"), nullptr);
  EXPECT_FALSE(Exists("recipe_group.warning"));
}

TEST_F(RecipeGroupReaderTest, ProcessFlowGivesEachEquipmentGroupTheGroupsOfItsRecipes) {
  AddTable(TABLE_RECIPE_GROUP, "recipe_group.csv",
           "RECIPE_GROUP,RECIPE\nA,R1\nB,R1\nA,R2\n");
  ReadGroups();
  AddFlow("process_flow.csv", Header({"FAB", "ROUTE", "STEP", "EQPT_GROUP_NAME", "RECIPE"}) +
                                  "\n"
                                  "FAB,RT,10,G1,R1\n"
                                  "FAB,RT,20,G2,R2\n"
                                  "FAB,RT,30,G2,RX\n"
                                  "FAB,RT,40,G2,R2\n");
  const RunResult flow = ReadFlow();
  ASSERT_EQ(flow.code, -1) << flow.output;

  // R1's earlier group A is not given to G1; G2 lists A once, RX adds none.
  EXPECT_EQ(GroupsOf(group1_), (Names{"B"}));
  EXPECT_EQ(GroupsOf(group2_), (Names{"A"}));
  EXPECT_EQ(GroupOf("RX"), "none");
  // The table's recipes come before the process flow's.
  EXPECT_LT(RecipeId("R1"), RecipeId("R2"));
  EXPECT_LT(RecipeId("R2"), RecipeId("RX"));
  EXPECT_EQ(RouteStepOf(RouteNamed("RT"), "10")->GetRecipeGroup(),
            Model().FindRecipeGroup("B"));
}

TEST_F(RecipeGroupReaderTest, MissingColumnStopsTheRun) {
  AddTable(TABLE_RECIPE_GROUP, "recipe_group.csv", "RECIPE_GROUP\nA\n");
  const RunResult result = ReadGroups();
  EXPECT_EQ(result.code, 2);
  EXPECT_EQ(result.output, MissingColumnStop(Folder() + "/recipe_group.csv", "RECIPE"));
  EXPECT_TRUE(GroupList().empty());
}

}  // namespace

}  // namespace recipe_group_reader_test
