/*
 * Drives the process-wide statistics manager directly and checks what reaches its collectors and
 * its output folder. Each test starts from a rebuilt manager and model, registers what it needs,
 * switches outputs on by number or through a simulator_output table, then calls the handlers with
 * hand-made records and reads the collectors' fields or files. Outputs come first in a test,
 * because several handlers skip their work or keep no note while their output is off. The groups
 * of tests follow the manager's duties: registrations, switches, report periods, downs, equipment
 * records and operators.
 */
#include "stats/StatManager.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <limits>
#include <regex>
#include <string>
#include <vector>

#include "ScratchFolder.h"
#include "input/SimulatorOutputReader.h"
#include "model/ModelData.h"
#include "model/OperatorGroup.h"
#include "model/OutputSwitches.h"
#include "model/TableId.h"
#include "stats/EqptGroupStat.h"
#include "stats/EqptStat.h"
#include "stats/KanbanStat.h"
#include "stats/LotInfo.h"
#include "stats/LotTypeStat.h"
#include "stats/OptGroupStat.h"
#include "stats/ProductInfo.h"
#include "stats/ProductStat.h"
#include "stats/RecipeStat.h"
#include "stats/RollingStat.h"
#include "stats/StageStat.h"
#include "stats/StatNameKind.h"
#include "stats/StatRecordDemand.h"
#include "stats/TimeWindowStat.h"
#include "stats/VariableStat.h"
#include "stats/WorkcenterStat.h"

namespace stat_manager_test {

namespace {

constexpr int64_t kStart = 1704067200;  // 2024-01-01 00:00:00 UTC
constexpr int64_t kEnd = kStart + 30 * 86400;
constexpr int32_t kEqpt = 7;
constexpr int32_t kGroup = 5;  // operator group

// The process-wide manager, rebuilt for every test with an empty scratch
// folder as its output folder and the run window above.
class StatManagerTest : public testing::Test {
 protected:
  void SetUp() override {
    // Cases that loop run SetUp again: each starts from an empty folder.
    for (const auto& entry : std::filesystem::directory_iterator(out_.Path()))
      std::filesystem::remove_all(entry.path());
    // The manager is rebuilt after the folder was emptied, so files written from here on belong to
    // the new case. tables_ is not emptied: SwitchFromTable overwrites its one file, and the reset
    // model no longer lists it.
    ModelData::ResetForTests();
    StatManager::ResetForTests(out_.Path());
    stats_.Initialize(kStart, kEnd, false, false);
  }
  void TearDown() override {
    // The manager outlives the fixture, so it is taken off the scratch folder before out_ deletes
    // it.
    StatManager::ResetForTests("");
    ModelData::ResetForTests();
  }

  // Starts the case afresh, with one operator group in the model or none.
  void RestartWithOperatorGroup(bool withGroup) {
    // The test framework calls these two once per test, so a loop over cases has to do it by hand.
    // Outputs switched on and names set before this call are lost; tests switch their outputs
    // after it.
    TearDown();
    SetUp();
    if (!withGroup) return;
    ModelData& model = *ModelData::GetInstance();
    auto* group = new OperatorGroup("OPS");
    model.AppendToList(group);  // the store deletes what it holds
    model.AddOperatorGroup(group);
  }

  // Reads a simulator_output table of that text (none when null) into the
  // model store and switches the outputs from it.
  void SwitchFromTable(const char* table) {
    if (table != nullptr) {
      const std::string path = tables_.Path() + "/simulator_output.csv";
      // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
      // file before the reader opens it. Opening also truncates, so the table of an earlier case
      // leaves nothing behind.
      std::ofstream(path, std::ios::binary) << table;
      ModelData::GetInstance()->AddTableFile(TABLE_SIMULATOR_OUTPUT, path);
    }
    // Runs for a null table as well: the reader then finds no file in the model and the switches
    // take their defaults.
    SimulatorOutputReader::Read(*ModelData::GetInstance());
    stats_.SwitchOutputs(*ModelData::GetInstance());
  }

  // The equipment kEqpt with chambers 3 and 4, the equipment output on.
  void RegisterEquipment() {
    stats_.SetName(STAT_NAME_EQUIPMENT, kEqpt, "EQ7");
    // Kind 2 is the down type that DownRecord puts into its records; the down tests expect such a
    // down in the state EQPT_STATE_UD.
    stats_.SetName(STAT_NAME_DOWN_KIND, 2, "UD");
    stats_.RegisterEquipment(kEqpt, 0, {3, 4});
    // Without this output the manager still tracks downs itself but does not report them to the
    // equipment collector, so OpenDownIds would stay empty.
    stats_.EnableOutput(SWITCH_STAT_EQPT);
  }

  // Builds both starts and ends. An empty chamber list makes it a down of the whole equipment,
  // which the manager tracks by equipment; with chambers it is tracked by chamber and down id. The
  // chambers fill the slots from 0 upwards.
  static StatRecord DownRecord(StatEventType type, int32_t downId, int64_t time,
                               std::initializer_list<int32_t> chambers = {}) {
    StatRecord r;
    r.type_ = type;
    r.eqpt_id_ = kEqpt;
    r.down_id_ = downId;
    r.down_type_ = 2;
    r.time_ = time;
    r.thp_ = 0.5;
    r.counter_name_ = "remark";
    int slot = 0;
    for (int32_t chamber : chambers) r.chamber_ids_.Set(static_cast<size_t>(slot++), chamber);
    return r;
  }
  // Pass -1 for a lot, batch, down or group the record does not have. Tests also use these records
  // as queue ends for NoteLastEventTime, since the wait key is made from the ids and not from the
  // type.
  static StatRecord OperatorRecord(int32_t lotId, int32_t batchId, int32_t downId, int64_t time,
                                   int32_t qty, int32_t group = kGroup) {
    StatRecord r;
    r.type_ = StatEventType::CONSUME_OPERATOR_EVENT;
    r.operator_group_id_ = group;
    r.lot_id_ = lotId;
    r.batch_id_ = batchId;
    r.down_id_ = downId;
    r.time_ = time;
    r.operator_qty_ = qty;
    return r;
  }
  // The operator group kGroup, started at the statistics start with 4 operators.
  void StartOperatorShift() {
    // The first shift creates the group's record, so this has to run before Group or WaitSamples
    // is used. It works with the operator output off too.
    StatRecord shift;
    shift.type_ = StatEventType::SHIFT_START_EVENT;
    shift.operator_group_id_ = kGroup;
    shift.remaining_operator_qty_ = 4;
    shift.time_ = kStart;
    stats_.SetShiftStartTime(shift);
  }
  // Dereferences the lookup unchecked, which is null for a group that has had no shift.
  OptGroupStatInfo& Group() const { return *stats_.GetOptGroupStat()->GetOptGroupStatInfo(kGroup); }
  const SampleAggregate<int64_t>& WaitSamples() const { return Group().waits_; }

  EqptStat& Eqpt() const { return *stats_.GetEqptStat(); }
  // The downs the equipment collector holds open, and those on a chamber.
  std::vector<int32_t> OpenDownIds() const {
    std::vector<int32_t> ids;
    for (const auto& entry : Eqpt().GetEqptStatInfo(kEqpt)->open_downs_) ids.push_back(entry.first);
    return ids;
  }
  std::vector<int32_t> ActiveDowns(int32_t chamber) const {
    return Eqpt().GetEqptStatInfo(kEqpt)->GetChambers().at(chamber)->active_downs;
  }

