// Whole runs of a batch furnace FURN_1 (up to 4 lots, no batch wait) at
// step 20 of PRE -> FURN -> POST -> LAST, with kanban K1 from step 20 on:
// lots waiting at the furnace for a K1 slot start as soon as one opens,
// whether a lot leaves the kanban or the daily check raises its capacity.
//
// kanban_scrapped_bank_run: K1 holds 2 lots to step 40; the furnace scraps
// every wafer of L1 and L2 at 01:00, and step 30 is a bank step for their due
// date. The empty lots leave the factory instead of being banked with their
// slots to 02/01 00:00, so L3 and L4 start at 01:00.
//
// kanban_resize_run: K1 holds 1 lot to step 30, and L1 keeps it until
// 02/01 12:00 in a 35-hour POST step. At the 06:00 check of 02/01 the WIP of
// 7 is above 3, so the capacity goes to 5: L2 to L5 start then, not when L1
// gives its slot back.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../stats/ScratchFolder.h"
#include "FixtureRun.h"
#include "KernelTestSupport.h"

namespace kanban_batch_run_test {

namespace {

// The furnace starts of the lots, in the run's stat_lotevent.csv order.
std::vector<std::string> FurnaceStarts(const ScratchFolder& folder) {
  std::vector<std::string> starts;
  for (const CsvRow& row : csvRows(folder.Read("stat_lotevent.csv"))) {
    if (row.at("Equipment") == "FURN_1") {
      starts.push_back(row.at("LotID") + " " + row.at("StartProcessTime"));
    }
  }
  return starts;
}

TEST(KanbanBatchRunTest, WaitingLotsStartWhenAKanbanSlotOpens) {
  struct Case {
    const char* fixture;
    std::vector<std::string> starts;  // the first furnace starts
  };
  const Case cases[] = {
      {"kanban_scrapped_bank_run",
       {"L1 01/01/2024 00:00:00", "L2 01/01/2024 00:00:00", "L3 01/01/2024 01:00:00",
        "L4 01/01/2024 01:00:00"}},
      {"kanban_resize_run",
       {"L1 01/01/2024 00:00:00", "L2 02/01/2024 06:00:00", "L3 02/01/2024 06:00:00",
        "L4 02/01/2024 06:00:00", "L5 02/01/2024 06:00:00"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fixture);
    ScratchFolder folder;
    const FixtureRunResult run = runFixtureModel(c.fixture, folder);
    ASSERT_EQ(run.code, 0) << run.output;
    std::vector<std::string> starts = FurnaceStarts(folder);
    ASSERT_GE(starts.size(), c.starts.size());
    starts.resize(c.starts.size());
    EXPECT_EQ(starts, c.starts);
  }
}

}  // namespace

}  // namespace kanban_batch_run_test
