// The marking of equipment that dispatch from their group's queue, and its
// lines in equipment_info.warning.
#include "input/HomogeneousEquipmentMarker.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "ReaderTestSupport.h"
#include "model/DedicationManager.h"
#include "model/Equipment.h"
#include "model/EquipmentGroup.h"
#include "model/Fab.h"

namespace homogeneous_equipment_marker_test {

namespace {

// Gives every test one fab and one recipe R. Group recipes, dedications and black- and whitelist
// entries go through the DedicationManager, while the schedule and preemption flags sit on the
// equipment itself.
class HomogeneousEquipmentMarkerTest : public ReaderTest {
 protected:
  void SetUp() override {
    ReaderTest::SetUp();
    Model().CreateDefaultObjects();
    // Has to be in place before AddGroup is called with a recipe, because the helper hands the
    // recipe to this manager.
    Model().SetDedicationManager(std::make_unique<DedicationManager>(&Model()));
    SetRunWindow("01/01/2024 00:00:00", "01/02/2024 00:00:00");
    fab_ = Model().FindOrAddFab("FAB");
    recipe_ = Model().FindOrAddRecipe("R");
  }
  // Whether the group has a recipe decides what a dedicated equipment must cover: in a group
  // without recipes there is nothing it can lack.
  EquipmentGroup* AddGroup(const std::string& name, bool with_recipe) {
    auto* group = new EquipmentGroup(Model().GetDefaultLocation(), fab_, name);
    Model().AddEquipmentGroup(group);
    Model().AppendToList(group);
    if (with_recipe) Manager().AddGroupRecipe(group, recipe_);
    return group;
  }
  // Puts the equipment in one group; a further AddEquipmentToGroup by the test places it in a
  // second one.
  Equipment* AddEquipment(const std::string& name, EquipmentGroup* group) {
    auto* equipment = new Equipment(name);
    equipment->SetFab(fab_);
    Model().AddEquipment(equipment);
    Model().AppendToList(equipment);
    Model().AddEquipmentToGroup(group, equipment);
    return equipment;
  }
  static DedicationManager& Manager() { return *Model().GetDedicationManager(); }
  static bool Marked(const std::string& name) {
    return Model().FindEquipment(name)->IsHomogeneous();
  }

  Fab* fab_ = nullptr;
  Recipe* recipe_ = nullptr;
};

// An equipment is marked when it is in one group, has no schedule policy, has no list entry on
// itself or its group and, if dedicated, has every recipe of its group. Preemption does not
// matter. Each case breaks or bends one of these conditions.
TEST_F(HomogeneousEquipmentMarkerTest, OneGroupNoDedicationAndNoScheduleMarks) {
  EquipmentGroup* g1 = AddGroup("G1", true);
  EquipmentGroup* g2 = AddGroup("G2", false);
  EquipmentGroup* g3 = AddGroup("G3", true);
  // Equipment are made in an order apart from their groups' to show the
  // walk: groups by id, equipment by id within a group.
  Equipment* in_g2 = AddEquipment("DEDICATED_NO_RECIPE_G2", g2);
  AddEquipment("PLAIN", g1);
  // The inner call places the equipment in G1 before the outer one adds it to G2, so it ends up in
  // both and cannot be marked.
  Model().AddEquipmentToGroup(g2, AddEquipment("TWO_GROUPS", g1));
  AddEquipment("SCHEDULE", g1)->SetSchedulePolicy(true);
  AddEquipment("PREEMPTS", g1)->SetPreemption(true);
  // Dedicated in G1, which has recipe R, but never given R itself, so it stays unmarked. Its
  // counterpart in G2 is marked because that group has no recipe.
  Equipment* no_recipe = AddEquipment("DEDICATED_NO_RECIPE_G1", g1);
  Equipment* all_recipes = AddEquipment("DEDICATED_ALL", g1);
  Equipment* past_black = AddEquipment("PAST_BLACKLIST", g1);
  AddEquipment("GROUP_ENTRY", g3);
  Manager().AddDedicatedEquipment(in_g2);
  Manager().AddDedicatedEquipment(no_recipe);
  Manager().AddDedicatedEquipment(all_recipes);
  Manager().AddEquipmentRecipe(all_recipes, recipe_);
  const int64_t start = Model().GetStartTime();
  // Entries count whatever their period: this one ended before the run.
  Manager().AddBlacklistEntry(past_black, nullptr, recipe_, Model().GetDefaultProduct(),
                              Model().GetDefaultRoute(), Model().GetDefaultStage(),
                              start - 200, start - 100);
  // This entry names the group and no equipment, yet it keeps GROUP_ENTRY from being marked, so
  // entries of the group count for its members.
  Manager().AddWhitelistEntry(nullptr, g3, recipe_, Model().GetDefaultProduct(),
                              Model().GetDefaultRoute(), Model().GetDefaultStage(), start,
                              Model().GetEndTime());
  // The reader's own warnings of this run come first.
  Model().WriteWarningFile("equipment_info", {"", "from the reader"}, false);

  HomogeneousEquipmentMarker::Mark(Model());

  const struct {
    const char* name;
    bool marked;
  } cases[] = {
      {"PLAIN", true},           {"TWO_GROUPS", false},
      {"SCHEDULE", false},       {"PREEMPTS", true},
      {"DEDICATED_NO_RECIPE_G1", false}, {"DEDICATED_NO_RECIPE_G2", true},
      {"DEDICATED_ALL", true},   {"PAST_BLACKLIST", false},
      {"GROUP_ENTRY", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Marked(c.name), c.marked);
  }
  // DEDICATED_NO_RECIPE_G2 was created first but is listed last, because G1 is walked before G2.
  // The last field is the preemption flag, 1 for PREEMPTS alone.
  EXPECT_EQ(ReadFile("equipment_info.warning"),
            "\nfrom the reader\n"
            "Homogenous non-schedule Equipment:PLAIN,G1,premption:0\n"
            "Homogenous non-schedule Equipment:PREEMPTS,G1,premption:1\n"
            "Homogenous non-schedule Equipment:DEDICATED_ALL,G1,premption:0\n"
            "Homogenous non-schedule Equipment:DEDICATED_NO_RECIPE_G2,G2,premption:0\n");
}

// The flags are the result that matters and must not depend on whether the warning file is
// written.
TEST_F(HomogeneousEquipmentMarkerTest, WarningFileOffStillSetsTheFlags) {
  SetWarningFile(false);
  AddEquipment("E1", AddGroup("G1", true));
  HomogeneousEquipmentMarker::Mark(Model());
  EXPECT_TRUE(Marked("E1"));
  EXPECT_FALSE(Exists("equipment_info.warning"));
}

}  // namespace

}  // namespace homogeneous_equipment_marker_test