  ScratchFolder out_;
  // Kept apart from out_ so that the input table does not turn up in the file lists the tests
  // compare.
  ScratchFolder tables_;
  StatManager& stats_ = StatManager::GetInstance();
};

// Gives the form of ScratchFolder::List, with a semicolon after each name. List sorts its names,
// so the names have to be passed in sorted order here.
std::string Joined(std::initializer_list<const char*> names) {
  std::string joined;
  for (const char* name : names) joined += std::string(name) + ";";
  return joined;
}

}  // namespace

// ---- Construction and registrations

TEST_F(StatManagerTest, BuildsItsCollectorsInTheirFixedOrderAndWritesNothing) {
  // The order is compared entry by entry, 18 in all, with VariableStat four times and ProductStat
  // twice; moving or adding a collector has to be repeated here and in the count of the reset
  // test.
  EXPECT_EQ(stats_.GetCollectorOrder(),
            (std::vector<std::string>{"LotInfo", "RollingStat", "ProductInfo", "EqptStat",
                                      "EqptGroupStat", "OptGroupStat", "ProductStat",
                                      "VariableStat", "VariableStat", "VariableStat",
                                      "VariableStat", "RecipeStat", "TimeWindowStat",
                                      "WorkcenterStat", "ProductStat", "LotTypeStat",
                                      "KanbanStat", "StageStat"}));
  EXPECT_EQ(stats_.GetFabStat()->GetFileName(), "stat_fab.csv");
  EXPECT_EQ(stats_.GetInterFabStat()->GetFileName(), "stat_inter_fab_report.csv");
  for (int index = 0; index < StatManager::VARIABLE_STAT_COUNT; ++index)
    EXPECT_EQ(stats_.GetVariableStat(index)->GetIndex(), index);
  EXPECT_EQ(stats_.GetStageStat()->GetManager(), &stats_);
  EXPECT_EQ(stats_.GetOutputFolder(), out_.Path());
  EXPECT_EQ(out_.List(""), "");
}

TEST_F(StatManagerTest, InitializeSetsTheClocksAndOptions) {
  // SetUp has already initialized the manager, so this second call also shows that the values are
  // replaced. The report period and the fab period both begin at the new start, with their numbers
  // at 0.
  stats_.Initialize(kStart + 10, kEnd, true, true);
  EXPECT_EQ(stats_.GetStatStartTime(), kStart + 10);
  EXPECT_EQ(stats_.GetStatEndTime(), kEnd);
  EXPECT_EQ(stats_.GetPeriodStart(), kStart + 10);
  EXPECT_EQ(stats_.GetFabPeriodStart(), kStart + 10);
  EXPECT_EQ(stats_.GetPeriodNumber(), 0);
  EXPECT_EQ(stats_.GetFabPeriodNumber(), 0);
  EXPECT_TRUE(stats_.IsStatisticsReset());
  EXPECT_TRUE(stats_.IsLotEventOptionOn());
}

TEST_F(StatManagerTest, NamesAreKeptPerKindAndAbsentPairsReadEmpty) {
  // Three kinds share the id 1 here: the kind is part of the key, the last name set for a pair
  // wins, and a pair without a name reads as an empty string instead of failing.
  stats_.SetName(STAT_NAME_KANBAN, 1, "K1");
  stats_.SetName(STAT_NAME_LITHO_CLUSTER, 1, "L1");
  stats_.SetName(STAT_NAME_KANBAN, 1, "K1b");
  EXPECT_EQ(stats_.GetName(STAT_NAME_KANBAN, 1), "K1b");
  EXPECT_EQ(stats_.GetName(STAT_NAME_LITHO_CLUSTER, 1), "L1");
  EXPECT_EQ(stats_.GetName(STAT_NAME_STAGE, 1), "");
  EXPECT_EQ(stats_.GetName(STAT_NAME_KANBAN, 2), "");
}

TEST_F(StatManagerTest, RegistrationsReachTheirCollectorsWithTheRegisteredNames) {
  stats_.SetName(STAT_NAME_FAB, 0, "FAB1");
  stats_.SetName(STAT_NAME_EQUIPMENT, kEqpt, "EQ7");
  stats_.SetName(STAT_NAME_CHAMBER, 3, "CH3");
  stats_.RegisterEquipment(kEqpt, 0, {3, -1, 9});
  const EqptStatInfo* eqpt = Eqpt().GetEqptStatInfo(kEqpt);
  ASSERT_NE(eqpt, nullptr);
  EXPECT_EQ(eqpt->GetName(), "EQ7");
  EXPECT_EQ(eqpt->GetFabName(), "FAB1");
  // -1 is skipped; an unnamed chamber keeps an empty name.
  std::map<int32_t, std::string> chamberNames;
  for (const auto& [id, chamber] : eqpt->GetChambers()) chamberNames[id] = chamber->name;
  EXPECT_EQ(chamberNames, (std::map<int32_t, std::string>{{3, "CH3"}, {9, ""}}));

  stats_.RegisterFab(0, "FAB1");
  EXPECT_EQ(stats_.GetFabStat()->GetFabs(), (std::map<int32_t, std::string>{{0, "FAB1"}}));
  // One RegisterFab call serves both fab collectors, so their maps must be equal.
  EXPECT_EQ(stats_.GetInterFabStat()->GetFabs(), stats_.GetFabStat()->GetFabs());

  stats_.RegisterEqptGroup(2, "EG2", "FAB1");
  ASSERT_NE(stats_.GetEqptGroupStat()->GetEqptGroupStatInfo(2), nullptr);
  EXPECT_EQ(stats_.GetEqptGroupStat()->GetEqptGroupStatInfo(2)->GetFabName(), "FAB1");

  stats_.RegisterStatVariableValue(4, "V4", "");
  for (int index = 0; index < StatManager::VARIABLE_STAT_COUNT; ++index)
    EXPECT_EQ(stats_.GetVariableStat(index)->GetVariableStatInfo(4)->GetName(), "V4");

  stats_.RegisterLotType(1, "PROD");
  stats_.RegisterLotType(1, "ENG");  // replaces the record
  const auto& lotTypes = stats_.GetLotTypeStat()->GetRecords();
  // Registering id 1 again leaves a single record with the new name, where a second record would
  // make the size 2.
  ASSERT_EQ(lotTypes.at(1).size(), 1u);
  EXPECT_EQ(lotTypes.at(1).at(0)->GetName(), "ENG");

  stats_.RegisterTimeWindow(6, "TW6", "R", "S1", "", "S2", "", 7200);
  const TimeWindowStatInfo* window = stats_.GetTimeWindowStat()->GetTimeWindowStatInfo(6);
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(window->GetName(), "TW6");
  EXPECT_EQ(window->GetLimitSeconds(), 7200);
}

TEST_F(StatManagerTest, ResetForTestsRebuildsTheSameInstance) {
  stats_.SetName(STAT_NAME_FAB, 0, "FAB1");
  stats_.EnableOutput(SWITCH_STAT_EQPT);
  StatManager::ResetForTests(out_.Path());
  // The same address matters beyond this test: the fixture holds its reference to the manager
  // across resets. What the manager held is gone all the same, the name and the family flag as
  // well as the collector's own switch.
  EXPECT_EQ(&StatManager::GetInstance(), &stats_);
  EXPECT_EQ(stats_.GetName(STAT_NAME_FAB, 0), "");
  EXPECT_FALSE(stats_.IsEqptOutputOn());
  EXPECT_FALSE(stats_.GetEqptStat()->IsOutputOn());
  EXPECT_EQ(stats_.GetCollectorOrder().size(), 18u);
}

// ---- Output switches

struct SwitchCase {
  const char* name;
  const char* table;  // null: the model has no simulator_output table
  std::string files;  // the files of the output folder, sorted
  // The expected family flags. The variable flag is that of collector 2, which belongs to
  // STAT_VARIABLE_3 because the collectors count from 0.
  bool eqpt, period, recipe, variable, timeWindow, workcenter;
};

TEST_F(StatManagerTest, TheModelsSwitchesDecideWhichFilesGetTheirHeader) {
  const std::vector<SwitchCase> cases = {
      // Unlisted switches take their defaults, 1 to 5 on and the rest off,
      // and so do all of them without the table.
      {"no table", nullptr,
       Joined({"stat_eqpt.csv", "stat_eqptgroup.csv", "stat_fab.csv",
               "stat_inter_fab_report.csv", "stat_lot.csv", "stat_product.csv"}),
       true, true, false, false, false, false},
      {"only STAT_LOT listed", "KEY,VALUE\nSTAT_LOT,1\n",
       Joined({"stat_eqpt.csv", "stat_eqptgroup.csv", "stat_fab.csv",
               "stat_inter_fab_report.csv", "stat_lot.csv", "stat_product.csv"}),
       true, true, false, false, false, false},
      // A disabled STAT_FAB still leaves both fab files with their header.
      {"every statistics output off",
       "KEY,VALUE\nSTAT_LOT,0\nSTAT_FAB,0\nSTAT_EQPTGROUP,0\nSTAT_EQPT,0\nSTAT_PRODUCT,0\n",
       Joined({"stat_fab.csv", "stat_inter_fab_report.csv"}), false, false, false, false, false,
       false},
      {"recipe x equipment and variable 3", "KEY,VALUE\nSTAT_LOT,0\nSTAT_FAB,0\n"
       "STAT_EQPTGROUP,0\nSTAT_EQPT,0\nSTAT_PRODUCT,0\nSTAT_RECIPEEQPT,1\nSTAT_VARIABLE_3,1\n",
       Joined({"stat_eqpt_recipe.csv", "stat_fab.csv", "stat_inter_fab_report.csv",
               "stat_variable_3_0.csv", "stat_variable_4_0.csv"}),
       false, false, true, true, false, false},
  };
  for (const SwitchCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Family flags are not cleared by switching an output off, so each case needs a rebuilt
    // manager and an empty folder, or the files and flags of the previous case would count as its
    // own.
    TearDown();
    SetUp();
    SwitchFromTable(c.table);
    EXPECT_EQ(out_.List(""), c.files);
    EXPECT_EQ(stats_.IsEqptOutputOn(), c.eqpt);
    EXPECT_EQ(stats_.IsPeriodOutputOn(), c.period);
    EXPECT_EQ(stats_.IsRecipeOutputOn(), c.recipe);
    EXPECT_EQ(stats_.IsVariableOutputOn(2), c.variable);
    EXPECT_EQ(stats_.IsTimeWindowOutputOn(), c.timeWindow);
    EXPECT_EQ(stats_.IsWorkcenterOutputOn(), c.workcenter);
    // No switch reaches the kanban and stage statistics.
    EXPECT_FALSE(stats_.IsKanbanOutputOn());
    EXPECT_FALSE(stats_.IsStageOutputOn());
    EXPECT_FALSE(stats_.GetStageStat()->IsOutputOn());
    // The fab files hold exactly their header line.
    const std::string fabHeader = out_.Read("stat_fab.csv");
    // The first check asks for the start of the header. The second wants the first line end to be
    // the last character, which rules out a row after it; it would also fail for a header without
    // a line end.
    EXPECT_EQ(fabHeader.rfind("PeriodNumber,PeriodStartTime,PeriodEndTime,Fab,", 0), 0u);
    EXPECT_EQ(fabHeader.find('\n'), fabHeader.size() - 1);
    EXPECT_EQ(out_.Read("stat_inter_fab_report.csv"), fabHeader);
  }
}

TEST_F(StatManagerTest, DisablingNeverClearsAFamilyFlag) {
  // The two equipment outputs share one family flag, but each collector has its own switch.
  // Disabling turns off the collector's switch and leaves the flag, so the family's handlers go on
  // running.
  stats_.EnableOutput(SWITCH_STAT_EQPTGROUP);
  stats_.DisableOutput(SWITCH_STAT_EQPT);
  stats_.DisableOutput(SWITCH_STAT_EQPTGROUP);
  EXPECT_TRUE(stats_.IsEqptOutputOn());
  EXPECT_FALSE(stats_.GetEqptGroupStat()->IsOutputOn());
  EXPECT_FALSE(stats_.GetEqptStat()->IsOutputOn());

  stats_.EnableOutput(SWITCH_STAT_LOTTYPE);
  stats_.DisableOutput(SWITCH_STAT_LOTTYPE);
  EXPECT_TRUE(stats_.IsPeriodOutputOn());
  EXPECT_FALSE(stats_.GetLotTypeStat()->IsOutputOn());
}

TEST_F(StatManagerTest, SwitchesOfTheSameFamilySetOneFlagEach) {
  struct FlagCase {
    uint32_t number;
    // A pointer to the manager's query function, so that one loop can test switches of different
    // families.
    bool (StatManager::*flag)() const;
  };
  const FlagCase cases[] = {
      {SWITCH_STAT_FAB, &StatManager::IsPeriodOutputOn},
      {SWITCH_STAT_PRODUCT, &StatManager::IsPeriodOutputOn},
      {SWITCH_STAT_LOTTYPE, &StatManager::IsPeriodOutputOn},
      {SWITCH_STAT_PRODUCT_LOTTYPE, &StatManager::IsPeriodOutputOn},
      {SWITCH_STAT_EQPTGROUP, &StatManager::IsEqptOutputOn},
      {SWITCH_STAT_EQPT, &StatManager::IsEqptOutputOn},
      {SWITCH_STAT_EQPT_TRACE, &StatManager::IsEqptOutputOn},
      {SWITCH_STAT_RECIPE, &StatManager::IsRecipeOutputOn},
      {SWITCH_STAT_RECIPEEQPT, &StatManager::IsRecipeOutputOn},
      {SWITCH_STAT_RECIPEEQPTGROUP, &StatManager::IsRecipeOutputOn},
      {SWITCH_STAT_TIMEWINDOW, &StatManager::IsTimeWindowOutputOn},
      {SWITCH_STAT_WORKCENTER, &StatManager::IsWorkcenterOutputOn},
  };
  for (const FlagCase& c : cases) {
    SCOPED_TRACE(c.number);
    TearDown();
    SetUp();
    // Disabling comes first, on a rebuilt manager: it must not set the flag. The other way round
    // the flag would stay on after the disabling and the first check could not hold.
    stats_.DisableOutput(c.number);
    EXPECT_FALSE((stats_.*c.flag)());
    stats_.EnableOutput(c.number);
    EXPECT_TRUE((stats_.*c.flag)());
  }
}

TEST_F(StatManagerTest, RouteAndUnknownSwitchesDoNothing) {
  for (uint32_t number :
       {uint32_t{SWITCH_STAT_ROUTE}, uint32_t{21}, uint32_t{25}, uint32_t{1000}}) {
    // Each number is switched on and off again, and neither step may write a file, set a flag or
    // fail on a number out of range.
    stats_.EnableOutput(number);
    stats_.DisableOutput(number);
  }
  EXPECT_EQ(out_.List(""), "");
  EXPECT_FALSE(stats_.IsEqptOutputOn() || stats_.IsPeriodOutputOn() || stats_.IsRecipeOutputOn());
}

TEST_F(StatManagerTest, TheLotEventOutputTakesThePartialCompletionOption) {
  // The fourth argument is the option for partial completion rows. It is given before the output
  // is enabled, which hands it on to the lot collector; disabling then clears both switches there.
  stats_.Initialize(kStart, kEnd, false, true);
  stats_.EnableOutput(SWITCH_STAT_LOTEVENT);
  EXPECT_TRUE(stats_.GetLotInfo()->IsLotEventOutputOn());
  EXPECT_TRUE(stats_.GetLotInfo()->IsPartialCompleteRowsOn());
  stats_.DisableOutput(SWITCH_STAT_LOTEVENT);
  EXPECT_FALSE(stats_.GetLotInfo()->IsLotEventOutputOn());
  EXPECT_FALSE(stats_.GetLotInfo()->IsPartialCompleteRowsOn());
}

TEST_F(StatManagerTest, TheEquipmentStateLogStartsItsFirstFileAndStopsClean) {
  stats_.EnableOutput(SWITCH_STAT_EQPT_TRACE);
  EXPECT_TRUE(stats_.IsEqptOutputOn());
  EXPECT_TRUE(Eqpt().IsEqptTraceOn());
  // The header is in the file as soon as the output is enabled, before a row exists. The log
  // shares the equipment family flag but does not create stat_eqpt.csv.
  EXPECT_EQ(out_.Read("trace_equipment_0.csv"),
            "Equipment,Chamber,State,StartTime,EndTime,Remark\n");
  EXPECT_FALSE(out_.Exists("stat_eqpt.csv"));

  // Puts a row into the buffer so that disabling has something to drop; without it the empty
  // buffer and zero counters below would prove nothing.
  Eqpt().AppendStateLogRow("EQ7,,UD,a,b,r");
  stats_.DisableOutput(SWITCH_STAT_EQPT_TRACE);
  EXPECT_FALSE(Eqpt().IsEqptTraceOn());
  EXPECT_EQ(Eqpt().GetStateLogRows(), 0);
  EXPECT_EQ(Eqpt().GetStateLogFlushes(), 0);
  EXPECT_EQ(Eqpt().GetStateLogFileNumber(), 0);
  EXPECT_EQ(Eqpt().GetStateLogBuffer(), "");
  EXPECT_TRUE(stats_.IsEqptOutputOn());  // the family flag stays
}

// ---- Report periods

TEST_F(StatManagerTest, APeriodOfOneSecondOnlyPrintsItsLine) {
  testing::internal::CaptureStdout();
  stats_.GenerateEndReport(kStart + 1);
  const std::string printed = testing::internal::GetCapturedStdout();
  // The time in the line is matched by its pattern alone, as it is not a value the test controls.
  EXPECT_TRUE(std::regex_match(
      printed, std::regex("Generate End Report: \\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d\n")))
      << printed;
  // An end one second after the start notes the end and the length but closes nothing: the number,
  // the start and the collectors stay as they were.
  EXPECT_EQ(stats_.GetPeriodNumber(), 0);
  EXPECT_EQ(stats_.GetPeriodEnd(), kStart + 1);
  EXPECT_EQ(stats_.GetPeriodLength(), 1);
  EXPECT_EQ(stats_.GetPeriodStart(), kStart);
  EXPECT_EQ(stats_.GetOptGroupStat()->GetPeriodEndCount(), 0);

  testing::internal::CaptureStdout();
  stats_.GenerateEndReport(kStart + 2);
  testing::internal::GetCapturedStdout();
  EXPECT_EQ(stats_.GetPeriodNumber(), 1);
  EXPECT_EQ(stats_.GetOptGroupStat()->GetPeriodEndCount(), 1);
  // The skipped end did not move the start, so this period runs from kStart to kStart + 2 and its
  // length is 2, not 1.
  const StatPeriod& period = stats_.GetOptGroupStat()->GetLastPeriod();
  EXPECT_EQ(period.start, kStart);
  EXPECT_EQ(period.end, kStart + 2);
  EXPECT_EQ(period.length, 2);
  EXPECT_EQ(period.number, 0);  // a period's rows carry its number before the increment
}

TEST_F(StatManagerTest, WithStatisticsResetTheNextPeriodStartsAtThePreviousEnd) {
  for (bool reset : {false, true}) {
    SCOPED_TRACE(reset);
    TearDown();
    SetUp();
    stats_.Initialize(kStart, kEnd, reset, false);
    testing::internal::CaptureStdout();
    stats_.GenerateEndReport(kStart + 3600);
    stats_.GenerateEndReport(kStart + 7200);
    testing::internal::GetCapturedStdout();
    const StatPeriod& second = stats_.GetOptGroupStat()->GetLastPeriod();
    // With the reset the second period covers 3600 to 7200, a length of 3600. Without it each
    // period runs from the statistics start, so the second covers 0 to 7200 and contains the
    // first.
    EXPECT_EQ(second.start, reset ? kStart + 3600 : kStart);
    EXPECT_EQ(second.end, kStart + 7200);
    EXPECT_EQ(second.length, reset ? 3600 : 7200);
    EXPECT_EQ(second.reset, reset);
    EXPECT_EQ(second.number, 1);
    EXPECT_EQ(stats_.GetPeriodNumber(), 2);
    EXPECT_EQ(stats_.GetPeriodStart(), reset ? kStart + 7200 : kStart);

    // The run ending on the last period's end, or a second after it, closes
    // nothing more: without the reset the period from the start would repeat
    // the last one.
    testing::internal::CaptureStdout();
    stats_.GenerateEndReport(kStart + 7200);
    // One second past the last end still counts as the same end, so the number and the count stay
    // at 2 in both modes.
    stats_.FinishRun(kStart + 7201);
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(stats_.GetPeriodNumber(), 2);
    EXPECT_EQ(stats_.GetOptGroupStat()->GetPeriodEndCount(), 2);
  }
}

TEST_F(StatManagerTest, APeriodEndRunsOnlyTheCollectorsWhoseFamilyIsOn) {
  SwitchFromTable("KEY,VALUE\nSTAT_LOT,1\n");  // 1 to 5 on by default
  testing::internal::CaptureStdout();
  stats_.GenerateEndReport(kStart + 3600);
  testing::internal::GetCapturedStdout();
  EXPECT_EQ(Eqpt().GetPeriodEndCount(), 1);
  EXPECT_EQ(stats_.GetEqptGroupStat()->GetPeriodEndCount(), 1);
  EXPECT_EQ(stats_.GetProductInfo()->GetEndReportCount(), 1);
  EXPECT_EQ(stats_.GetFabStat()->GetPeriodEndCount(), 1);
  // This collector's own output is off, as STAT_LOTTYPE is not among the defaults. It runs because
  // the fab and product outputs have set the period flag it shares.
  EXPECT_EQ(stats_.GetLotTypeStat()->GetPeriodEndCount(), 1);
  EXPECT_EQ(stats_.GetOptGroupStat()->GetPeriodEndCount(), 1);  // whatever its own output
  EXPECT_EQ(stats_.GetInterFabStat()->GetPeriodEndCount(), 0);  // daily ends only
  // These families have no output on, so their collectors are passed over and the counts stay at
  // 0.
  EXPECT_EQ(stats_.GetRecipeStat()->GetPeriodEndCount(), 0);
  EXPECT_EQ(stats_.GetTimeWindowStat()->GetPeriodEndCount(), 0);
  EXPECT_EQ(stats_.GetWorkcenterStat()->GetPeriodEndCount(), 0);
  for (int index = 0; index < StatManager::VARIABLE_STAT_COUNT; ++index)
    EXPECT_EQ(stats_.GetVariableStat(index)->GetPeriodEndCount(), 0);
  EXPECT_EQ(stats_.GetKanbanStat()->GetPeriodEndCount(), 0);
  EXPECT_EQ(stats_.GetStageStat()->GetPeriodEndCount(), 0);
  EXPECT_EQ(stats_.GetEqptGroupStat()->GetLastPeriod().length, 3600);
}

TEST_F(StatManagerTest, TheEquipmentTraceAloneRunsTheEquipmentPeriodEnds) {
  // The trace sets the equipment family flag, and that flag is what the period end looks at. Both
  // the equipment and the equipment group collectors therefore run, although neither has its own
  // file.
  stats_.EnableOutput(SWITCH_STAT_EQPT_TRACE);
  testing::internal::CaptureStdout();
  stats_.GenerateEndReport(kStart + 3600);
  testing::internal::GetCapturedStdout();
  EXPECT_EQ(Eqpt().GetPeriodEndCount(), 1);
  EXPECT_EQ(stats_.GetEqptGroupStat()->GetPeriodEndCount(), 1);
  EXPECT_FALSE(out_.Exists("stat_eqpt.csv"));
}

TEST_F(StatManagerTest, FinishRunClosesTheLastPeriodAndAppendsTheOpenFiles) {
  std::string everyOutput = "KEY,VALUE\n";
  // Builds a table with each switch from the lot events to the rolling statistics set to 1. The
  // loop needs the switch numbers to be consecutive and each of them to have a name.
  for (int number = SWITCH_STAT_LOTEVENT; number <= SWITCH_STAT_ROLLING; ++number)
    everyOutput += std::string(SimulatorOutputReader::GetSwitchName(number)) + ",1\n";
  SwitchFromTable(everyOutput.c_str());
  testing::internal::CaptureStdout();
  // No end report came before, so FinishRun closes the period itself, from kStart with a length of
  // 5000 seconds, and then appends each open file once.
  stats_.FinishRun(kStart + 5000);
  testing::internal::GetCapturedStdout();
  EXPECT_EQ(stats_.GetPeriodNumber(), 1);
  EXPECT_EQ(stats_.GetPeriodEnd(), kStart + 5000);
  for (int index = 0; index < StatManager::VARIABLE_STAT_COUNT; ++index) {
    EXPECT_EQ(stats_.GetVariableStat(index)->GetPeriodEndCount(), 1);
    EXPECT_EQ(stats_.GetVariableStat(index)->GetAppendCount(), 1);
  }
  EXPECT_EQ(stats_.GetWorkcenterStat()->GetPeriodEndCount(), 1);
  EXPECT_EQ(stats_.GetWorkcenterStat()->GetAppendCount(), 1);
  EXPECT_EQ(stats_.GetWorkcenterStat()->GetEqptAppendCount(), 1);
  EXPECT_EQ(stats_.GetRecipeStat()->GetPeriodEndCount(), 1);
  EXPECT_EQ(stats_.GetTimeWindowStat()->GetPeriodEndCount(), 1);
}

TEST_F(StatManagerTest, TheLotFileHasItsSwitchAndGetsTheLotsStillInTheFabAtTheEnd) {
  stats_.EnableOutput(SWITCH_STAT_LOT);
  EXPECT_TRUE(stats_.GetLotInfo()->IsLotStatOutputOn());
  EXPECT_EQ(out_.Read("stat_lot.csv").substr(0, 9), "LotID,Id,");
  // The lot enters at the statistics start and is not completed, so its row can come from
  // FinishRun alone.
  stats_.GetLotInfo()->InsertLotInfo(1, 0, "L1", "FAB1", "P1", "PG1", "PG2", "Production", kStart,
                                     kStart, 0, 25, false, 4, 1.0);
  testing::internal::CaptureStdout();
  stats_.FinishRun(kStart + 5000);
  testing::internal::GetCapturedStdout();
  const std::string text = out_.Read("stat_lot.csv");
  // Skips the header line. The comparison then stops before the first FALSE column, so it covers
  // the columns up to there.
  const std::string row = text.substr(text.find('\n') + 1);
  // The figure 83.33 is the 5000 seconds from kStart to the end of the run in minutes, 5000 / 60.
  EXPECT_EQ(row.substr(0, row.find(",FALSE,")),
            "L1,0,P1,01/01/2024 00:00:00,,,83.33,0.00,0.00,0.00,0.00,0.00,0,");

  stats_.DisableOutput(SWITCH_STAT_LOT);  // the file is left as it is
  EXPECT_FALSE(stats_.GetLotInfo()->IsLotStatOutputOn());
  EXPECT_EQ(out_.Read("stat_lot.csv"), text);
}

TEST_F(StatManagerTest, FinishRunWithTheOutputsOffAppendsNothing) {
  SwitchFromTable("KEY,VALUE\nSTAT_LOT,1\n");
  testing::internal::CaptureStdout();
  // The counters show the end of the run leaving out the appends for outputs that are off, even
  // though the period itself is closed for the default outputs.
  stats_.FinishRun(kStart + 5000);
  testing::internal::GetCapturedStdout();
  EXPECT_EQ(stats_.GetVariableStat(0)->GetAppendCount(), 0);
  EXPECT_EQ(stats_.GetWorkcenterStat()->GetAppendCount(), 0);
  EXPECT_EQ(stats_.GetWorkcenterStat()->GetEqptAppendCount(), 0);
}

// ---- Downs

TEST_F(StatManagerTest, OverlappingChamberDownsCloseOnlyTheirOwnId) {
  RegisterEquipment();
  // Both downs lie on chamber 3 and overlap from 200 to 300. Each is held under its own id, so the
  // end of down 1 takes out that id and the chamber stays down because of 2.
  stats_.SetStartMachDownTime(DownRecord(StatEventType::MACH_DOWN_EVENT, 1, kStart + 100, {3}));
  stats_.SetStartMachDownTime(DownRecord(StatEventType::MACH_DOWN_EVENT, 2, kStart + 200, {3}));
  EXPECT_EQ(ActiveDowns(3), (std::vector<int32_t>{1, 2}));
  EXPECT_EQ(OpenDownIds(), (std::vector<int32_t>{1, 2}));
  EXPECT_EQ(stats_.GetOpenChamberDowns().at(3), (std::vector<int32_t>{1, 2}));

  stats_.SetEndMachDownTime(DownRecord(StatEventType::MACH_UP_EVENT, 1, kStart + 300, {3}));
  EXPECT_EQ(ActiveDowns(3), (std::vector<int32_t>{2}));
  EXPECT_EQ(OpenDownIds(), (std::vector<int32_t>{2}));
  EXPECT_EQ(stats_.GetOpenChamberDowns().at(3), (std::vector<int32_t>{2}));

  stats_.SetEndMachDownTime(DownRecord(StatEventType::MACH_UP_EVENT, 2, kStart + 400, {3}));
  EXPECT_TRUE(ActiveDowns(3).empty());
  EXPECT_TRUE(OpenDownIds().empty());
  // The chamber's entry goes away with its last down; an empty list left behind would make this
  // map non-empty.
  EXPECT_TRUE(stats_.GetOpenChamberDowns().empty());
}

TEST_F(StatManagerTest, AChamberDownStartRecordedTwiceIsReportedOnce) {
  RegisterEquipment();
  const StatRecord start = DownRecord(StatEventType::MACH_DOWN_EVENT, 1, kStart + 100, {3, 4});
  // The one record names chambers 3 and 4 and opens the down on both. The repeat finds the id
  // already open on each chamber and adds nothing, so a single end is enough to close it.
  stats_.SetStartMachDownTime(start);
  stats_.SetStartMachDownTime(start);
  EXPECT_EQ(ActiveDowns(3), (std::vector<int32_t>{1}));  // one call per chamber
  EXPECT_EQ(ActiveDowns(4), (std::vector<int32_t>{1}));
  EXPECT_EQ(stats_.GetOpenChamberDowns().at(4), (std::vector<int32_t>{1}));
}

TEST_F(StatManagerTest, ASecondWholeEquipmentDownIsIgnoredAndAnyEndClosesTheFirst) {
  RegisterEquipment();
  stats_.SetStartMachDownTime(DownRecord(StatEventType::MACH_DOWN_EVENT, 1, kStart + 100));
  // The manager holds one whole-equipment down per equipment. While down 1 is open, a start with
  // id 2 is neither stored nor passed on.
  stats_.SetStartMachDownTime(DownRecord(StatEventType::MACH_DOWN_EVENT, 2, kStart + 200));
  EXPECT_EQ(OpenDownIds(), (std::vector<int32_t>{1}));
  const EqptStatInfo& eqpt = *Eqpt().GetEqptStatInfo(kEqpt);
  const StateInterval& started = **eqpt.open_downs_.Find(1);
  EXPECT_EQ(started.state, EQPT_STATE_UD);
  EXPECT_EQ(started.factor, 0.5);
  EXPECT_EQ(started.remark, "remark");
  EXPECT_EQ(started.start, kStart + 100);
  EXPECT_EQ(ActiveDowns(3), std::vector<int32_t>{});  // the chambers are not told
  EXPECT_EQ(stats_.GetOpenEqptDowns(), (std::map<int32_t, int32_t>{{kEqpt, 1}}));

  // The end names another id: the collector does not know it.
  testing::internal::CaptureStdout();
  stats_.SetEndMachDownTime(DownRecord(StatEventType::MACH_UP_EVENT, 2, kStart + 300));
  // The manager drops its entry for the equipment without comparing ids and passes id 2 on, which
  // the collector reports as unknown. The time printed is kStart + 300, five minutes past
  // midnight.
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "[SetEndMachDownTime]: downid cannot be found: 2,01/01/2024 00:05:00\n");
  EXPECT_TRUE(stats_.GetOpenEqptDowns().empty());
  testing::internal::CaptureStdout();
  stats_.SetEndMachDownTime(DownRecord(StatEventType::MACH_UP_EVENT, 1, kStart + 400));
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");  // never reaches the collector
  // With the manager's entry already gone, the end of down 1 finds nothing to close there, so the
  // collector still lists the down.
  EXPECT_EQ(OpenDownIds(), (std::vector<int32_t>{1}));
}

