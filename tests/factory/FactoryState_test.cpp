/*
 * Tests the simulation's state store against a small model built in memory. The fixture's tests
 * share no state: each one starts from a reset process-wide model and its own store, adds the
 * objects it needs, and calls Init when it needs the sized tables. Results are read back through
 * the getters, from captured standard output, or from the CSV written into a scratch folder. The
 * last test uses the process-wide store instead, and resets it itself.
 */
#include "factory/FactoryState.h"

#include <gtest/gtest.h>

#include <memory>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "../stats/ScratchFolder.h"
#include "FactoryStateTestAccess.h"
#include "kernel/RunStop.h"
#include "model/Chamber.h"
#include "model/Equipment.h"
#include "model/EquipmentGroup.h"
#include "model/ModelConfig.h"
#include "model/ModelData.h"
#include "model/OutputSwitches.h"
#include "model/RecipeGroup.h"

namespace factory_state_test {

namespace {

// SetUp connects the store to the model but does not size it. A test that reads per-tool or
// per-group values therefore adds its objects first and then calls Init with matching counts.
class FactoryStateStoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The model is one object for the whole process, so whatever an earlier test put into it has
    // to go before the default objects are made again.
    ModelData::ResetForTests();
    Model().CreateDefaultObjects();
    state_.SetModelData(&Model());
  }
  void TearDown() override { ModelData::ResetForTests(); }

  static ModelData& Model() { return *ModelData::GetInstance(); }

  // The new object is handed to the model and not deleted by the tests; the returned pointer is
  // for use within the test.
  Equipment* AddEquipment(const std::string& name) {
    auto* equipment = new Equipment(name);
    Model().AddEquipment(equipment);
    return equipment;
  }
  EquipmentGroup* AddGroup(const std::string& name) {
    auto* group = new EquipmentGroup(nullptr, nullptr, name);
    Model().AddEquipmentGroup(group);
    return group;
  }

  FactoryState state_;
};

// The lines of a text, without their line ends.
std::vector<std::string> Lines(const std::string& text) {
  // A final line end adds no empty entry, because getline then finds nothing more to read. A file
  // of 19 ended lines therefore gives a size of 19.
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

TEST_F(FactoryStateStoreTest, TheClockMovesOnlyForward) {
  EXPECT_EQ(state_.GetNow(), 0);
  state_.AdvanceTime(200, "E0");
  EXPECT_EQ(state_.GetNow(), 200);

  testing::internal::CaptureStdout();
  state_.AdvanceTime(200, "E0");  // the same instant: nothing
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  EXPECT_EQ(state_.GetNow(), 200);

  testing::internal::CaptureStdout();
  int code = -1;
  // The stop is caught here so that the message, the exit code and the unchanged clock can all be
  // checked afterwards. The message gives the refused time before the current one, 100:200,
  // followed by the caller's text.
  try {
    state_.AdvanceTime(100, "E1");
  } catch (const RunStop& stop) {
    code = stop.code();
  }
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "FSM simulation time flow backwards 100:200,E1\n");
  EXPECT_EQ(code, EXIT_CODE_FAILURE);
  EXPECT_EQ(state_.GetNow(), 200);
}

// The second value is 19675 whole days plus 80000 seconds, and 80000 seconds are 22:13:20. Because
// the expected text is fixed, a conversion to local time would fail on a machine outside UTC.
TEST_F(FactoryStateStoreTest, SimulationTimesAreWrittenInUtc) {
  EXPECT_EQ(FactoryState::FormatSimTime(0), "1970-01-01 00:00:00");
  EXPECT_EQ(FactoryState::FormatSimTime(1700000000), "2023-11-14 22:13:20");
}

TEST_F(FactoryStateStoreTest, TheNowLineFollowsSwitch22) {
  // Date and memory vary between runs, so they are checked for their form alone. regex_match must
  // cover the whole output, so a second line would fail as well.
  const std::regex line(
      "====NOW,[0-9]{4}-[0-9]{2}-[0-9]{2} [0-9]{2}:[0-9]{2}:[0-9]{2},0,INTERVAL\\|7,MEMORY:[0-9]+\n");
  // No simulator_output table: printed.
  testing::internal::CaptureStdout();
  state_.LogNowLine("INTERVAL|7");
  EXPECT_TRUE(std::regex_match(testing::internal::GetCapturedStdout(), line));

  // A table that exists but has nothing switched on silences the line, unlike a table that is
  // absent. Setting the one switch brings it back.
  auto switches = std::make_unique<OutputSwitches>();
  Model().SetOutputSwitches(std::move(switches));
  testing::internal::CaptureStdout();
  state_.LogNowLine("INTERVAL|7");
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");

  Model().GetOutputSwitches()->SetOn(SWITCH_TRACE_TIME_MEMORY);
  testing::internal::CaptureStdout();
  state_.LogNowLine("INTERVAL|7");
  EXPECT_TRUE(std::regex_match(testing::internal::GetCapturedStdout(), line));
}

