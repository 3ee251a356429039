// The whole model load: the example model and the full-size shared model
// load cleanly through ModelData::Load, a configuration that lacks a
// mandatory table stops before any table is read, and a configuration with
// only the eight mandatory tables loads.
#include "input/ModelLoader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "../support/WorkingDirectory.h"
#include "ReaderTestSupport.h"
#include "model/Equipment.h"
#include "model/EquipmentGroup.h"
#include "model/Product.h"
#include "model/Route.h"
#include "model/Step.h"
#include "model/TimeWindow.h"
#include "model/WaferStart.h"
#include "model/WipLot.h"
#include "model/Workcenter.h"

namespace model_loader_test {

namespace {

const std::string kExampleFolder = std::string(ZELMORIA_FIXTURES) + "/../../examples/minimal";
const char* const kSharedModelFolder = ZELMORIA_SHARED_MODELS "/smt2020-hvlm";

class ModelLoaderTest : public ReaderTest {
 protected:
  // The example's tables copied into the scratch folder, so that whatever a
  // load writes stays out of the source tree.
  void CopyExample() const {
    for (const auto& entry : std::filesystem::directory_iterator(kExampleFolder)) {
      std::filesystem::copy_file(entry.path(),
                                 std::filesystem::path(Folder()) / entry.path().filename(),
                                 std::filesystem::copy_options::overwrite_existing);
    }
  }
  // A configuration file naming the tables, each by its file of the example.
  void WriteConfig(const std::vector<std::string>& tables) const {
    std::string text = "TABLE_NAME,FILE_PATH\n";
    for (const std::string& table : tables) text += table + "," + table + ".csv\n";
    WriteFile("VORTELIX.cfg", text);
  }
  RunResult LoadScratch() const {
    WorkingDirectory inside(Folder());
    const std::string folder = Folder();
    return Run([&folder] { ModelData::GetInstance()->Load(folder); });
  }
  std::vector<std::string> FolderFiles() const {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(Folder())) {
      names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
  }
};

TEST_F(ModelLoaderTest, ExampleModelLoadsCleanly) {
  CopyExample();
  const std::vector<std::string> before = FolderFiles();
  const RunResult result = LoadScratch();
  ASSERT_EQ(result.code, -1) << result.output;
  EXPECT_EQ(result.output, "");
  // Warning files are switched on in the example: the process flow's list
  // of the files it read, one line per tool that dispatches from its
  // group's queue (every tool: each is in one group, none by schedule), and
  // the three operator tables that the example, having no shifts, skips.
  std::vector<std::string> expected = before;
  expected.push_back("process_flow.warning");
  expected.push_back("equipment_info.warning");
  for (const char* table : {"shift_break", "operator_shift", "equipment_operator"}) {
    expected.push_back(std::string(table) + ".warning");
    EXPECT_EQ(ReadFile(std::string(table) + ".warning"), "\nturn off operator feature\n");
  }
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(FolderFiles(), expected);
  EXPECT_EQ(ReadFile("process_flow.warning"), "\nprocess_flow.csv\n");
  const std::string homogeneous = ReadFile("equipment_info.warning");
  EXPECT_EQ(std::count(homogeneous.begin(), homogeneous.end(), '\n'), 25);
  EXPECT_NE(homogeneous.find("Homogenous non-schedule Equipment:CLEAN_1,CLEAN,premption:0\n"),
            std::string::npos);

  ModelData& model = Model();
  EXPECT_EQ(model.GetModelFolder(), Folder());
  ASSERT_NE(model.GetModelConfig(), nullptr);
  ASSERT_NE(model.GetOutputSwitches(), nullptr);
  ASSERT_NE(model.GetDedicationManager(), nullptr);
  ASSERT_NE(model.GetUserDefineValueStore(), nullptr);
  EXPECT_EQ(model.GetStartTime(), model.ParseDateTime("01/01/2024 00:00:00"));
  EXPECT_EQ(model.GetEndTime(), model.ParseDateTime("01/02/2024 00:00:00"));

  EXPECT_EQ(model.ViewAllEquipmentGroups().size(), 12u);
  ASSERT_EQ(model.ViewAllEquipment().size(), 25u);
  std::map<int, int> processor_types;
  for (const Equipment* equipment : model.ViewAllEquipment()) {
    ++processor_types[equipment->GetProcessorType()];
    EXPECT_EQ(model.GetGroupsOfEquipment(equipment).size(), 1u) << equipment->GetName();
  }
  // Unit tools (processor types 0 and 1) and three batch tools.
  EXPECT_EQ(processor_types, (std::map<int, int>{{0, 7}, {1, 15}, {3, 3}}));

  ASSERT_EQ(model.ViewAllProducts().size(), 2u);
  const Product* logic = model.FindProduct("LOGIC_A");
  const Product* memory = model.FindProduct("MEMORY_B");
  ASSERT_TRUE(logic != nullptr && memory != nullptr);
  Fab* fab = model.FindFab("FAB");
  ASSERT_NE(logic->GetRoute(fab), nullptr);
  EXPECT_EQ(logic->GetRoute(fab)->ViewSteps().size(), 33u);
  EXPECT_EQ(memory->GetRoute(fab)->ViewSteps().size(), 25u);
  EXPECT_EQ(logic->GetWaferStarts().size(), 93u);
  EXPECT_EQ(memory->GetWaferStarts().size(), 62u);

  // The initial WIP in WIP order: waiting and held lots by arrival, then the
  // three lots in process by start-process time.
  std::vector<std::string> order;
  for (const WipLot* lot : model.ViewAllWipLots()) order.push_back(lot->GetName());
  EXPECT_EQ(order,
            (std::vector<std::string>{"WIP_A06", "WIP_B03", "WIP_A04", "WIP_A05", "WIP_A03",
                                      "WIP_B04", "WIP_B01", "WIP_A01", "WIP_B02", "WIP_A02"}));
  const WipLot* furnace_lot = model.FindWipLot("WIP_A01");
  EXPECT_EQ(furnace_lot->GetState(), WipLotState::InProcess);
  EXPECT_EQ(furnace_lot->GetEquipment(), model.FindEquipment("DIFF_1"));
  EXPECT_EQ(model.FindWipLot("WIP_A05")->GetState(), WipLotState::OnHold);
  EXPECT_EQ(model.FindWipLot("WIP_A05")->GetHoldDuration(), 90 * 60);
  EXPECT_EQ(model.FindWipLot("WIP_B03")->GetState(), WipLotState::Waiting);
  EXPECT_EQ(model.FindWipLot("WIP_B03")->GetLotSize(), 24);
  for (int option = 0; option <= OPTION_PIPE; ++option) {
    EXPECT_FALSE(model.GetOption(option)) << option;
  }
}

TEST_F(ModelLoaderTest, MissingMandatoryTableStopsBeforeAnyTableIsRead) {
  CopyExample();
  // equipment_time and wip are both missing: the first in check order is
  // reported.
  WriteConfig({"wip_typo", "model_config", "product", "wafer_start_schedule", "equipmentgroup_info",
               "equipment_info", "process_flow"});
  const RunResult result = LoadScratch();
  EXPECT_EQ(result.code, 2);
  EXPECT_EQ(result.output, "equipment_time not found : error\n");
  EXPECT_EQ(Model().GetModelConfig(), nullptr);
  EXPECT_TRUE(Model().ViewAllProducts().empty());
}

TEST_F(ModelLoaderTest, MissingConfigurationFileReportsTheFirstTable) {
  const RunResult result = LoadScratch();
  EXPECT_EQ(result.code, 2);
  EXPECT_EQ(result.output, "Cannot open configuration file \"" + Folder() +
                               "/VORTELIX.cfg\"\nmodel_config not found : error\n");
}

// process_flow is read in several passes, wip in one; either way the file
// that cannot be opened is named once.
TEST_F(ModelLoaderTest, TableFileThatCannotBeOpenedIsNamedOncePerRun) {
  const char* const tables[] = {"process_flow", "wip"};
  for (const std::string table : tables) {
    SCOPED_TRACE(table);
    ModelData::ResetForTests();
    CopyExample();
    Model().SetModelFolder(Folder());
    std::filesystem::remove(Folder() + "/" + table + ".csv");
    const RunResult result = LoadScratch();
    const std::string line =
        "Cannot open file \"" + table + ".csv\" of table " + table + ", read as empty\n";
    size_t count = 0;
    for (size_t at = result.output.find(line); at != std::string::npos;
         at = result.output.find(line, at + 1)) {
      ++count;
    }
    EXPECT_EQ(count, 1u) << result.output;
  }
}

TEST_F(ModelLoaderTest, EightMandatoryTablesAreEnough) {
  CopyExample();
  // random_seeds may be named, but the load never reads it.
  WriteConfig({"model_config", "product", "wafer_start_schedule", "equipmentgroup_info",
               "equipment_info", "equipment_time", "process_flow", "wip", "random_seeds"});
  WriteFile("random_seeds.csv", "TYPE,NAME,SEED\nGlobal,x,1 2 3\n");
  const RunResult result = LoadScratch();
  ASSERT_EQ(result.code, -1) << result.output;
  EXPECT_EQ(result.output, "");
  ModelData& model = Model();
  EXPECT_EQ(model.ViewAllEquipment().size(), 25u);
  // Without the mapping table no tool belongs to a group, so the lots that
  // were in process wait at their steps.
  EXPECT_TRUE(model.ViewAllGroupMemberships().empty());
  EXPECT_EQ(model.ViewAllWipLots().size(), 10u);
  EXPECT_EQ(model.FindWipLot("WIP_A01")->GetState(), WipLotState::Waiting);
  EXPECT_TRUE(model.GetRandomStates().empty());
  for (int option = 0; option <= OPTION_PIPE; ++option) {
    EXPECT_FALSE(model.GetOption(option)) << option;
  }
}

// The full-size model of the shared models, read in place: it writes no
// warning or trace file (both switched off there), and its folder is
// read-only anyway.
TEST_F(ModelLoaderTest, FullSizeModelLoadsInPlace) {
  SKIP_WITHOUT_FULL_SIZE_MODEL(std::string(kSharedModelFolder) + "/VORTELIX.cfg");
  RunResult result;
  const auto began = std::chrono::steady_clock::now();
  {
    WorkingDirectory inside(kSharedModelFolder);
    result = Run([] { ModelData::GetInstance()->Load(kSharedModelFolder); });
  }
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
  ASSERT_EQ(result.code, -1) << result.output;
  EXPECT_EQ(result.output, "");
  RecordProperty("load_seconds", std::to_string(seconds));

  ModelData& model = Model();
  EXPECT_EQ(model.ViewAllEquipment().size(), 1443u);
  EXPECT_EQ(model.ViewAllEquipmentGroups().size(), 106u);
  ASSERT_EQ(model.ViewAllProducts().size(), 2u);
  size_t starts = 0;
  size_t steps = 0;
  Fab* fab = model.FindFab("FAB");
  for (const Product* product : model.ViewAllProducts()) {
    starts += product->GetWaferStarts().size();
    ASSERT_NE(product->GetRoute(fab), nullptr) << product->GetName();
    steps += product->GetRoute(fab)->ViewSteps().size();
  }
  EXPECT_EQ(starts, 41757u);
  EXPECT_EQ(steps, 926u);
  const std::vector<WipLot*>& wip = model.ViewAllWipLots();
  EXPECT_EQ(wip.size(), 2255u);
  EXPECT_TRUE(std::is_sorted(wip.begin(), wip.end(), WipLotBefore));

  // Every planned down and failure rule of the down tables lands on its tool
  // (the tables name no chamber), one failure rule per tool.
  size_t planned = 0;
  size_t tools_planned = 0;
  size_t failures = 0;
  size_t tools_failing = 0;
  for (const Equipment* tool : model.ViewAllEquipment()) {
    planned += tool->ViewScheduledDowns().size();
    tools_planned += tool->ViewScheduledDowns().empty() ? 0 : 1;
    const size_t rules = tool->GetUnscheduledDowns().size();
    EXPECT_LE(rules, 1u) << tool->GetName();
    failures += rules;
    tools_failing += rules == 0 ? 0 : 1;
  }
  EXPECT_EQ(planned, 32491u);
  EXPECT_EQ(tools_planned, 351u);
  EXPECT_EQ(failures, 1043u);
  EXPECT_EQ(tools_failing, 1043u);

  // The work-centre mapping puts every tool into one of the twelve centres
  // that the process flow names; it creates none of its own.
  size_t memberships = 0;
  for (const Workcenter* centre : model.ViewAllWorkcenters()) {
    memberships += centre->GetEquipment().size();
  }
  EXPECT_EQ(model.ViewAllWorkcenters().size(), 12u);
  EXPECT_EQ(memberships, 1443u);
  for (const Equipment* tool : model.ViewAllEquipment()) {
    EXPECT_EQ(tool->GetWorkcenters().size(), 1u) << tool->GetName();
  }

  // Every row of time_window_info is a window on a plain stretch of its
  // route: it covers its start, the steps between, and its end.
  EXPECT_TRUE(model.GetOption(OPTION_TIME_WINDOW));
  ASSERT_EQ(model.ViewAllTimeWindows().size(), 66u);
  for (const TimeWindow* window : model.ViewAllTimeWindows()) {
    const std::vector<Step*>& covered = window->ViewSteps();
    ASSERT_GE(covered.size(), 2u) << window->GetName();
    EXPECT_EQ(covered.front(), window->GetStartStep()) << window->GetName();
    EXPECT_EQ(covered.back(), window->GetEndStep()) << window->GetName();
    EXPECT_EQ(static_cast<int>(covered.size()),
              window->GetEndStep()->GetPosition() - window->GetStartStep()->GetPosition() + 1)
        << window->GetName();
    EXPECT_GT(window->GetTimeConstraint(), 0) << window->GetName();
  }
}

}  // namespace

}  // namespace model_loader_test
