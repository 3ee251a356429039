// The equipment_dispatch table: dispatch rules by rank and period, and the
// SCHEDULE, BATCH and SelectFastEquipment switches.
#include "input/EquipmentDispatchReader.h"

#include <gtest/gtest.h>

#include <string>

#include "ReaderTestSupport.h"
#include "input/EquipmentGroupMappingReader.h"
#include "model/Equipment.h"
#include "model/EquipmentGroup.h"
#include "model/Fab.h"
#include "model/Location.h"

namespace equipment_dispatch_reader_test {

namespace {

// Reads dispatch tables for three pieces of equipment, E1 to E3, and checks the rules, the
// switches and the schedule option they leave in the model. ReadDispatch adds a new file to the
// table and then reads the table again, so files added before it in the same test are read as
// well. A rule valid for the whole run is stored by rank, one for a shorter period by start and
// rank. The policies SCHEDULE and BATCH act as switches and are not stored as rules, while
// SelectFastEquipment is both. Names must exist before they are passed to Eq or Group, which
// dereference the lookup unchecked.
class EquipmentDispatchReaderTest : public DayRunReaderTest {
 protected:
  // The groups G1 to G3 are created without members; a test that needs members reads a mapping
  // table first.
  void SetUp() override {
    DayRunReaderTest::SetUp();
    Fab* fab = Model().FindOrAddFab("FAB");
    for (const char* name : {"G1", "G2", "G3"}) {
      auto* group = new EquipmentGroup(Model().GetDefaultLocation(), fab, name);
      Model().AddEquipmentGroup(group);
      Model().AppendToList(group);
    }
    for (const char* name : {"E1", "E2", "E3"}) {
      auto* equipment = new Equipment(name);
      Model().AddEquipment(equipment);
      Model().AppendToList(equipment);
    }
  }
  RunResult ReadDispatch(const std::string& text) {
    // The counter goes up before its use, so the first file is equipment_dispatch_1.csv, the name
    // expected in the error messages below.
    AddTable(TABLE_EQUIPMENT_DISPATCH, "equipment_dispatch_" + std::to_string(++files_) + ".csv",
             text);
    return Run([] { EquipmentDispatchReader::Read(Model()); });
  }
  static Equipment& Eq(const std::string& name) { return *Model().FindEquipment(name); }
  static EquipmentGroup& Group(const std::string& name) {
    return *Model().FindEquipmentGroup("FAB", name);
  }