TEST_F(StatManagerTest, ADownEndWithoutItsStartChangesNothing) {
  RegisterEquipment();
  stats_.SetStartMachDownTime(DownRecord(StatEventType::MACH_DOWN_EVENT, 1, kStart + 100, {3}));
  // Three ends that miss down 1 on chamber 3 in different ways: an unknown id on the right
  // chamber, the right id on the wrong chamber, and the right id as a down of the whole equipment.
  stats_.SetEndMachDownTime(DownRecord(StatEventType::MACH_UP_EVENT, 9, kStart + 200, {3}));
  stats_.SetEndMachDownTime(DownRecord(StatEventType::MACH_UP_EVENT, 1, kStart + 200, {4}));
  stats_.SetEndMachDownTime(DownRecord(StatEventType::MACH_UP_EVENT, 1, kStart + 200));
  EXPECT_EQ(OpenDownIds(), (std::vector<int32_t>{1}));
  EXPECT_EQ(ActiveDowns(3), (std::vector<int32_t>{1}));
  EXPECT_EQ(stats_.GetOpenChamberDowns().at(3), (std::vector<int32_t>{1}));
}

TEST_F(StatManagerTest, DownsAreTrackedWithTheEquipmentOutputOffButNotReported) {
  stats_.RegisterEquipment(kEqpt, 0, {3, 4});  // the equipment output stays off
  // The manager's own two maps are filled in whatever the output switch says, while the collector
  // sees neither down. The whole-equipment down stays open here; the end given belongs to the
  // chamber down.
  stats_.SetStartMachDownTime(DownRecord(StatEventType::MACH_DOWN_EVENT, 1, kStart + 100, {3}));
  stats_.SetStartMachDownTime(DownRecord(StatEventType::MACH_DOWN_EVENT, 2, kStart + 100));
  EXPECT_TRUE(OpenDownIds().empty());
  EXPECT_EQ(stats_.GetOpenChamberDowns().size(), 1u);
  EXPECT_EQ(stats_.GetOpenEqptDowns().size(), 1u);
  stats_.SetEndMachDownTime(DownRecord(StatEventType::MACH_UP_EVENT, 1, kStart + 200, {3}));
  EXPECT_TRUE(stats_.GetOpenChamberDowns().empty());
  EXPECT_EQ(Eqpt().GetEqptStatInfo(kEqpt)->down_, nullptr);
}

