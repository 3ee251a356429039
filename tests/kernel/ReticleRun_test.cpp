// Whole runs of a model whose one step needs reticle R: two idle tools of
// one group and two lots waiting at that step. With one copy of R the
// second lot waits until the first lot's process returns R, which wakes
// the group; with two copies both lots start at once.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "../stats/ScratchFolder.h"
#include "../support/RunStateReset.h"
#include "KernelTestSupport.h"

namespace reticle_run_test {

namespace {

const std::filesystem::path kFixture = std::filesystem::path(ZELMORIA_FIXTURES) / "reticle_two_tools";

using Row = CsvRow;

// Runs a copy of the fixture with R's quantity and returns its lot event
// rows by lot name.
std::map<std::string, Row> RunWithCopies(int copies) {
  ScratchFolder folder;
  std::filesystem::copy(kFixture, folder.Path(), std::filesystem::copy_options::recursive);
  std::ofstream(std::filesystem::path(folder.Path()) / "reticle.csv", std::ios::trunc)
      << "RETICLE,QUANTITY\nR," << copies << "\n";

  resetRunState(folder.Path());
  const StopResult run = runProgramIn(folder.Path());
  resetRunState(folder.Path());
  EXPECT_EQ(run.code, 0) << run.output;

  std::map<std::string, Row> rows;
  for (const Row& row : csvRows(folder.Read("stat_lotevent.csv"))) rows[row.at("LotID")] = row;
  return rows;
}

TEST(ReticleRunTest, OneCopyMakesTheSecondLotWaitForTheFirstToReturnIt) {
  std::map<std::string, Row> lots = RunWithCopies(1);
  ASSERT_EQ(lots.size(), 2u);
  Row& a = lots["LOT_A"];
  Row& b = lots["LOT_B"];
  EXPECT_EQ(a["Reticle"], "R");
  EXPECT_EQ(b["Reticle"], "R");
  EXPECT_EQ(a["StartLoadTime"], "01/01/2024 00:00:00");
  // The other tool stays idle at the start: the second lot has no copy of R
  // until the first lot's process end returns it.
  EXPECT_EQ(b["StartLoadTime"], a["CompletedProcessTime"]);
  EXPECT_EQ(b["StartLoadTime"], "01/01/2024 01:01:00");
}

TEST(ReticleRunTest, TwoCopiesLetBothLotsStartAtOnce) {
  std::map<std::string, Row> lots = RunWithCopies(2);
  ASSERT_EQ(lots.size(), 2u);
  EXPECT_EQ(lots["LOT_A"]["StartLoadTime"], "01/01/2024 00:00:00");
  EXPECT_EQ(lots["LOT_B"]["StartLoadTime"], "01/01/2024 00:00:00");
  EXPECT_EQ(lots["LOT_A"]["Reticle"], "R");
  EXPECT_EQ(lots["LOT_B"]["Reticle"], "R");
}

}  // namespace

}  // namespace reticle_run_test
