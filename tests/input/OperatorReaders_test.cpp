// The operator tables: operator_info, shift_info, shift_break,
// operator_shift and equipment_operator, with the operator option that
// shift_info switches and the three later tables depend on.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <random>
#include <string>
#include <tuple>
#include <vector>

#include "../support/OperatorRecords.h"
#include "ReaderTestSupport.h"
#include "input/EquipmentOperatorReader.h"
#include "input/OperatorInfoReader.h"
#include "input/OperatorShiftReader.h"
#include "input/ShiftBreakReader.h"
#include "input/ShiftInfoReader.h"
#include "model/Equipment.h"
#include "model/EquipmentGroup.h"
#include "model/OperatorGroup.h"
#include "model/RandomVariable.h"
#include "model/Shift.h"
#include "model/ShiftBreak.h"

namespace operator_readers_test {

namespace {

// Each header constant ends with a line break, so a test can append its data rows directly.
constexpr const char* kShiftHeader = "SHIFT,START_TIME,END_TIME\n";
constexpr const char* kBreakHeader =
    "SHIFT,BREAK_START_TIME,OP_BREAK_FRACTION,DURATION_IN_MINS,DURATION_DIST\n";
constexpr const char* kOperatorShiftHeader =
    "OP_GROUP,SHIFT,COMPLIANCE_SCORE,NUMBER_OF_OPERATOR,REMARK\n";
// WAITING_TIME has to be named here although the rows leave it empty: the reader accepts an empty
// value but stops the run when the column is absent, as the last test of this file shows.
constexpr const char* kEquipmentOperatorHeader =
    "EQPT_ID,OP_GROUP,OP_LOAD_FRACTION,OP_LOAD_QTY,OP_UNLOAD_FRACTION,OP_UNLOAD_QTY,"
    "OPERATOR_PROCESS_FRACTION,OP_PROCESS_QTY,WAITING_TIME,OP_LOAD_TIME\n";

class OperatorReadersTest : public ReaderTest {
 protected:
  void SetUp() override {
    ReaderTest::SetUp();
    Fill();
  }
  // Starts again on a fresh model in the middle of a test. The folder and the contents of Fill
  // have to be set again, but shifts, groups and tools that a test or a derived SetUp added are
  // not. It deletes no file itself, so files written earlier can still lie in the scratch folder.
  void Restart() const {
    ModelData::ResetForTests();
    Model().SetModelFolder(Folder());
    Fill();
  }
  // Dates are written day first, so the run covers January 2024, from 1 January to 1 February, and
  // not a single day. The default objects include the default operator group that several tests
  // look up.
  static void Fill() {
    Model().CreateDefaultObjects();
    std::tie(start_, end_) = SetRunWindow("01/01/2024 00:00:00", "01/02/2024 00:00:00");
  }
  // Expected times go through the model's own parser, so they are in the same unit as the times
  // the readers store.
  static int64_t At(const std::string& date) { return Model().ParseDateTime(date); }

  // Takes rows without their header. Code -1 in the result means that the reader returned normally
  // instead of ending the run.
  RunResult ReadShifts(const std::string& rows) const {
    AddTable(TABLE_SHIFT_INFO, "shift_info.csv", kShiftHeader + rows);
    return Run([] { ShiftInfoReader::Read(Model()); });
  }
  // Keeps the order of the model's list, so a comparison checks the order of the shifts as well as
  // which ones were kept.
  static std::vector<std::string> ShiftNames() {
    std::vector<std::string> names;
    for (const Shift* shift : Model().ViewAllShifts()) names.push_back(shift->GetName());
    return names;
  }
  static OperatorGroup* AddGroup(const std::string& name) {
    return addOperatorGroup(name);
  }