TEST_F(StatManagerTest, ADownBeforeTheStatisticsStartIsReportedAtTheStart) {
  RegisterEquipment();
  stats_.SetStartMachDownTime(DownRecord(StatEventType::MACH_DOWN_EVENT, 1, kStart - 500));
  EXPECT_EQ((*Eqpt().GetEqptStatInfo(kEqpt)->open_downs_.Find(1))->start, kStart);
  // Both times lie before the statistics start and both are raised to it, so the down lasts 0
  // seconds instead of the 400 between the records.
  stats_.SetEndMachDownTime(DownRecord(StatEventType::MACH_UP_EVENT, 1, kStart - 100));
  EXPECT_EQ(Eqpt().GetEqptStatInfo(kEqpt)->down_->start, kStart);
  EXPECT_EQ(Eqpt().GetEqptStatInfo(kEqpt)->state_seconds_.at(EQPT_STATE_UD), 0);
}

TEST_F(StatManagerTest, OperatorsTakenForADownWaitFromItsStart) {
  // The wait note is kept with this output on and not otherwise, so it must be enabled before the
  // down starts.
  stats_.EnableOutput(SWITCH_STAT_OPTGROUP);
  StartOperatorShift();
  stats_.SetStartMachDownTime(DownRecord(StatEventType::MACH_DOWN_EVENT, 4, kStart + 100));
  // Lot and batch are -1, so the down id 4 links this record to the start of the down. The wait is
  // 160 - 100 = 60 seconds.
  stats_.SetConsumeOperator(OperatorRecord(-1, -1, 4, kStart + 160, 1));
  EXPECT_EQ(WaitSamples().Count(), 1);
  EXPECT_EQ(WaitSamples().Total(), 60);
}

