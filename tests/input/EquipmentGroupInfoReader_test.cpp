// The equipmentgroup_info table: groups by fab and name, their locations,
// times and dispatch-policy text.
#include "input/EquipmentGroupInfoReader.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ReaderTestSupport.h"
#include "model/EquipmentGroup.h"
#include "model/Fab.h"
#include "model/Location.h"

namespace equipment_group_info_reader_test {

namespace {

class EquipmentGroupInfoReaderTest : public ReaderTest {
 protected:
  void SetUp() override {
    ReaderTest::SetUp();
    Model().CreateDefaultObjects();
  }
  static RunResult ReadGroups() {
    return Run([] { EquipmentGroupInfoReader::Read(Model()); });
  }
  static std::vector<std::string> FabNames() {
    std::vector<std::string> names;
    for (const Fab* fab : Model().ViewAllFabs()) names.push_back(fab->GetName());
    return names;
  }
};

TEST_F(EquipmentGroupInfoReaderTest, RowsMakeGroupsWithTheirLocationsFabsAndTimes) {
  AddFixtureTable(TABLE_EQUIPMENTGROUP_INFO, "equipment_groups/equipmentgroup_info.csv");
  const RunResult result = ReadGroups();
  EXPECT_EQ(result.code, -1);
  EXPECT_EQ(result.output, "");

  // The blank line makes the fab "FAB", the row without a group name its
  // fab and location; both before any group.
  EXPECT_EQ(FabNames(), (std::vector<std::string>{"FAB", "F3", "F2"}));
  EXPECT_NE(Model().FindLocation("NEW_LOC"), nullptr);

  const std::vector<EquipmentGroup*>& groups = Model().ViewAllEquipmentGroups();
  ASSERT_EQ(groups.size(), 3u);
  // The same name in two fabs is two groups.
  EquipmentGroup* g1 = Model().FindEquipmentGroup("FAB", "G1");
  EquipmentGroup* f2_g1 = Model().FindEquipmentGroup("F2", "G1");
  EquipmentGroup* f2_g2 = Model().FindEquipmentGroup("F2", "G2");
  EXPECT_EQ(groups, (std::vector<EquipmentGroup*>{g1, f2_g1, f2_g2}));
  EXPECT_EQ(g1->GetId(), 0);
  EXPECT_EQ(Model().GetEquipmentGroup(2), f2_g2);

  EXPECT_EQ(g1->GetFab()->GetName(), "FAB");
  EXPECT_EQ(g1->GetLocation()->GetName(), "BAY1");
  EXPECT_EQ(g1->GetMaxQueueTime(), 90.0);
  EXPECT_EQ(g1->GetMinElapseTime(), 120.0);
  EXPECT_EQ(g1->GetMaxPrefetchBuffer(), 15.0);  // not cut to whole seconds
  EXPECT_EQ(g1->GetDispatchPolicy(), "");
  EXPECT_FALSE(g1->IsPreviousLocation());

  // "PREVIOUS" is a location of that name and sets the flag; lower case
  // only names a location.
  EXPECT_EQ(f2_g1->GetDispatchPolicy(), "MyPolicy");
  EXPECT_EQ(f2_g1->GetLocation()->GetName(), "PREVIOUS");
  EXPECT_TRUE(f2_g1->IsPreviousLocation());
  EXPECT_EQ(f2_g2->GetLocation()->GetName(), "previous");
  EXPECT_FALSE(f2_g2->IsPreviousLocation());
  EXPECT_EQ(f2_g2->GetMaxQueueTime(), 0.0);  // "abc" reads as 0
  EXPECT_FALSE(f2_g1->IsSchedule());
}

TEST_F(EquipmentGroupInfoReaderTest, EmptyLocationIsTheDefaultLocation) {
  AddTable(TABLE_EQUIPMENTGROUP_INFO, "g.csv", "FAB,EQPT_GROUP_NAME,LOCATION\n,G1,\n");
  ReadGroups();
  ASSERT_NE(Model().FindEquipmentGroup("FAB", "G1"), nullptr);
  EXPECT_EQ(Model().FindEquipmentGroup("FAB", "G1")->GetLocation(), Model().GetDefaultLocation());
}

TEST_F(EquipmentGroupInfoReaderTest, DuplicateNameInOneFabStopsTheRun) {
  // The first row's empty FAB is the fab "FAB" of the second.
  AddFixtureTable(TABLE_EQUIPMENTGROUP_INFO, "equipment_group_duplicate/equipmentgroup_info.csv");
  const RunResult result = ReadGroups();
  EXPECT_EQ(result.code, 2);
  EXPECT_EQ(result.output, "duplicated equipment group G1\n");
  EXPECT_EQ(Model().FindEquipmentGroup("FAB", "G3"), nullptr);  // nothing after is read
}

TEST_F(EquipmentGroupInfoReaderTest, DuplicateNameInALaterFileStopsTheRun) {
  AddTable(TABLE_EQUIPMENTGROUP_INFO, "a.csv", "FAB,EQPT_GROUP_NAME,LOCATION\nFAB,G7,L\n");
  AddTable(TABLE_EQUIPMENTGROUP_INFO, "b.csv", "LOCATION,EQPT_GROUP_NAME,FAB\nL,G7,\n");
  const RunResult result = ReadGroups();
  EXPECT_EQ(result.code, 2);
  EXPECT_EQ(result.output, "duplicated equipment group G7\n");
}

TEST_F(EquipmentGroupInfoReaderTest, MissingMandatoryColumnStopsWithoutPath) {
  AddTable(TABLE_EQUIPMENTGROUP_INFO, "g.csv", "FAB,EQPT_GROUP_NAME,DISPATCH_POLICY\nFAB,G1,\n");
  const RunResult result = ReadGroups();
  EXPECT_EQ(result.code, 2);
  EXPECT_EQ(result.output, MissingColumnStop(Folder() + "/g.csv", "LOCATION"));
  EXPECT_TRUE(Model().ViewAllEquipmentGroups().empty());
}

TEST_F(EquipmentGroupInfoReaderTest, DispatchPolicyCellSwitchesOptionThirteen) {
  struct Case {
    const char* text;
    bool option;
  };
  const Case cases[] = {
      {"FAB,EQPT_GROUP_NAME,LOCATION,DISPATCH_POLICY\nFAB,,L,x\n", true},   // row without group
      {"FAB,EQPT_GROUP_NAME,DISPATCH_POLICY,LOCATION\nFAB,G1,,L\n", true},  // an empty cell
      // A line ending in the comma before it has no cell there.
      {"FAB,EQPT_GROUP_NAME,LOCATION,DISPATCH_POLICY\nFAB,G1,L,\n", false},
      {"FAB,EQPT_GROUP_NAME,LOCATION\nFAB,G1,L\n", false},
      {"FAB,EQPT_GROUP_NAME,LOCATION,DISPATCH_POLICY\nFAB,G1,L\n", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    TearDown();
    SetUp();
    AddTable(TABLE_EQUIPMENTGROUP_INFO, "g.csv", c.text);
    ReadGroups();
    EXPECT_EQ(Model().GetOption(OPTION_GROUP_DISPATCH_POLICY), c.option);
  }
}

TEST_F(EquipmentGroupInfoReaderTest, NoWarningFileIsWritten) {
  AddFixtureTable(TABLE_EQUIPMENTGROUP_INFO, "equipment_groups/equipmentgroup_info.csv");
  SetWarningFile(true);
  ReadGroups();
  EXPECT_FALSE(Exists("equipmentgroup_info.warning"));
}

}  // namespace

}  // namespace equipment_group_info_reader_test
