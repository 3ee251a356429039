// A whole run of tests/fixtures/toggle_run: one equipment group of three
// tools whose steps run recipe groups F and T. A and B start in F, C in T;
// each condition moves one tool once 50 wafers of the target group wait.
// On the second morning four F lots wait for the two F tools, so the check
// moves C to F, where it may stay for 48 hours. On the third morning three
// T lots wait and every tool is in F: the check passes C (first in the
// group's order), which is not ready to toggle again, moves A, and leaves B,
// the quantity being reached. Had C been moved again, A would still be in F.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>

#include "../stats/ScratchFolder.h"
#include "../support/RunStateReset.h"
#include "KernelTestSupport.h"
#include "factory/FactoryState.h"
#include "model/Equipment.h"
#include "model/ModelData.h"
#include "model/RecipeGroup.h"

namespace toggle_run_test {

namespace {

const std::filesystem::path kFixture = std::filesystem::path(ZELMORIA_FIXTURES) / "toggle_run";

std::string ToggleGroupOf(const char* tool) {
  const Equipment* equipment = ModelData::GetInstance()->FindEquipment(tool);
  const RecipeGroup* group = FactoryState::Get()->GetEquipmentToggleGroup(equipment);
  return group == nullptr ? "none" : group->GetName();
}

TEST(ToggleRunTest, DailyChecksMoveAtMostTheQuantityOfReadyToolsToTheWaitingGroup) {
  ScratchFolder folder;
  std::filesystem::copy(kFixture, folder.Path(), std::filesystem::copy_options::recursive);
  resetRunState(folder.Path());
  const StopResult run = runProgramIn(folder.Path());
  const std::map<std::string, std::string> toggle_groups = {
      {"A", ToggleGroupOf("A")}, {"B", ToggleGroupOf("B")}, {"C", ToggleGroupOf("C")}};
  resetRunState(folder.Path());
  ASSERT_EQ(run.code, 0) << run.output;
  EXPECT_EQ(toggle_groups, (std::map<std::string, std::string>{{"A", "T"}, {"B", "F"}, {"C", "F"}}));

  // Every lot was released; the F lots ran on the F tools. The T lots wait
  // on: the moved tool is woken by the end of its toggle down, which the
  // down handling carries out.
  std::map<std::string, CsvRow> lots;
  for (const CsvRow& row : csvRows(folder.Read("stat_lotevent.csv"))) lots[row.at("LotID")] = row;
  ASSERT_EQ(lots.size(), 7u);
  for (const char* lot : {"LOT_F1", "LOT_F2", "LOT_F3", "LOT_F4"}) {
    SCOPED_TRACE(lot);
    EXPECT_NE(lots[lot]["CompleteUnloadTime"], "");
  }
}

}  // namespace

}  // namespace toggle_run_test
