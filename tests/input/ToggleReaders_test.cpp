// The toggle_condition and toggle_equipment tables: the values each row
// stores, the defaults of empty cells, the rows dropped silently, and the
// later row of a pair replacing the earlier one.
#include <gtest/gtest.h>

#include <string>

#include "ReaderTestSupport.h"
#include "input/ToggleConditionReader.h"
#include "input/ToggleEquipmentReader.h"
#include "model/Equipment.h"
#include "model/EquipmentGroup.h"
#include "model/RecipeGroup.h"

namespace toggle_readers_test {

namespace {

const char* const kConditionHeader =
    "FAB,EQPT_GROUP_NAME,TOGGLE_GROUP_FROM,TOGGLE_GROUP_TO,TRIGGER_WIP,TOGGLE_QTY\n";
const char* const kEquipmentHeader =
    "EQPT_ID,TOGGLE_GROUP_FROM,TOGGLE_GROUP_TO,TOGGLE_TIME_MIN,TIME_SPAN_HR,INIT\n";

// Fab "FAB" with group G running recipe groups F and T (X exists but no step
// of G runs it), fab "F2" with its own group G running F and T, and tools E1
// and E2.
class ToggleReadersTest : public ReaderTest {
 protected:
  void SetUp() override {
    ReaderTest::SetUp();
    Model().CreateDefaultObjects();
    f_ = AddRecipeGroup("F");
    t_ = AddRecipeGroup("T");
    x_ = AddRecipeGroup("X");
    g_ = AddGroup("FAB", "G");
    f2_g_ = AddGroup("F2", "G");
    e1_ = AddTool("E1");
    e2_ = AddTool("E2");
  }
  static RecipeGroup* AddRecipeGroup(const std::string& name) {
    auto* group = new RecipeGroup(name);
    Model().AddRecipeGroup(group);
    Model().AppendToList(group);
    return group;
  }
  EquipmentGroup* AddGroup(const std::string& fab, const std::string& name) const {
    auto* group = new EquipmentGroup(Model().GetDefaultLocation(), Model().FindOrAddFab(fab), name);
    Model().AddEquipmentGroup(group);
    Model().AppendToList(group);
    group->AddRecipe(f_);
    group->AddRecipe(t_);
    return group;
  }
  static Equipment* AddTool(const std::string& name) {
    auto* equipment = new Equipment(name);
    Model().AddEquipment(equipment);
    Model().AppendToList(equipment);
    return equipment;
  }
  RunResult ReadConditions(const std::string& rows) const {
    AddTable(TABLE_TOGGLE_CONDITION, "toggle_condition.csv", kConditionHeader + rows);
    return Run([] { ToggleConditionReader::Read(Model()); });
  }
  RunResult ReadEquipment(const std::string& rows) const {
    AddTable(TABLE_TOGGLE_EQUIPMENT, "toggle_equipment.csv", kEquipmentHeader + rows);
    return Run([] { ToggleEquipmentReader::Read(Model()); });
  }