// ---- Equipment records

TEST_F(StatManagerTest, ADispatchCalculationAddsItsTruncatedQueueLength) {
  stats_.RegisterEquipment(kEqpt, 0, {});  // the equipment output stays off
  struct Case {
    double queue;
    int64_t added;
  };
  // The fraction is cut off towards 0, so -0.5 adds 0 and -2.7 adds -2. A NaN adds 0, and a value
  // too large is held at the highest int32_t, since converting it directly would be undefined.
  const Case cases[] = {{3.9, 3}, {0.0, 0}, {-0.5, 0}, {-2.7, -2}, {std::nan(""), 0},
                        {1e300, std::numeric_limits<int32_t>::max()}};
  int64_t sum = 0;
  int32_t count = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.queue);
    StatRecord r;
    r.type_ = StatEventType::START_DISPATCH_CALC_EVENT;
    r.eqpt_id_ = kEqpt;
    r.counter_value_ = c.queue;
    stats_.SetDispatchCalcInfo(r);
    // The six cases add up to 2147483648, one more than an int32_t can hold, so the sum needs 64
    // bits. The count goes up for each case, also for those that add 0.
    sum += c.added;
    EXPECT_EQ(Eqpt().GetEqptStatInfo(kEqpt)->dispatch_queue_sum_, sum);
    EXPECT_EQ(Eqpt().GetEqptStatInfo(kEqpt)->dispatch_count_, ++count);
  }
  StatRecord unknown;
  unknown.eqpt_id_ = kEqpt + 1;
  stats_.SetDispatchCalcInfo(unknown);  // skipped
  EXPECT_EQ(Eqpt().GetEqptStatInfo(kEqpt)->dispatch_count_, count);
}