TEST_F(FactoryStateStoreTest, InitGivesEverySlotItsStartingValue) {
  auto config = std::make_unique<ModelConfig>();
  // The start time is in the model before Init runs, and the idle starts checked below take their
  // 5000 from it.
  config->SetStartTime(5000);
  Model().SetModelConfig(std::move(config));
  Equipment* e0 = AddEquipment("E0");
  Equipment* e1 = AddEquipment("E1");
  Equipment* beyond = AddEquipment("E2");  // not counted by Init below
  // Sized for two tools, one group and one route, so E2, the third tool, falls outside the tables
  // although the model knows it.
  state_.Init(2, 1, 1);

  for (const Equipment* equipment : {e0, e1}) {
    EXPECT_DOUBLE_EQ(state_.GetEquipmentEfficiency(equipment), 1.0);
    EXPECT_EQ(state_.GetEquipmentIdleStart(equipment), 5000);
    EXPECT_EQ(state_.GetEquipmentToggleGroup(equipment), Model().GetDefaultRecipeGroup());
    EXPECT_FALSE(state_.IsRerankNeeded(equipment));
  }
  // An id outside the sized tables reads as the default and ignores writes.
  state_.SetEquipmentEfficiency(beyond, 3.0);
  state_.MarkForRerank(beyond);
  EXPECT_DOUBLE_EQ(state_.GetEquipmentEfficiency(beyond), 1.0);
  EXPECT_FALSE(state_.IsRerankNeeded(beyond));
  // Outside the tables the toggle group reads as null, whereas a tool inside them starts with the
  // model's default recipe group.
  EXPECT_EQ(state_.GetEquipmentToggleGroup(beyond), nullptr);
}

