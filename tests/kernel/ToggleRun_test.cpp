// A whole run of tests/fixtures/toggle_run: one equipment group of three
// tools whose steps run recipe groups F and T. A and B start in F, C in T;
// each condition moves one tool once 50 wafers of the target group wait.
// On the second morning four F lots arrive for the two F tools; two are
// left waiting, so the check moves C to F, where it may stay for 48 hours.
// On the third morning three T lots wait and every tool is in F: the check passes C (first in the
// group's order), which is not ready to toggle again, moves A, and leaves B,
// the quantity being reached. Had C been moved again, A would still be in F.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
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

  // The tools rank one shared queue, and C (first in the group, in T) ranks
  // it first: its marks must not keep A and B, in F, from the F lots, nor
  // B and C, in F, keep A from the T lots once A is moved.
  std::map<std::string, CsvRow> lots;
  for (const CsvRow& row : csvRows(folder.Read("stat_lotevent.csv"))) lots[row.at("LotID")] = row;
  ASSERT_EQ(lots.size(), 7u);
  const struct {
    const char* lot;
    const char* equipment;
    const char* start;
  } expected[] = {
      {"LOT_F1", "A", "02/01/2024 05:30:00"}, {"LOT_F2", "B", "02/01/2024 05:30:00"},
      {"LOT_F3", "C", "02/01/2024 06:00:00"}, {"LOT_F4", "A", "02/01/2024 06:30:00"},
      {"LOT_T1", "A", "03/01/2024 06:00:00"}, {"LOT_T2", "A", "03/01/2024 07:00:00"},
      {"LOT_T3", "A", "03/01/2024 08:00:00"},
  };
  for (const auto& lot : expected) {
    SCOPED_TRACE(lot.lot);
    EXPECT_EQ(lots[lot.lot]["Equipment"], lot.equipment);
    EXPECT_EQ(lots[lot.lot]["StartProcessTime"], lot.start);
    EXPECT_NE(lots[lot.lot]["CompleteUnloadTime"], "");
  }
}

// A schedule-driven tool whose toggle group does not fit a queued lot that
// is inside a time window looks again at the window's next expiry (3 h
// after it opened), not at once: at once it would find the same lot
// blocked and register itself again without end.
TEST(ToggleRunTest, BlockedLotInAnOpenWindowDoesNotHoldTheClock) {
  ScratchFolder folder;
  std::filesystem::copy(std::filesystem::path(ZELMORIA_FIXTURES) / "toggle_window_run",
                        folder.Path(), std::filesystem::copy_options::recursive);
  resetRunState(folder.Path());
  const StopResult run = runProgramIn(folder.Path());
  resetRunState(folder.Path());
  ASSERT_EQ(run.code, 0) << run.output;
  // The lot ran step 10 and waits at step 20 to the end.
  const std::vector<CsvRow> rows = csvRows(folder.Read("stat_lotevent.csv"));
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[1].at("Step"), "20");
  EXPECT_EQ(rows[1].at("StartProcessTime"), "");
}

}  // namespace

}  // namespace toggle_run_test