// A queue end carries the dispatch decision that started its lot in place
// of a record of its own; a value below 0 carries none.
TEST_F(StatManagerTest, AQueueEndCountsTheDispatchDecisionItCarries) {
  stats_.RegisterEquipment(kEqpt, 0, {});
  struct Case {
    double queue;
    int32_t count;  // decisions counted so far
    int64_t sum;
  };
  // A queue length of 0 is a real decision and raises the count without changing the sum, while -1
  // leaves both alone. The two must not be treated alike.
  const Case cases[] = {{-1.0, 0, 0}, {4.0, 1, 4}, {0.0, 2, 4}, {-1.0, 2, 4}, {2.0, 3, 6}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.queue);
    StatRecord r;
    r.type_ = StatEventType::LOT_WAIT_OPERATOR_LOAD_EVENT;
    r.eqpt_id_ = kEqpt;
    r.counter_value_ = c.queue;
    stats_.ProcessStatRecord(r);
    EXPECT_EQ(Eqpt().GetEqptStatInfo(kEqpt)->dispatch_count_, c.count);
    EXPECT_EQ(Eqpt().GetEqptStatInfo(kEqpt)->dispatch_queue_sum_, c.sum);
  }
}

TEST_F(StatManagerTest, AnExtraChamberStartsProcessingOnItsChambersOrNamesTheEquipment) {
  RegisterEquipment();
  StatRecord r;
  r.type_ = StatEventType::CONSUME_EXTRA_CHAMBER_EVENT;
  r.eqpt_id_ = kEqpt;
  r.lot_id_ = 12;
  r.time_ = kStart - 10;  // not clamped
  testing::internal::CaptureStdout();
  stats_.HandleConsumeExtraChamberRecord(r);
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "HandleConsumeExtraChamberRecord: No chamber being defined for equipment: EQ7 For Lot "
            "ID: 12\n");
  const EqptStatInfo& eqpt = *Eqpt().GetEqptStatInfo(kEqpt);
  // Without a chamber the record ends at the message: no production interval is opened.
  EXPECT_EQ(eqpt.production_, nullptr);

  // Chamber 4 sits in slot 2 with the slots before it unset, so the handler must look through the
  // slots and not stop at the first empty one.
  r.chamber_ids_.Set(2, 4);
  stats_.HandleConsumeExtraChamberRecord(r);
  // The chamber works from the record's own time; the lot's process start
  // belongs to its first chamber, so none is noted.
  const ChamberStatInfo& chamber = *eqpt.GetChambers().at(4);
  EXPECT_EQ(chamber.current->state, EQPT_STATE_BUSY);
  EXPECT_EQ(chamber.current->start, kStart - 10);
  EXPECT_EQ(chamber.lots_on, 1);
  EXPECT_EQ(chamber.started_lots, 1);
  EXPECT_EQ(eqpt.GetChambers().at(3)->current->state, EQPT_STATE_IDLE);
  EXPECT_TRUE(eqpt.process_start_times_.Empty());
  ASSERT_NE(eqpt.production_, nullptr);
  EXPECT_EQ(eqpt.production_->start, kStart - 10);
}

