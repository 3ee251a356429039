// Whole runs of tests/fixtures/release_branch_run: route R2 starts with step
// T1, a branch option of rate 1, then T2; lot L1 is released at the start.
// The lot attributes give T1 a rate of 0. A lot's release walks the branch
// without lot attributes, so rows of another lot (the empty name included)
// leave L1 at T1; L1's own rows skip T1 by sampling.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "../stats/ScratchFolder.h"
#include "../support/RunStateReset.h"
#include "KernelTestSupport.h"

namespace release_branch_run_test {

namespace {

TEST(ReleaseBranchRunTest, AReleasedLotTakesTheBranchByItsRateWhateverLotTheRowsName) {
  const struct {
    const char* lot_id;
    std::vector<std::string> steps;
  } cases[] = {
      {"", {"T1", "T2"}},
      {"OTHER", {"T1", "T2"}},
      {"L1", {"T2"}},
  };
  for (const auto& c : cases) {
    const char* lot_id = c.lot_id;
    SCOPED_TRACE(std::string("LOT_ID \"") + lot_id + "\"");
    ScratchFolder folder;
    std::filesystem::copy(std::filesystem::path(ZELMORIA_FIXTURES) / "release_branch_run",
                          folder.Path(), std::filesystem::copy_options::recursive);
    std::ofstream(std::filesystem::path(folder.Path()) / "lot_attribute.csv")
        << "LOT_ID,ATTR_ID,ATTR_VALUE\n" << lot_id << ",1,v\n";
    resetRunState(folder.Path());
    const StopResult run = runProgramIn(folder.Path());
    resetRunState(folder.Path());
    ASSERT_EQ(run.code, 0) << run.output;
    std::vector<std::string> steps;
    for (const CsvRow& row : csvRows(folder.Read("stat_lotevent.csv"))) {
      steps.push_back(row.at("Step"));
    }
    EXPECT_EQ(steps, c.steps);
  }
}

}  // namespace

}  // namespace release_branch_run_test
