// A whole run of tests/fixtures/toggle_run: one equipment group of three
// tools whose steps run recipe groups F and T. A and B start in F, C in T;
// each condition moves one tool once 50 wafers of the target group wait.
// On the second morning four F lots wait for the two F tools, so the check
// moves C to F, where it may stay for 48 hours. On the third morning three
// T lots wait and every tool is in F: the check passes C, which is not
// ready to toggle again, moves A, and leaves B, the quantity being reached.
// The toggles take no time here, so the lots' start times do not depend on
// how a toggle's down is carried out.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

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

  std::map<std::string, CsvRow> lots;
  for (const CsvRow& row : csvRows(folder.Read("stat_lotevent.csv"))) lots[row.at("LotID")] = row;
  ASSERT_EQ(lots.size(), 7u);
  // The F lots released at 05:30: two start on A and B at once, the third on
  // C as soon as the 06:00 check has moved it to F.
  EXPECT_EQ(lots["LOT_F1"]["StartLoadTime"], "02/01/2024 05:30:00");
  EXPECT_EQ(lots["LOT_F2"]["StartLoadTime"], "02/01/2024 05:30:00");
  EXPECT_EQ(lots["LOT_F3"]["Equipment"], "C");
  EXPECT_EQ(lots["LOT_F3"]["StartLoadTime"], "02/01/2024 06:00:00");
  // The T lots wait for the next check and then all run on A, one by one.
  const char* const t_lots[] = {"LOT_T1", "LOT_T2", "LOT_T3"};
  for (const char* lot : t_lots) {
    SCOPED_TRACE(lot);
    EXPECT_EQ(lots[lot]["Equipment"], "A");
  }
  EXPECT_EQ(lots["LOT_T1"]["StartLoadTime"], "03/01/2024 06:00:00");
  EXPECT_EQ(lots["LOT_T2"]["StartLoadTime"], lots["LOT_T1"]["CompleteUnloadTime"]);
  EXPECT_EQ(lots["LOT_T3"]["StartLoadTime"], lots["LOT_T2"]["CompleteUnloadTime"]);
}

}  // namespace

}  // namespace toggle_run_test
