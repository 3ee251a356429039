// The equipment_equipmentgroup_mapping table and the membership queries of
// the store. The fixture goes through the group, equipment and chamber
// readers first, as a model folder loads.
#include "input/EquipmentGroupMappingReader.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ReaderTestSupport.h"
#include "input/EquipmentChamberInfoReader.h"
#include "input/EquipmentGroupInfoReader.h"
#include "input/EquipmentInfoReader.h"
#include "model/Chamber.h"
#include "model/Equipment.h"
#include "model/EquipmentGroup.h"
#include "model/GroupMembership.h"

namespace equipment_group_mapping_reader_test {

namespace {

class EquipmentGroupMappingReaderTest : public DayRunReaderTest {
 protected:
  // The fixture's groups, equipment and chambers, then its mapping table.
  RunResult LoadFixture() {
    AddFixtureTable(TABLE_EQUIPMENTGROUP_INFO, "memberships/equipmentgroup_info.csv");
    AddFixtureTable(TABLE_EQUIPMENT_INFO, "memberships/equipment_info.csv");
    AddFixtureTable(TABLE_EQUIPMENT_CHAMBER_INFO, "memberships/equipment_chamber_info.csv");
    AddFixtureTable(TABLE_EQUIPMENT_EQUIPMENTGROUP_MAPPING,
                    "memberships/equipment_equipmentgroup_mapping.csv");
    return Run([] {
      EquipmentGroupInfoReader::Read(Model());
      EquipmentInfoReader::Read(Model());
      EquipmentChamberInfoReader::Read(Model());
      EquipmentGroupMappingReader::Read(Model());
    });
  }
  static EquipmentGroup* Group(const std::string& fab, const std::string& name) {
    return Model().FindEquipmentGroup(fab, name);
  }
  static Equipment* Eq(const std::string& name) { return Model().FindEquipment(name); }
  static int64_t Time(const std::string& date) { return Model().ParseDateTime(date); }
};

struct Expected {
  EquipmentGroup* group;
  Equipment* equipment;
  const char* chamber;  // null: the whole equipment
  int64_t start;
  int64_t end;
};

TEST_F(EquipmentGroupMappingReaderTest, RowsBecomeMembershipsInTableOrder) {
  const RunResult result = LoadFixture();
  EXPECT_EQ(result.code, -1);
  EXPECT_EQ(result.output, "");
  EquipmentGroup* g1 = Group("FAB", "G1");
  EquipmentGroup* g2 = Group("FAB", "G2");
  EquipmentGroup* f2_g1 = Group("F2", "G1");
  const int64_t from = Time("10/01/2020 00:00:00");
  const int64_t to = Time("20/01/2020 00:00:00");
  const Expected expected[] = {
      // An empty CHAMBER on a tool with chambers: one per chamber, in order.
      {g1, Eq("E1"), "C1", start_, end_},
      {g1, Eq("E1"), "C2", start_, end_},
      {g2, Eq("E1"), "C2", from, to},
      // E2 has no chamber C1: skipped. E3's slotted chamber of empty name is
      // what an empty CHAMBER finds.
      {g1, Eq("E3"), "", start_, end_},
      // The unslotted chamber U follows the chamber list, though it cannot be
      // named (the row naming it is skipped).
      {g1, Eq("E4"), "U", start_, end_},
      {g1, Eq("E4"), "C1", start_, end_},
      // Start before the run: the run's start; end before the run: its end.
      {f2_g1, Eq("E2"), nullptr, start_, end_},
      // Empty FAB is "FAB"; rows of an unknown fab, group or equipment are
      // skipped, the last one without reading its malformed date.
      {g2, Eq("E2"), nullptr, start_, end_},
  };
  const std::vector<GroupMembership*>& memberships = Model().ViewAllGroupMemberships();
  ASSERT_EQ(memberships.size(), std::size(expected));
  for (size_t i = 0; i < memberships.size(); ++i) {
    SCOPED_TRACE("membership " + std::to_string(i));
    const GroupMembership* m = memberships[i];
    EXPECT_EQ(m->GetId(), static_cast<int>(i));
    EXPECT_EQ(m->GetGroup(), expected[i].group);
    EXPECT_EQ(m->GetEquipment(), expected[i].equipment);
    if (expected[i].chamber == nullptr) {
      EXPECT_EQ(m->GetChamber(), nullptr);
    } else {
      ASSERT_NE(m->GetChamber(), nullptr);
      EXPECT_EQ(m->GetChamber()->GetName(), expected[i].chamber);
      EXPECT_EQ(m->GetChamber()->GetEquipment(), expected[i].equipment);
    }
    EXPECT_EQ(m->GetStart(), expected[i].start);
    EXPECT_EQ(m->GetEnd(), expected[i].end);
  }
}

TEST_F(EquipmentGroupMappingReaderTest, MapsHoldEachPairOnceOrderedById) {
  LoadFixture();
  EquipmentGroup* g1 = Group("FAB", "G1");
  EquipmentGroup* g2 = Group("FAB", "G2");
  EquipmentGroup* f2_g1 = Group("F2", "G1");
  EXPECT_EQ(Model().GetGroupsOfEquipment(Eq("E1")), (ModelData::EquipmentGroupSet{g1, g2}));
  EXPECT_EQ(Model().GetGroupsOfEquipment(Eq("E2")), (ModelData::EquipmentGroupSet{g2, f2_g1}));
  EXPECT_EQ(Model().GetEquipmentOfGroup(g1),
            (ModelData::EquipmentSet{Eq("E1"), Eq("E3"), Eq("E4")}));
  EXPECT_EQ(Model().GetEquipmentOfGroup(f2_g1), (ModelData::EquipmentSet{Eq("E2")}));
  EXPECT_EQ(Model().GetFirstEquipmentOfGroup(g2), Eq("E1"));

  // E5 is in no row, G3 has no member.
  EXPECT_TRUE(Model().GetGroupsOfEquipment(Eq("E5")).empty());
  EXPECT_TRUE(Model().GetEquipmentOfGroup(Group("FAB", "G3")).empty());
  EXPECT_EQ(Model().GetFirstEquipmentOfGroup(Group("FAB", "G3")), nullptr);
  EXPECT_EQ(Model().GetFirstEquipmentOfGroup(nullptr), nullptr);

  // Copies: changing one leaves the store as it was.
  ModelData::EquipmentSet copy = Model().GetEquipmentOfGroup(g1);
  copy.clear();
  EXPECT_EQ(Model().GetEquipmentOfGroup(g1).size(), 3u);
}

TEST_F(EquipmentGroupMappingReaderTest, IsEquipmentInGroupAtCoversBothEnds) {
  LoadFixture();
  EquipmentGroup* g1 = Group("FAB", "G1");
  EquipmentGroup* g2 = Group("FAB", "G2");
  Equipment* e1 = Eq("E1");
  const int64_t from = Time("10/01/2020 00:00:00");
  const int64_t to = Time("20/01/2020 00:00:00");
  struct Case {
    EquipmentGroup* group;
    Equipment* equipment;
    int64_t time;
    bool in;
  };
  const Case cases[] = {
      {g2, e1, from - 1, false},
      {g2, e1, from, true},
      {g2, e1, to, true},
      {g2, e1, to + 1, false},
      {g2, e1, start_ - 100, false},
      // Before the run's start the answer is the one for the start.
      {g1, e1, start_ - 86400, true},
      {g1, e1, end_, true},
      {g1, e1, end_ + 1, false},
      {g1, Eq("E5"), start_, false},
      {g1, Eq("E2"), start_, false},
      {nullptr, e1, start_, false},
      {g1, nullptr, start_, false},
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE("case " + std::to_string(i));
    EXPECT_EQ(Model().IsEquipmentInGroupAt(cases[i].group, cases[i].equipment, cases[i].time),
              cases[i].in);
  }
}

TEST_F(EquipmentGroupMappingReaderTest, MalformedDateStopsTheRun) {
  AddFixtureTable(TABLE_EQUIPMENTGROUP_INFO, "memberships/equipmentgroup_info.csv");
  AddFixtureTable(TABLE_EQUIPMENT_INFO, "memberships/equipment_info.csv");
  AddTable(TABLE_EQUIPMENT_EQUIPMENTGROUP_MAPPING, "m.csv",
           "FAB,EQPT_GROUP_NAME,EQPT_ID,CHAMBER,START_DATE,END_DATE\nFAB,G1,E2,,2020-01-05,\n");
  const RunResult result = Run([] {
    EquipmentGroupInfoReader::Read(Model());
    EquipmentInfoReader::Read(Model());
    EquipmentGroupMappingReader::Read(Model());
  });
  EXPECT_EQ(result.code, 2);
  EXPECT_EQ(result.output, BadDateStop(Folder() + "/m.csv", 2, "START_DATE", "2020-01-05"));
  EXPECT_TRUE(Model().ViewAllGroupMemberships().empty());
}

TEST_F(EquipmentGroupMappingReaderTest, MissingColumnStopsTheRun) {
  AddTable(TABLE_EQUIPMENT_EQUIPMENTGROUP_MAPPING, "m.csv",
           "FAB,EQPT_GROUP_NAME,EQPT_ID,START_DATE,END_DATE\n");
  const RunResult result = Run([] { EquipmentGroupMappingReader::Read(Model()); });
  EXPECT_EQ(result.code, 2);
  EXPECT_EQ(result.output, MissingColumnStop(Folder() + "/m.csv", "CHAMBER"));
}

}  // namespace

}  // namespace equipment_group_mapping_reader_test
