// A whole run of tests/fixtures/counter_standstill_run: one tool whose usage
// counter calls a down of no length at every process start (high limit 0,
// no duration). The down takes the lot off the tool, the tool starts it
// again at the same instant, and the counter calls the next down: the clock
// never moves. The run stops as a data error that names the tool, where it
// would hang.
#include <gtest/gtest.h>

#include <string>

#include "FixtureRun.h"
#include "kernel/LPManager.h"

namespace counter_standstill_run_test {

TEST(CounterStandstillRunTest, ACounterDownOfNoLengthAtEveryStartStopsTheRunNamingTheTool) {
  ScratchFolder folder;
  // The fixture's busiest instant is far below; the lower limit keeps the
  // test short.
  LPManager::setInstantEventLimit(10'000);
  const FixtureRunResult run = runFixtureModel("counter_standstill_run", folder);
  LPManager::setInstantEventLimit(LPManager::kInstantEventLimit);
  EXPECT_EQ(run.code, 2);
  EXPECT_NE(run.output.find("The simulation stands still at 2024-01-02 05:30:00: over 10016 "
                            "events without the clock moving; of 33 looked at, 29 to equipment "
                            "A, 4 to the down scheduler. Look for times of zero length in the "
                            "model (downs, usage counters, transport).\n"),
            std::string::npos)
      << run.output;
}

}  // namespace counter_standstill_run_test