TEST_F(StatManagerTest, EquipmentShiftsReticleWaitsAndSetupsUpdateTheEquipmentRecord) {
  RegisterEquipment();
  EqptStatInfo& eqpt = *Eqpt().GetEqptStatInfo(kEqpt);
  StatRecord r;
  r.eqpt_id_ = kEqpt;
  r.eqpt_group_id_ = 2;
  r.time_ = kStart + 50;
  stats_.SetEqptShiftTime(r);
  ASSERT_EQ(eqpt.shift_start_times_.Size(), 1u);
  // The shift start is stored under the record's equipment group, here 2, and not under the
  // equipment's own id.
  EXPECT_EQ(*eqpt.shift_start_times_.Find(2), kStart + 50);
  stats_.SetWaitReticleTime(r);
  EXPECT_EQ(eqpt.wait_reticle_start_time_, kStart + 50);

  stats_.SetStartSetupTime(r);  // setup -1: nothing opens
  EXPECT_FALSE(eqpt.IsWaitIntervalOpen());
  r.setup_id_ = 1;
  stats_.SetStartSetupTime(r);
  r.time_ = kStart + 80;
  stats_.SetCompleteSetupTime(r);
  // The setup opened at 50 and completed at 80, which adds 30 seconds. The earlier attempt with
  // setup -1 added nothing.
  EXPECT_EQ(eqpt.GetWaitTotal(), 30);

  // Equipment 8 is not registered: the handler prints its message, with the id directly after the
  // text, and changes nothing.
  r.eqpt_id_ = kEqpt + 1;
  testing::internal::CaptureStdout();
  stats_.SetEqptShiftTime(r);
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "[SetEqptShiftTime]. Equipment ID cannot be found8\n");
}

TEST_F(StatManagerTest, EquipmentHandlersWaitForTheEquipmentOutput) {
  stats_.RegisterEquipment(kEqpt, 0, {});
  EqptStatInfo& eqpt = *Eqpt().GetEqptStatInfo(kEqpt);
  StatRecord r;
  r.eqpt_id_ = kEqpt + 1;  // unknown: would print if the handler ran
  r.setup_id_ = 1;
  r.time_ = kStart + 50;
  testing::internal::CaptureStdout();
  stats_.SetEqptShiftTime(r);
  stats_.HandleConsumeExtraChamberRecord(r);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  // The second half uses the registered equipment, where the handlers would find a record to
  // change, and checks that its fields keep their initial values.
  r.eqpt_id_ = kEqpt;
  stats_.SetEqptShiftTime(r);
  stats_.SetWaitReticleTime(r);
  stats_.SetStartSetupTime(r);
  EXPECT_TRUE(eqpt.shift_start_times_.Empty());
  EXPECT_EQ(eqpt.wait_reticle_start_time_, 0);
  EXPECT_FALSE(eqpt.IsWaitIntervalOpen());
}

// ---- Operators

TEST_F(StatManagerTest, OperatorsTakenAfterAQueueEndGiveOneWaitSample) {
  stats_.EnableOutput(SWITCH_STAT_OPTGROUP);
  StartOperatorShift();
  StatRecord queueEnd;
  queueEnd.type_ = StatEventType::LOT_WAIT_OPERATOR_LOAD_EVENT;
  queueEnd.lot_id_ = 12;
  queueEnd.time_ = kStart + 1000;
  stats_.NoteLastEventTime(queueEnd);

  // The record has the same lot, batch and down as the queue end, so it finds the note made at
  // 1000 and gives a sample of 90 seconds. Using the note also removes it: 0 from GetLastEventTime
  // means there is none.
  stats_.SetConsumeOperator(OperatorRecord(12, -1, -1, kStart + 1090, 2));
  EXPECT_EQ(WaitSamples().Count(), 1);
  EXPECT_EQ(WaitSamples().Total(), 90);
  ASSERT_EQ(Group().taken_count_, 1);
  EXPECT_EQ(Group().taken_sum_, 2);
  EXPECT_EQ(stats_.GetLastEventTime(queueEnd), 0);

  // Taken again without a new queue end: a busy interval, no sample.
  stats_.SetConsumeOperator(OperatorRecord(12, -1, -1, kStart + 1200, 1));
  EXPECT_EQ(WaitSamples().Count(), 1);
  EXPECT_EQ(Group().taken_count_, 2);
}

TEST_F(StatManagerTest, AnOperatorRecordWithoutOperatorsStillUsesUpTheWait) {
  stats_.EnableOutput(SWITCH_STAT_OPTGROUP);
  StartOperatorShift();
  struct Case {
    const char* name;
    int32_t group;
    int32_t qty;
  };
  for (const Case& c : {Case{"quantity 0", kGroup, 0}, Case{"no group", -1, 2}}) {
    SCOPED_TRACE(c.name);
    StatRecord queueEnd = OperatorRecord(12, -1, -1, kStart + 1000, 0);
    stats_.NoteLastEventTime(queueEnd);
    // Neither record books an operator, the first for its quantity and the second for its missing
    // group, yet each removes the note. A note left behind would give a later record a wait that
    // had already ended.
    stats_.SetConsumeOperator(OperatorRecord(12, -1, -1, kStart + 1090, c.qty, c.group));
    EXPECT_EQ(Group().taken_count_, 0);
    EXPECT_EQ(stats_.GetLastEventTime(queueEnd), 0);
  }
  // This record does take operators, but both notes are used up, so no sample is added.
  stats_.SetConsumeOperator(OperatorRecord(12, -1, -1, kStart + 1100, 2));
  EXPECT_TRUE(WaitSamples().Empty());
}