  RecipeGroup* f_ = nullptr;
  RecipeGroup* t_ = nullptr;
  RecipeGroup* x_ = nullptr;
  EquipmentGroup* g_ = nullptr;
  EquipmentGroup* f2_g_ = nullptr;
  Equipment* e1_ = nullptr;
  Equipment* e2_ = nullptr;
};

TEST_F(ToggleReadersTest, ConditionRowsStoreTriggerAndQuantityOfPairsTheGroupRuns) {
  const RunResult result = ReadConditions(
      ",G,F,T,,\n"              // empty FAB is "FAB"; empty cells: never, 0
      "FAB,G,T,F,40,2\n"
      "FAB,G,T,F,30,1\n"        // the same pair again replaces both
      "FAB,G,F,X,5,5\n"         // X is run by no step of G
      "FAB,G,F,NOPE,5,5\n"
      "NOPE,G,T,F,5,5\n"
      "FAB,NOPE,T,F,5,5\n"
      "F2,G,F,T,60,3\n");
  EXPECT_EQ(result.code, -1);
  EXPECT_EQ(result.output, "");

  EXPECT_EQ(g_->GetToggleTrigger(f_, t_), 2147483647);
  EXPECT_EQ(g_->GetToggleQuantity(f_, t_), 0);
  EXPECT_EQ(g_->GetToggleTargets(f_), (std::vector<RecipeGroup*>{t_}));
  EXPECT_EQ(g_->GetToggleTrigger(t_, f_), 30);
  EXPECT_EQ(g_->GetToggleQuantity(t_, f_), 1);
  EXPECT_EQ(g_->GetToggleTrigger(f_, x_), 2147483647);
  EXPECT_EQ(g_->GetToggleQuantity(f_, x_), 0);
  EXPECT_EQ(f2_g_->GetToggleTrigger(f_, t_), 60);
  EXPECT_EQ(f2_g_->GetToggleQuantity(f_, t_), 3);
  EXPECT_EQ(f2_g_->GetToggleTrigger(t_, f_), 2147483647);
  EXPECT_FALSE(Exists("toggle_condition.warning"));
}

TEST_F(ToggleReadersTest, EquipmentRowsStoreTimesInSecondsAndTheInitialGroup) {
  const RunResult result = ReadEquipment(
      "E1,F,T,30,2,1\n"
      "E1,T,F,0.5,0.25,1\n"   // a second INIT "1": T is E1's first group
      "E1,F,X,,,01\n"         // "01" is not "1" (E1 stays in T); empty durations are 0
      "E2,F,T,10,1,\n"
      "E2,F,T,-5,-3,\n"       // the same pair again; negative durations are 0
      "E2,T,F,1,1,1 \n"       // trimmed: "1"
      "NOPE,F,T,1,1,1\n"
      "E1,NOPE,T,1,1,1\n"
      "E1,F,NOPE,1,1,1\n");
  EXPECT_EQ(result.code, -1);
  EXPECT_EQ(result.output, "");

  struct Case {
    Equipment* equipment;
    RecipeGroup* from;
    RecipeGroup* to;
    int64_t time;
    int64_t span;
  };
  const Case cases[] = {
      {e1_, f_, t_, 1800, 7200}, {e1_, t_, f_, 30, 900}, {e1_, f_, x_, 0, 0},
      {e2_, f_, t_, 0, 0},       {e2_, t_, f_, 60, 3600},
      {e2_, f_, x_, 0, 0},  // no such pair
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.equipment->GetName() + " " + c.from->GetName() + "->" + c.to->GetName());
    EXPECT_EQ(c.equipment->GetToggleTime(c.from, c.to), c.time);
    EXPECT_EQ(c.equipment->GetToggleTimeSpan(c.from, c.to), c.span);
  }
  EXPECT_EQ(e1_->GetInitialToggleGroup(), t_);
  EXPECT_EQ(e2_->GetInitialToggleGroup(), t_);
  EXPECT_EQ(e1_->GetAllToggleGroups(), (Equipment::RecipeGroupSet{f_, t_, x_}));
  EXPECT_EQ(e2_->GetAllToggleGroups(), (Equipment::RecipeGroupSet{f_, t_}));
  EXPECT_EQ(e1_->GetToggleGroups(t_), (Equipment::RecipeGroupSet{f_}));
  EXPECT_EQ(e1_->GetToggleGroups(f_), (Equipment::RecipeGroupSet{t_}));
  EXPECT_FALSE(Exists("toggle_equipment.warning"));
}

TEST_F(ToggleReadersTest, MissingColumnStopsTheRun) {
  struct Case {
    TableId table;
    const char* header;
    const char* column;
  };
  const Case cases[] = {
      {TABLE_TOGGLE_CONDITION, "FAB,EQPT_GROUP_NAME,TOGGLE_GROUP_FROM,TOGGLE_GROUP_TO,TRIGGER_WIP\n",
       "TOGGLE_QTY"},
      {TABLE_TOGGLE_EQUIPMENT, "EQPT_ID,TOGGLE_GROUP_FROM,TOGGLE_GROUP_TO,TIME_SPAN_HR,INIT\n",
       "TOGGLE_TIME_MIN"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.column);
    AddTable(c.table, std::string(c.column) + ".csv", c.header);
    const RunResult result = Run([] {
      ToggleConditionReader::Read(Model());
      ToggleEquipmentReader::Read(Model());
    });
    EXPECT_EQ(result.code, 2);
    EXPECT_EQ(result.output, MissingColumnStop(Folder() + "/" + c.column + ".csv", c.column));
    ModelData::ResetForTests();
    Model().SetModelFolder(Folder());
  }
}

}  // namespace

}  // namespace toggle_readers_test