  // Static because the static Fill sets them, which also lets the const Restart refresh them.
  static inline int64_t start_ = 0;
  static inline int64_t end_ = 0;
};

// With no shift, the three tables that depend on shifts are not read, and
// each warning file says so, listed or not.
TEST_F(OperatorReadersTest, WithoutAShiftTheOperatorFeatureIsOffAndItsTablesAreNotRead) {
  // The reversed and the ended shift do come with a shift_info table. The operator option
  // therefore has to follow from the shifts that were kept, not from the table being listed.
  struct Case {
    const char* name;
    const char* shift_rows;  // null: no shift_info file at all
    bool warning_files;
  };
  const Case cases[] = {
      {"no shift_info", nullptr, true},
      {"only a reversed shift", "S1,01/01/2024 06:00:00,01/01/2024 05:00:00\n", true},
      {"only a shift ended before the run", "S1,31/12/2023 06:00:00,31/12/2023 18:00:00\n", true},
      {"warning files off", nullptr, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Restart();
    // The scratch folder outlives Restart, so a file left by the case before would satisfy this
    // case's check, or break the last case, which expects no file.
    for (const char* table : {"shift_break", "operator_shift", "equipment_operator"}) {
      std::filesystem::remove(Folder() + "/" + table + ".warning");
    }
    SetWarningFile(c.warning_files);
    AddGroup("OPS");
    if (c.shift_rows != nullptr) {
      ASSERT_EQ(ReadShifts(c.shift_rows).code, -1);
    }
    // shift_break and operator_shift are listed, equipment_operator is not.
    AddTable(TABLE_SHIFT_BREAK, "shift_break.csv",
             std::string(kBreakHeader) + "S1,01/01/2024 10:00:00,0.5,15,\n");
    AddTable(TABLE_OPERATOR_SHIFT, "operator_shift.csv",
             std::string(kOperatorShiftHeader) + "OPS,S1,1,3,\n");
    // ShiftInfoReader has to run first, because it decides the option that the other three
    // consult. Where the case has shift rows this is its second pass over the same table, and
    // there is still no shift.
    const RunResult read = Run([] {
      ShiftInfoReader::Read(Model());
      ShiftBreakReader::Read(Model());
      OperatorShiftReader::Read(Model());
      EquipmentOperatorReader::Read(Model());
    });
    ASSERT_EQ(read.code, -1) << read.output;
    EXPECT_FALSE(Model().GetOption(OPTION_SHIFT));
    EXPECT_TRUE(Model().FindOperatorGroup("OPS")->ViewShifts().empty());
    for (const char* table : {"shift_break", "operator_shift", "equipment_operator"}) {
      SCOPED_TRACE(table);
      if (c.warning_files) {
        // The whole content is compared, so a reader that gave its notice twice would fail here.
        EXPECT_EQ(ReadFile(std::string(table) + ".warning"), "\nturn off operator feature\n");
      } else {
        EXPECT_FALSE(Exists(std::string(table) + ".warning"));
      }
    }
  }
}

// Eight rows leave four shifts. A start before the run is raised to the run's start, and a shift
// is kept only if its end still lies after its start. AT_START shows the limit: raised to 00:00 on
// 1 January, it ends at that same moment and is dropped.
TEST_F(OperatorReadersTest, ShiftsStartNoEarlierThanTheRunAndTheFirstOfANameWins) {
  const RunResult read = ReadShifts(
      "EARLY,31/12/2023 18:00:00,01/01/2024 06:00:00\n"   // raised to the run's start
      "AT_START,31/12/2023 18:00:00,01/01/2024 00:00:00\n"  // raised onto its end: dropped
      "B,01/01/2024 06:00:00,01/01/2024 18:00:00\n"
      "A,01/01/2024 06:00:00,01/01/2024 18:00:00\n"        // same start: after B
      "B,01/01/2024 00:00:00,01/01/2024 02:00:00\n"        // name taken: dropped
      "LATE,01/01/2024 20:00:00,05/02/2024 18:00:00\n"     // ends after the run: kept whole
      "EMPTY,02/01/2024 06:00:00,02/01/2024 06:00:00\n"
      "REVERSED,02/01/2024 06:00:00,02/01/2024 05:00:00\n");
  ASSERT_EQ(read.code, -1) << read.output;
  EXPECT_TRUE(Model().GetOption(OPTION_SHIFT));
  EXPECT_EQ(ShiftNames(), (std::vector<std::string>{"EARLY", "B", "A", "LATE"}));
  const Shift* early = Model().FindShift("EARLY");
  // The row asks for 18:00 on 31 December to 06:00, twelve hours; only the six hours inside the
  // run remain.
  EXPECT_EQ(early->GetStart(), start_);
  EXPECT_EQ(early->GetEnd(), At("01/01/2024 06:00:00"));
  // The later row of the same name starts at 00:00, so this would differ if that row had replaced
  // or merged with the first.
  EXPECT_EQ(Model().FindShift("B")->GetStart(), At("01/01/2024 06:00:00"));
  // Only the start is fitted to the run. The end on 5 February stays, although the run ends on 1
  // February.
  EXPECT_EQ(Model().FindShift("LATE")->GetEnd(), At("05/02/2024 18:00:00"));
}

// The score is cut to an integer, not rounded: 2.9 gives 2, and a word gives 0. The second OPS row
// changes nothing, and neither an empty name nor DEFAULT_NO_VALUE makes a new group.
TEST_F(OperatorReadersTest, OperatorGroupsAreMadeOncePerNameWithAnIntegerScore) {
  AddTable(TABLE_OPERATOR_INFO, "operator_info.csv",
           "OP_GROUP,COMPLIANCE_SCORE\n"
           "OPS,2.9\n"
           "OPS,5\n"
           ",7\n"
           "DEFAULT_NO_VALUE,3\n"
           "MAINT,word\n");
  ASSERT_EQ(Run([] { OperatorInfoReader::Read(Model()); }).code, -1);
  const std::vector<OperatorGroup*>& groups = Model().ViewAllOperatorGroups();
  ASSERT_EQ(groups.size(), 2u);
  EXPECT_EQ(groups[0]->GetName(), "OPS");
  EXPECT_EQ(groups[0]->GetComplianceScore(), 2);
  EXPECT_EQ(groups[0]->GetId(), 1);  // 0 is the default group
  EXPECT_EQ(groups[1]->GetName(), "MAINT");
  EXPECT_EQ(groups[1]->GetComplianceScore(), 0);
  // The rows with 7 and 3 must not reach the default group, which keeps the largest 32-bit integer
  // as its score.
  EXPECT_EQ(Model().GetDefaultOperatorGroup()->GetComplianceScore(), 2147483647);
}

// A break is measured against its shift's start after that start was raised to the run's. The S0
// break at 23:00 lies within the hours its row gives, but before the raised start at 00:00, so it
// goes. A row naming an unknown shift is passed over.
TEST_F(OperatorReadersTest, BreaksBeforeTheirShiftOrTheRunAreDropped) {
  ASSERT_EQ(ReadShifts("S0,31/12/2023 22:00:00,01/01/2024 04:00:00\n"
                       "S1,01/01/2024 06:00:00,01/01/2024 18:00:00\n")
                .code,
            -1);
  AddTable(TABLE_SHIFT_BREAK, "shift_break.csv",
           std::string(kBreakHeader) +
               "S1,01/01/2024 10:00:00,0.4,15,\n"      // constant 900 s
               "S1,01/01/2024 05:00:00,0.5,10,\n"      // before its shift
               "S0,31/12/2023 23:00:00,0.5,10,\n"      // before the run
               "S1,01/01/2024 20:00:00,0.5,-10,\n"     // after its shift's end: kept
               "NOPE,01/01/2024 10:00:00,0.5,10,\n");
  ASSERT_EQ(Run([] { ShiftBreakReader::Read(Model()); }).code, -1);
  EXPECT_TRUE(Model().FindShift("S0")->ViewBreaks().empty());
  const std::vector<ShiftBreak*>& breaks = Model().FindShift("S1")->ViewBreaks();
  ASSERT_EQ(breaks.size(), 2u);
  EXPECT_EQ(breaks[0]->GetStart(), At("01/01/2024 10:00:00"));
  EXPECT_DOUBLE_EQ(breaks[0]->GetOperatorFraction(), 0.4);
  EXPECT_EQ(breaks[0]->GetShift(), Model().FindShift("S1"));
  RandomEngine engine(1);
  ASSERT_NE(breaks[0]->GetDuration(), nullptr);
  // DURATION_DIST is empty, so the seed does not matter: 15 minutes times 60 gives 900 seconds.
  EXPECT_DOUBLE_EQ(breaks[0]->GetDuration()->Sample(engine), 900.0);
  // This break starts two hours after S1 ends at 18:00 and has a negative duration, yet it is
  // kept: only a start that is too early rules a break out.
  EXPECT_EQ(breaks[1]->GetStart(), At("01/01/2024 20:00:00"));
}

// Shifts may touch but not overlap. DAY ends at 18:00 just as NIGHT begins, so OPS takes both,
// while MIDDLE, from 12:00 to 20:00, cuts into each of them and is refused.
TEST_F(OperatorReadersTest, AGroupTakesNoShiftThatOverlapsOneItHas) {
  ASSERT_EQ(ReadShifts("DAY,01/01/2024 06:00:00,01/01/2024 18:00:00\n"
                       "NIGHT,01/01/2024 18:00:00,02/01/2024 06:00:00\n"
                       "MIDDLE,01/01/2024 12:00:00,01/01/2024 20:00:00\n")
                .code,
            -1);
  OperatorGroup* ops = AddGroup("OPS");
  AddTable(TABLE_OPERATOR_SHIFT, "operator_shift.csv",
           std::string(kOperatorShiftHeader) +
               "OPS,DAY,2.9,5,first\n"
               "OPS,DAY,1,9,\n"          // the same shift again
               "OPS,NIGHT,1,3,\n"        // touches DAY: taken
               "OPS,MIDDLE,1,4,\n"       // overlaps both
               ",DAY,1,1,\n"             // an empty group names none
               "OPS,NOPE,1,1,\n"
               "DEFAULT_NO_VALUE,DAY,1,2,\n");
  ASSERT_EQ(Run([] { OperatorShiftReader::Read(Model()); }).code, -1);
  Shift* day = Model().FindShift("DAY");
  Shift* night = Model().FindShift("NIGHT");
  EXPECT_EQ(ops->ViewShifts(), (std::vector<Shift*>{day, night}));
  // The second DAY row, with 9 operators, does not overwrite the first.
  EXPECT_EQ(ops->GetOperatorCount(day), 5);
  // The score per shift keeps its fraction, unlike the group's own score from operator_info.
  EXPECT_DOUBLE_EQ(ops->GetComplianceScore(day), 2.9);
  EXPECT_EQ(ops->GetOperatorCount(night), 3);
  // The link is kept on both sides, so the shift lists its groups too. DEFAULT_NO_VALUE names the
  // default group here, whereas the row with an empty group adds nobody.
  EXPECT_EQ(day->ViewOperatorGroups(),
            (std::vector<OperatorGroup*>{ops, Model().GetDefaultOperatorGroup()}));
  EXPECT_TRUE(Model().FindShift("MIDDLE")->ViewOperatorGroups().empty());
}

// Adds what equipment_operator rows refer to: a shift, without which the table is not read at all,
// the group OPS, and the tools E1 and E2. Each tool has an equipment group of its own, so a test
// can tell through which tool a group was reached.
class EquipmentOperatorReaderTest : public OperatorReadersTest {
 protected:
  void SetUp() override {
    OperatorReadersTest::SetUp();
    ASSERT_EQ(ReadShifts("DAY,01/01/2024 06:00:00,01/01/2024 18:00:00\n").code, -1);
    ops_ = AddGroup("OPS");
    Fab* fab = Model().FindOrAddFab("FAB");
    for (const char* name : {"E1", "E2"}) {
      auto* group = new EquipmentGroup(Model().GetDefaultLocation(), fab, std::string("G_") + name);
      Model().AddEquipmentGroup(group);
      Model().AppendToList(group);
      auto* equipment = new Equipment(name);
      equipment->SetFab(fab);
      Model().AddEquipment(equipment);
      Model().AppendToList(equipment);
      Model().AddEquipmentToGroup(group, equipment);
    }
  }
  // The tool must exist, since the result of the lookup is used unchecked.
  static const Equipment::OperatorNeed& Need(const char* equipment, const OperatorGroup* group) {
    return Model().FindEquipment(equipment)->GetOperatorNeed(group);
  }
  OperatorGroup* ops_ = nullptr;
};

// A fraction counts only together with a quantity, and the load time only with a valid load pair.
// The first row has 0 operators, so it stores nothing, not even its 5 minutes, and leaves the pair
// E1 and OPS free for the second row. Rows with an unknown tool or group do not stop the run.
TEST_F(EquipmentOperatorReaderTest, TheFirstRowThatStoresSomethingForAPairWins) {
  AddTable(TABLE_EQUIPMENT_OPERATOR, "equipment_operator.csv",
           std::string(kEquipmentOperatorHeader) +
               "E1,OPS,0.5,0,,,,,,5\n"          // a fraction without operators: nothing
               "E1,OPS,0.5,2,0,0,0,0,,1.5\n"    // applies: 90 s load
               "E1,OPS,0,0,0.7,1,0,0,,\n"       // the pair is taken
               "E2,,0,0,0.3,1,0,0,,\n"          // the default group
               "E2,OPS,0,5,0,0,0.2,1,,3\n"      // no load pair: no load time
               "E9,OPS,0.5,1,0,0,0,0,,\n"
               "E1,NOPE,0.5,1,0,0,0,0,,\n");
  const RunResult read = Run([] { EquipmentOperatorReader::Read(Model()); });
  ASSERT_EQ(read.code, -1) << read.output;

  const Equipment::OperatorNeed& e1 = Need("E1", ops_);
  EXPECT_DOUBLE_EQ(e1.load_fraction, 0.5);
  EXPECT_EQ(e1.load_quantity, 2);
  // 1.5 minutes times 60.
  EXPECT_EQ(e1.load_time, 90);
  // Would be 1 if the third row had been merged into the pair.
  EXPECT_EQ(e1.unload_quantity, 0);
  const Equipment::OperatorNeed& e2 = Need("E2", ops_);
  // The row gives 3 minutes, but its load fraction is 0, so the load time stays at the value for
  // not given. Its process pair is still stored.
  EXPECT_EQ(e2.load_time, Equipment::kUnlimited);
  EXPECT_EQ(e2.load_quantity, 0);
  EXPECT_DOUBLE_EQ(e2.process_fraction, 0.2);
  // Here an empty OP_GROUP means the default group, unlike in operator_shift, where such a row is
  // ignored.
  EXPECT_EQ(Need("E2", Model().GetDefaultOperatorGroup()).unload_quantity, 1);
  EXPECT_TRUE(Model().FindEquipment("E2")->HasOperatorGroup(Model().GetDefaultOperatorGroup()));

  std::vector<std::string> served;
  for (const EquipmentGroup* group : Model().GetGroupsOfOperatorGroup(ops_)) {
    served.push_back(group->GetName());
  }
  // An operator group reaches equipment groups through the tools it serves, and each is listed
  // once, although OPS has several rows for E1.
  EXPECT_EQ(served, (std::vector<std::string>{"G_E1", "G_E2"}));
}

TEST_F(EquipmentOperatorReaderTest, AnEmptyLoadTimeIsNotGivenAndAMissingWaitingTimeStopsTheRun) {
  AddTable(TABLE_EQUIPMENT_OPERATOR, "equipment_operator.csv",
           std::string(kEquipmentOperatorHeader) + "E1,OPS,0.5,1,0,0,0,0,,\n");
  ASSERT_EQ(Run([] { EquipmentOperatorReader::Read(Model()); }).code, -1);
  EXPECT_EQ(Need("E1", ops_).load_time, Equipment::kUnlimited);

  Restart();
  // Restart dropped the shift. Without reading it again the operator feature would be off and the
  // reader would never get to the missing column.
  ASSERT_EQ(ReadShifts("DAY,01/01/2024 06:00:00,01/01/2024 18:00:00\n").code, -1);
  // The file has a header and no rows, so the stop comes from the header alone.
  const std::string path = WriteFile(
      "no_waiting.csv",
      "EQPT_ID,OP_GROUP,OP_LOAD_FRACTION,OP_LOAD_QTY,OP_UNLOAD_FRACTION,OP_UNLOAD_QTY,"
      "OPERATOR_PROCESS_FRACTION,OP_PROCESS_QTY,OP_LOAD_TIME\n");
  Model().AddTableFile(TABLE_EQUIPMENT_OPERATOR, path);
  const RunResult stop = Run([] { EquipmentOperatorReader::Read(Model()); });
  EXPECT_EQ(stop.code, EXIT_CODE_FAILURE);
  EXPECT_EQ(stop.output, MissingColumnStop(path, "WAITING_TIME"));
}

}  // namespace

}  // namespace operator_readers_test