TEST_F(FactoryStateStoreTest, MemProfileStartsWithItsHeaderAndThenAppends) {
  ScratchFolder folder;
  Model().SetModelFolder(folder.Path());
  Equipment* e0 = AddEquipment("E0");
  AddEquipment("E1");
  EquipmentGroup* g0 = AddGroup("G0");
  EquipmentGroup* g1 = AddGroup("G1");
  AddGroup("G2");
  auto* ch2 = new Chamber("CH2", e0, 2);
  auto* ch3 = new Chamber("CH3", e0, 3);
  Model().AddChamber(ch2);
  Model().AddChamber(ch3);
  state_.Init(2, 3, 1);
  state_.AdvanceTime(1700000000, "LotRelease");
  // These three entries give the counts checked below. On the group side two tools over three
  // groups average 2/3, and three chamber entries over two group-tool pairs average 3/2. On the
  // equipment side E0 has three entries and E1 none, again 3/2.
  ASSERT_TRUE(state_.AddEquipmentToGroup(ch2, e0, g0));
  ASSERT_TRUE(state_.AddEquipmentToGroup(ch3, e0, g0));
  ASSERT_TRUE(state_.AddEquipmentToGroup(nullptr, e0, g1));

  state_.WriteMemProfile();
  std::vector<std::string> lines = Lines(folder.Read("mem_profile.csv"));
  // One header and 18 rows. The assertion ends the test here on a short file, before the indexing
  // below could run past the vector.
  ASSERT_EQ(lines.size(), 19u);
  EXPECT_EQ(lines[0],
            "TIME,NAME,DIM_1_TYPE,DIM_2_TYPE,DIM_3_TYPE,DIM_1_TOTAL,DIM_2_TOTAL,DIM_2_MAX,"
            "DIM_2_MIN,DIM_2_AVG,DIM_3_TOTAL,DIM_3_MAX,DIM_3_MIN,DIM_3_AVG");
  const std::string t = "2023-11-14_22-13-20,";
  // The tail of a row for an empty table: the minimum keeps the largest int because no entry
  // lowers it, and the four third-level columns stay blank.
  const std::string none = "0,0,0,2147483647,0.000000,,,,";
  // The three groups count although their queues are empty, so the minimum is 0 here and not the
  // largest int.
  EXPECT_EQ(lines[1], t + "equipmentgroup_queuelot_,EquipmentGroup*,Lot*,,3,0,0,0,0.000000,,,,");
  EXPECT_EQ(lines[3], t + "current_lot_position_,Lot*,EquipmentGroup*,," + none);
  EXPECT_EQ(lines[4], t + "current_lot_inequipment_,Lot*,Equipment*,," + none);
  EXPECT_EQ(lines[6], t + "stage_lot_count_,int,int,," + none);
  EXPECT_EQ(lines[7], t + "pushpull_wait_signal_lot_,int,Lot*,," + none);
  EXPECT_EQ(lines[9], t + "equipment_queuelot_ranked_,Lot*,Equipment*,," + none);
  EXPECT_EQ(lines[10], t + "current_lot_fast_eq_,Lot*,Equipment*,," + none);
  EXPECT_EQ(lines[11], t + "updateduedatebydownname_,string,,," + none);
  EXPECT_EQ(lines[12], t + "all_lot_in_factory_,Lot*,,," + none);
  // Group side: G0 holds E0 with two chambers, G1 the whole E0, G2 nothing.
  EXPECT_EQ(lines[13], t + "equipmentgroup_map_equipment_chamber_,EquipmentGroup*,Equipment*,"
                           "Chamber*,3,2,1,0,0.666667,3,2,1,1.500000,");
  // Equipment side: E0's whole-equipment and two chamber entries, one group
  // each; E1 nothing.
  EXPECT_EQ(lines[14], t + "equipmentgroup_map_equipment_chamber_,EquipmentGroup*,Equipment*,"
                           "Chamber*,2,3,3,0,1.500000,3,1,1,1.000000,");
  EXPECT_EQ(lines[15], t + "equipmentgroup_map_equipment_,EquipmentGroup*,Equipment*,,3,2,1,0,"
                           "0.666667,,,,");
  // E0 is in two groups and E1 in none: total 2, maximum 2, minimum 0, average 2/2.
  EXPECT_EQ(lines[16], t + "equipment_map_equipmentgroup_,EquipmentGroup*,Equipment*,,2,2,2,0,"
                           "1.000000,,,,");
  EXPECT_EQ(lines[18], t + "equipment_current_reticle_,Reticle*,Equipment*,," + none);

  // A stage entry of stage 0 fails its row's test; the second call appends
  // without a header.
  FactoryStateTestAccess(state_).SetStageCount(0, 4);
  FactoryStateTestAccess(state_).SetStageCount(5, 2);
  // One hour later, so the rows of the second call can be told from the first by their time,
  // 23-13-20.
  state_.AdvanceTime(1700003600, "LotRelease");
  state_.WriteMemProfile();
  lines = Lines(folder.Read("mem_profile.csv"));
  ASSERT_EQ(lines.size(), 37u);
  EXPECT_EQ(lines[19].rfind("2023-11-14_23-13-20,equipmentgroup_queuelot_,", 0), 0u) << lines[19];
  EXPECT_EQ(lines[24], "2023-11-14_23-13-20,stage_lot_count_,int,int,,2,1,0,-1,0.500000,,,,");
}

TEST_F(FactoryStateStoreTest, AnUnwritableMemProfileIsNamedAndTheHeaderStaysDue) {
  ScratchFolder folder;
  Model().SetModelFolder(folder.Path() + "/missing");
  // The number of rows does not depend on the table sizes: with all counts zero the file still
  // gets its 18 rows.
  state_.Init(0, 0, 0);
  testing::internal::CaptureStdout();
  state_.WriteMemProfile();
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "Cannot write file: " + folder.Path() + "/missing/mem_profile.csv\n");

  Model().SetModelFolder(folder.Path());
  // The failed call must not use up the header, so this first successful write still begins with
  // it.
  state_.WriteMemProfile();
  const std::vector<std::string> lines = Lines(folder.Read("mem_profile.csv"));
  ASSERT_EQ(lines.size(), 19u);
  EXPECT_EQ(lines[0].rfind("TIME,NAME,", 0), 0u);
}

TEST(FactoryStateInstance, TheProcessWideObjectIsCreatedOnceAndResetForTests) {
  FactoryState* first = FactoryState::Get();
  EXPECT_EQ(FactoryState::Get(), first);
  first->AdvanceTime(10, "T");
  // The pointer taken before the reset is not used again; the store is fetched anew, and its clock
  // is back at 0.
  FactoryState::ResetForTests();
  EXPECT_EQ(FactoryState::Get()->GetNow(), 0);
}

}  // namespace

}  // namespace factory_state_test