TEST_F(StatManagerTest, BatchAndLotWaitKeysNeverMeet) {
  stats_.EnableOutput(SWITCH_STAT_OPTGROUP);
  const StatRecord lot7 = OperatorRecord(7, -1, -1, kStart + 10, 1);
  const StatRecord lot7Down3 = OperatorRecord(7, -1, 3, kStart + 20, 1);
  // Has the batch id 7 where the first record has the lot id 7: the two must not share a key. With
  // a batch in the record, its lot and down play no part in the key.
  const StatRecord batch7 = OperatorRecord(12, 7, -1, kStart + 30, 1);
  const StatRecord batch7OtherLot = OperatorRecord(13, 7, 5, kStart + 40, 1);
  stats_.NoteLastEventTime(lot7);
  stats_.NoteLastEventTime(lot7Down3);
  stats_.NoteLastEventTime(batch7);
  EXPECT_EQ(stats_.GetLastEventTime(lot7), kStart + 10);
  EXPECT_EQ(stats_.GetLastEventTime(lot7Down3), kStart + 20);
  // A batch is one key whatever lot or down the record names.
  EXPECT_EQ(stats_.GetLastEventTime(batch7OtherLot), kStart + 30);
  // A later event for the same batch overwrites the time, so one note is held per batch. Clearing
  // it leaves the note of lot 7 alone.
  stats_.NoteLastEventTime(batch7OtherLot);
  EXPECT_EQ(stats_.GetLastEventTime(batch7), kStart + 40);
  stats_.ClearLastEventTime(batch7);
  EXPECT_EQ(stats_.GetLastEventTime(batch7), 0);
  EXPECT_EQ(stats_.GetLastEventTime(lot7), kStart + 10);
}

// Nothing reads the notes without the operator output: none is kept, or
// each lot and batch would leave one for the rest of the run.
TEST_F(StatManagerTest, WithoutTheOperatorOutputNoWaitIsNoted) {
  StartOperatorShift();
  const StatRecord queueEnd = OperatorRecord(12, -1, -1, kStart + 10, 0);
  stats_.NoteLastEventTime(queueEnd);
  // The start of a down opens a wait as well, so both ways of leaving a note are tried before the
  // list of keys is checked.
  stats_.SetStartMachDownTime(DownRecord(StatEventType::MACH_DOWN_EVENT, 4, kStart + 20));
  EXPECT_TRUE(stats_.GetLastEventKeys().empty());
  EXPECT_EQ(stats_.GetLastEventTime(queueEnd), 0);
}

// A model without operator groups never takes operators: with their
// output on, the lot events still keep no wait note.
TEST_F(StatManagerTest, AModelWithoutOperatorGroupsNotesNoWait) {
  const StatRecord queueEnd = OperatorRecord(12, -1, -1, kStart + 10, 0);
  for (const bool withGroup : {false, true}) {
    SCOPED_TRACE(withGroup ? "an operator group" : "no operator group");
    // The group has to be in the model before the outputs are switched, and the restart has to
    // come before both because it empties the model and the flags.
    RestartWithOperatorGroup(withGroup);
    SwitchFromTable("KEY,VALUE\nSTAT_OPTGROUP,1\n");
    stats_.NoteLastEventTime(queueEnd);
    EXPECT_EQ(stats_.GetLastEventTime(queueEnd), withGroup ? kStart + 10 : 0);
  }
}

// Without operator groups in the model no operator record can reach a
// group or end a wait: the record writers are told to build none, and a
// down's start no longer opens a wait for operators either.
TEST_F(StatManagerTest, AModelWithoutOperatorGroupsAsksForNoOperatorRecord) {
  using Need = StatRecordDemand::Need;
  // The expected demand per record type, once for a model without operator groups and once with
  // one. kNone tells the writers to build no record of that kind.
  const struct {
    StatEventType type;
    Need withoutGroups;
    Need withGroup;
  } cases[] = {
      {StatEventType::CONSUME_OPERATOR_EVENT, Need::kNone, Need::kWhole},
      {StatEventType::RELEASE_OPERATOR_EVENT, Need::kNone, Need::kWhole},
      {StatEventType::SHIFT_START_EVENT, Need::kNone, Need::kWhole},
      {StatEventType::SHIFT_BREAK_END_EVENT, Need::kNone, Need::kWhole},
      // With the equipment outputs off only the operator waits read downs.
      {StatEventType::MACH_DOWN_EVENT, Need::kNone, Need::kWhole},
      // Kinds that other outputs read, or nobody, stay as they were.
      {StatEventType::LOT_START_LOAD_EVENT, Need::kWhole, Need::kWhole},
      {StatEventType::START_DISPATCH_CALC_EVENT, Need::kNone, Need::kNone},
  };
  for (const bool withGroup : {false, true}) {
    SCOPED_TRACE(withGroup ? "an operator group" : "no operator group");
    RestartWithOperatorGroup(withGroup);
    SwitchFromTable(
        "KEY,VALUE\nSTAT_OPTGROUP,1\nSTAT_EQPT,0\nSTAT_EQPTGROUP,0\nSTAT_EQPT_TRACE,0\n");
    // Worked out from the manager after its outputs have been switched, since those outputs and
    // the model's groups decide the result.
    const StatRecordDemand demand = StatRecordDemand::Of(stats_);
    for (const auto& c : cases) {
      EXPECT_EQ(demand.NeedOf(c.type), withGroup ? c.withGroup : c.withoutGroups)
          << StatEventTypeName(c.type);
    }
  }
}

TEST_F(StatManagerTest, ShiftsAndBreaksReachTheOperatorGroups) {
  stats_.SetName(STAT_NAME_OPERATOR_GROUP, kGroup, "OPS");
  StartOperatorShift();
  const OptGroupStatInfo* group = stats_.GetOptGroupStat()->GetOptGroupStatInfo(kGroup);
  ASSERT_NE(group, nullptr);
  EXPECT_EQ(group->GetName(), "OPS");
  EXPECT_EQ(group->operator_qty_, 4);
  EXPECT_EQ(group->start_operator_qty_, 4);  // the shift started with the period

  StatRecord r;
  r.operator_group_id_ = kGroup;
  r.operator_qty_ = 2;
  r.time_ = kStart + 600;
  stats_.SetBreakStartTime(r);
  EXPECT_EQ(group->break_start_time_, kStart + 600);
  EXPECT_EQ(group->break_qty_, 2);
  r.time_ = kStart + 900;
  stats_.SetBreakEndTime(r);
  stats_.SetShiftEndTime(r);
  // Breaks and shifts are counted in operator-seconds: 2 operators for the 300 seconds from 600 to
  // 900, and 4 operators for the 900 seconds from the shift start. The break is not taken off the
  // shift figure.
  EXPECT_EQ(group->break_seconds_, 300 * 2);
  EXPECT_EQ(group->shift_seconds_, 900 * 4);
  EXPECT_EQ(group->completed_operator_shifts_, 4);
  // A start time of 0 stands for no running shift.
  EXPECT_EQ(group->shift_start_time_, 0);

  r.operator_group_id_ = kGroup + 1;  // no shift yet: no record to touch
  stats_.SetBreakStartTime(r);
  EXPECT_EQ(stats_.GetOptGroupStat()->GetOptGroupStatInfo(kGroup + 1), nullptr);
}

TEST_F(StatManagerTest, ReleasingOperatorsClosesTheBusyIntervalOfItsKey) {
  StartOperatorShift();
  // The two records differ in the down id alone and open two intervals. The busy key thus takes
  // the down into account even with a batch, unlike the wait key.
  stats_.SetConsumeOperator(OperatorRecord(12, 3, 4, kStart + 100, 2));
  stats_.SetConsumeOperator(OperatorRecord(12, 3, 5, kStart + 100, 1));  // another key
  StatRecord r = OperatorRecord(12, 3, 4, kStart + 700, 2);
  r.type_ = StatEventType::RELEASE_OPERATOR_EVENT;
  stats_.SetReleaseOperator(r);
  // The interval runs from 100 to 700 with 2 operators, which makes 1200 operator-seconds. The
  // interval of down 5 stays open and is not counted yet.
  EXPECT_EQ(Group().busy_seconds_, 600 * 2);
  EXPECT_EQ(Group().busy_.size(), 1u);
  stats_.SetReleaseOperator(r);  // closed already: nothing
  r.operator_group_id_ = -1;
  r.down_id_ = 5;
  stats_.SetReleaseOperator(r);  // no group: nothing
  EXPECT_EQ(Group().busy_seconds_, 600 * 2);
  EXPECT_EQ(Group().busy_.size(), 1u);
}

}  // namespace stat_manager_test
