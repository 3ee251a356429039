// Whole runs of schedule-driven tools whose plan holds a lot back until a
// time: the tool, idle with queued lots and nothing else to wake it, must
// look again at that time by itself.
//  - schedule_start_unit_run: unit tool U1; L1's rule attribute becomes
//    active at 03:00 and holds the tool's walk until then; L2 follows.
//  - schedule_start_batch_run: batch tool B1; batch 20 (L2, L4) runs at
//    once, batch 10 (L1, L3) may start at 02:00.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "../stats/ScratchFolder.h"
#include "../support/RunStateReset.h"
#include "KernelTestSupport.h"

namespace schedule_start_run_test {

namespace {

TEST(ScheduleStartRunTest, AToolHeldBackByItsPlanStartsAtThePlannedTime) {
  struct Case {
    const char* fixture;
    std::map<std::string, std::string> starts;  // lot -> start at step 10
  };
  const std::vector<Case> cases = {
      {"schedule_start_unit_run",
       {{"L1", "01/01/2024 03:00:00"}, {"L2", "01/01/2024 04:00:00"}}},
      {"schedule_start_batch_run",
       {{"L1", "01/01/2024 02:00:00"},
        {"L2", "01/01/2024 00:00:00"},
        {"L3", "01/01/2024 02:00:00"},
        {"L4", "01/01/2024 00:00:00"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fixture);
    ScratchFolder folder;
    std::filesystem::copy(std::filesystem::path(ZELMORIA_FIXTURES) / c.fixture, folder.Path(),
                          std::filesystem::copy_options::recursive);
    resetRunState(folder.Path());
    const StopResult run = runProgramIn(folder.Path());
    resetRunState(folder.Path());
    ASSERT_EQ(run.code, 0) << run.output;
    std::map<std::string, std::string> starts;
    for (const CsvRow& row : csvRows(folder.Read("stat_lotevent.csv"))) {
      if (row.at("Step") == "10" && row.at("StartProcessTime") != "") {
        starts[row.at("LotID")] = row.at("StartProcessTime");
      }
    }
    EXPECT_EQ(starts, c.starts);
  }
}

}  // namespace

}  // namespace schedule_start_run_test
