// Whole runs of schedule-driven tools, whose plan must neither strand a
// planned lot nor hold it back while the tool stands idle. First, a plan that
// holds a lot back until a time: the tool, idle with queued lots and nothing
// else to wake it, must look again at that time by itself.
//  - schedule_start_unit_run: unit tool U1; L1's rule attribute becomes
//    active at 03:00 and holds the tool's walk until then; L2 follows.
//  - schedule_start_batch_run: batch tool B1; batch 20 (L2, L4) runs at
//    once, batch 10 (L1, L3) may start at 02:00.
// Then a batch tool B1 (route: 5 on Z1, 10 on B1 for 60 min, 20 on another
// tool):
//  - schedule_batch_interrupted_run: EQPT_TYPE 2 with a 30 min interval and
//    30 min loads; batch 10 (L1, L2) starts at 00:50, its interval ends at
//    01:20 and an unscheduled down at 01:30 sends it back to the queue. It
//    runs again (for what was left) once the tool is up, before batch 20.
//  - schedule_batch_postponed_down_run: a planned down at 01:30 with latest
//    start 04:00 and TRIGGER_LATEST_WIP 1 keeps ready batch 10 back until it
//    arrives; then it waits for the queue, and the batch starts at 01:30.
//  - schedule_batch_queue_limits_run: MAX 4, no wait cells; each planned
//    batch of two starts once its lots are there, not when the queue as a
//    whole would make a batch.
//  - schedule_batch_unordered_run: batches 1 and 2 share a priority, so only
//    the must-follow batch 2 is in the order; batch 1 follows nothing and
//    runs as soon as L1 is there.
//  - schedule_batch_expiry_run: must-follow batch 10 (L1 queued, L2 released
//    at 05:00) ends its active period at 02:00; the hourly tick at 02:59:59
//    expires it, and that alone must wake the tool for batch 20 (L3).
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "../stats/ScratchFolder.h"
#include "../support/RunStateReset.h"
#include "FixtureRun.h"
#include "KernelTestSupport.h"

namespace schedule_start_run_test {

namespace {

TEST(ScheduleStartRunTest, PlannedLotsStartOnceTheirTimeTheirLotsAndTheToolAreReady) {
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
      {"schedule_batch_interrupted_run",
       {{"L1", "01/01/2024 02:30:00"},
        {"L2", "01/01/2024 02:30:00"},
        {"L3", "01/01/2024 03:20:00"},
        {"L4", "01/01/2024 03:20:00"}}},
      {"schedule_batch_postponed_down_run",
       {{"L1", "01/01/2024 01:30:00"},
        {"L2", "01/01/2024 01:30:00"},
        {"L3", "01/01/2024 02:30:00"},
        {"L4", "01/01/2024 02:30:00"}}},
      {"schedule_batch_queue_limits_run",
       {{"L1", "01/01/2024 00:20:00"},
        {"L2", "01/01/2024 00:20:00"},
        {"L3", "01/01/2024 01:20:00"},
        {"L4", "01/01/2024 01:20:00"}}},
      {"schedule_batch_unordered_run",
       {{"L1", "01/01/2024 00:10:00"}, {"L2", "01/01/2024 01:10:00"}}},
      // L1 and L2 lost their records with the expiry and never run here.
      {"schedule_batch_expiry_run",
       {{"L3", "01/01/2024 02:59:59"}, {"L4", "01/01/2024 03:59:59"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fixture);
    ScratchFolder folder;
    const FixtureRunResult run = runFixtureModel(c.fixture, folder);
    ASSERT_EQ(run.code, 0) << run.output;
    EXPECT_EQ(processStartsAt(folder, "10"), c.starts);
  }
}

}  // namespace

}  // namespace schedule_start_run_test