  int files_ = 0;
};

TEST_F(EquipmentDispatchReaderTest, EmptyRankIsTheDataRowNumber) {
  // An empty or absent RANK cell takes the number of the data row. RuleC is in row 3 and gets rank
  // 3; RuleF is in row 6 and gets 6, because the rows for NOEQ and for the empty policy count as 4
  // and 5.
  ReadDispatch(
      "EQPT_ID,POLICY,RANK\n"
      "E1,RuleA,\n"
      "E1,RuleB,2\n"
      "E1,RuleC\n"
      "NOEQ,RuleX,\n"  // skipped, but counted
      "E1,,\n"         // no effect, but counted
      "E1,RuleF,\n"
      "E1,RuleG,abc\n");  // not a number: rank 0
  EXPECT_EQ(Eq("E1").GetDispatchRules(),
            (Equipment::DispatchRules{
                {0, "RuleG"}, {1, "RuleA"}, {2, "RuleB"}, {3, "RuleC"}, {6, "RuleF"}}));
  EXPECT_TRUE(Eq("E1").GetTimedDispatchRules().empty());
}

TEST_F(EquipmentDispatchReaderTest, RowNumbersRestartInEveryFile) {
  AddTable(TABLE_EQUIPMENT_DISPATCH, "a.csv", "EQPT_ID,POLICY,RANK\nE1,RuleA,\nE1,RuleB,\n");
  // The second file has its columns in another order and its only row is row 1 again, so RuleC
  // gets rank 1 and not 3.
  ReadDispatch("RANK,POLICY,EQPT_ID\n,RuleC,E2\n");
  EXPECT_EQ(Eq("E1").GetDispatchRules(), (Equipment::DispatchRules{{1, "RuleA"}, {2, "RuleB"}}));
  EXPECT_EQ(Eq("E2").GetDispatchRules(), (Equipment::DispatchRules{{1, "RuleC"}}));
}

TEST_F(EquipmentDispatchReaderTest, FirstRuleOfARankStays) {
  // A rank that is already taken keeps its rule, and the later row is ignored without replacing
  // it.
  ReadDispatch("EQPT_ID,POLICY,RANK\nE1,First,1\nE1,Second,1\n");
  EXPECT_EQ(Eq("E1").GetDispatchRules(), (Equipment::DispatchRules{{1, "First"}}));
  EXPECT_EQ(Eq("E1").GetDispatchRule(), "First");
}

TEST_F(EquipmentDispatchReaderTest, PeriodsOtherThanTheWholeRunAreTimeBounded) {
  // The run goes from 1 January to 1 February. Whole has exactly these bounds and Empty gets them
  // by default, so both are untimed. Shorter ends one second early, and Later starts on the 5th;
  // each is therefore stored with its period.
  ReadDispatch(
      "EQPT_ID,POLICY,RANK,START_TIME,END_TIME\n"
      "E1,Whole,1,01/01/2020 00:00:00,01/02/2020 00:00:00\n"
      "E1,Shorter,2,01/01/2020 00:00:00,31/01/2020 23:59:59\n"
      "E1,Later,3,05/01/2020 00:00:00,\n"
      "E1,LaterTwice,3,05/01/2020 00:00:00,\n"
      "E1,Empty,4,,\n");
  const int64_t later = Model().ParseDateTime("05/01/2020 00:00:00");
  EXPECT_EQ(Eq("E1").GetDispatchRules(), (Equipment::DispatchRules{{1, "Whole"}, {4, "Empty"}}));
  const Equipment::TimedDispatchRules timed = Eq("E1").GetTimedDispatchRules();
  // Two start times remain, that of Shorter and that of Later; LaterTwice shares both start and
  // rank with Later.
  ASSERT_EQ(timed.size(), 2u);
  const Equipment::DispatchRuleEntry& shorter = timed.at(start_).at(2);
  EXPECT_EQ(shorter.rule, "Shorter");
  EXPECT_EQ(shorter.start, start_);
  // 31/01/2020 23:59:59 is one second before the end of the run.
  EXPECT_EQ(shorter.end, end_ - 1);
  ASSERT_EQ(timed.at(later).size(), 1u);
  const Equipment::DispatchRuleEntry& entry = timed.at(later).at(3);
  EXPECT_EQ(entry.rule, "Later");  // the first entry of a start and rank stays
  EXPECT_EQ(entry.rank, 3);
  EXPECT_EQ(entry.end, end_);
}

TEST_F(EquipmentDispatchReaderTest, ScheduleMarksTheEquipmentItsGroupsAndOptionNine) {
  // E1 belongs to G1 only for a short period and to G2 for the whole run;
  // E2 to G3. E3 belongs to no group.
  AddTable(TABLE_EQUIPMENT_EQUIPMENTGROUP_MAPPING, "m.csv",
           "FAB,EQPT_GROUP_NAME,EQPT_ID,CHAMBER,START_DATE,END_DATE\n"
           "FAB,G1,E1,,02/01/2020 00:00:00,03/01/2020 00:00:00\n"
           "FAB,G2,E1,,,\n"
           "FAB,G3,E2,,,\n");
  // The mapping is read before the dispatch table, because SCHEDULE marks the groups the equipment
  // already belongs to.
  EquipmentGroupMappingReader::Read(Model());
  ReadDispatch("EQPT_ID,POLICY,RANK\nE1,SCHEDULE,\nE3,SCHEDULE,5\nE2,schedule,\n");
  EXPECT_TRUE(Model().GetOption(OPTION_SCHEDULE_DISPATCH));
  EXPECT_TRUE(Eq("E1").IsSchedulePolicy());
  // One day of membership is enough: G1 is marked just like G2, to which E1 belongs for the whole
  // run.
  EXPECT_TRUE(Group("G1").IsSchedule());
  EXPECT_TRUE(Group("G2").IsSchedule());
  EXPECT_TRUE(Eq("E3").IsSchedulePolicy());
  // "SCHEDULE" is no rule; in lower case it is a rule name like any other.
  EXPECT_FALSE(Eq("E1").HasDispatchRules());
  EXPECT_FALSE(Eq("E3").HasDispatchRules());
  EXPECT_FALSE(Eq("E2").IsSchedulePolicy());
  EXPECT_FALSE(Group("G3").IsSchedule());
  // The SCHEDULE rows store no rule but are counted, so the empty rank in the third row becomes 3.
  EXPECT_EQ(Eq("E2").GetDispatchRules(), (Equipment::DispatchRules{{3, "schedule"}}));
}

TEST_F(EquipmentDispatchReaderTest, BatchAndSelectFastSwitches) {
  // The text in the START_TIME cell of the BATCH row would stop the run if it were parsed. BATCH
  // is handled before the dates, so the row just sets its switch.
  ReadDispatch(
      "EQPT_ID,POLICY,RANK,START_TIME\n"
      "E1,BATCH,1,bad date is not read\n"
      "E1,SelectFastEquipment,2\n"
      "E2,Rule,1\n");
  EXPECT_TRUE(Eq("E1").IsBatchPolicy());
  EXPECT_TRUE(Eq("E1").IsSelectFast());
  // SelectFastEquipment sets a flag and also stays a rule at its rank, whereas BATCH leaves rank 1
  // empty.
  EXPECT_EQ(Eq("E1").GetDispatchRules(), (Equipment::DispatchRules{{2, "SelectFastEquipment"}}));
  EXPECT_FALSE(Eq("E2").IsBatchPolicy());
  EXPECT_FALSE(Eq("E2").IsSelectFast());
  EXPECT_FALSE(Model().GetOption(OPTION_SCHEDULE_DISPATCH));
}

TEST_F(EquipmentDispatchReaderTest, OptionNineIsSwitchedOffFirst) {
  // The option is cleared on every read, even with no table to read. It is set again before the
  // second part, because the first read has just cleared it; there a table without SCHEDULE leaves
  // it off.
  Model().SetOption(OPTION_SCHEDULE_DISPATCH, true);
  Run([] { EquipmentDispatchReader::Read(Model()); });  // table not configured
  EXPECT_FALSE(Model().GetOption(OPTION_SCHEDULE_DISPATCH));
  Model().SetOption(OPTION_SCHEDULE_DISPATCH, true);
  ReadDispatch("EQPT_ID,POLICY,RANK\nE1,Rule,1\n");
  EXPECT_FALSE(Model().GetOption(OPTION_SCHEDULE_DISPATCH));
}

TEST_F(EquipmentDispatchReaderTest, MissingRankColumnStopsAndDatesAreOptional) {
  // RANK cells may be empty, but the column itself must be there. END_TIME is missing here too and
  // is not complained about.
  const RunResult result = ReadDispatch("EQPT_ID,POLICY,START_TIME\nE1,Rule,\n");
  EXPECT_EQ(result.code, 2);
  EXPECT_EQ(result.output, MissingColumnStop(Folder() + "/equipment_dispatch_1.csv", "RANK"));
  EXPECT_FALSE(Eq("E1").HasDispatchRules());
}

TEST_F(EquipmentDispatchReaderTest, MalformedDateStopsTheRun) {
  const RunResult result =
      ReadDispatch("EQPT_ID,POLICY,RANK,START_TIME\nE1,Rule,1,01/01/2020 xx\n");
  EXPECT_EQ(result.code, 2);
  EXPECT_EQ(result.output, BadDateStop(Folder() + "/equipment_dispatch_1.csv", 2, "START_TIME",
                                       "01/01/2020 xx", "wrong format hh:mm:ss_status\n"));
}

}  // namespace

}  // namespace equipment_dispatch_reader_test
