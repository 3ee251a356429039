// The example model run with a time window over the step its first
// start-of-run lot is processed at: the lot, inside the window since before
// the run began, is start WIP of the window, and its exceed and trigger
// records find it there.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "ExampleRun.h"
#include "ScratchFolder.h"

namespace time_window_run_test {

namespace {

using example_run::CsvFile;

TEST(TimeWindowRunTest, AStartOfRunLotInsideItsWindowIsStartWipAndItsExpiriesFindIt) {
  ScratchFolder folder;
  std::string output;
  // R_LOGIC 10 -> 30 covers step 20, where WIP_A01 (25 wafers) is in process
  // since 31/12/2023 21:00, three hours before the run starts. The trigger
  // (3.5 h) and the limit (4 h) expire inside the run.
  const auto addWindow = [](const std::string& path) {
    std::ofstream(path + "/time_window_info.csv")
        << "FAB,TIME_WINDOW_NAME,ROUTE,START_STEP,END_STEP,TIME_CONSTRAINT,PRIORITY,TRIGGER_TIME\n"
        << "FAB,TW_DIFF,R_LOGIC,10,30,4,9999,3.5\n";
    std::ofstream(path + "/VORTELIX.cfg", std::ios::app) << "time_window_info,time_window_info.csv\n";
  };
  const int code = example_run::RunExampleCopy(folder, {{"STAT_TIMEWINDOW", "1"}},
                                               {{"END_TIME", "02/01/2024 00:00:00"}}, output,
                                               addWindow);
  ASSERT_EQ(code, 0) << output;
  EXPECT_EQ(output.find("Lot id cannot be found"), std::string::npos) << output;
  const CsvFile rows(folder.Read("stat_timewindow.csv"));
  ASSERT_GE(rows.Rows(), 1u);
  EXPECT_EQ(rows.Cell(0, "TimeWindow"), "TW_DIFF");
  EXPECT_EQ(rows.Number(0, "StartWIPLots"), 1);
  EXPECT_EQ(rows.Number(0, "StartWIPWafers"), 25);
  EXPECT_GE(rows.Number(0, "ExceedTwLots"), 1);
  EXPECT_GE(rows.Number(0, "TriggerTwLots"), 1);
  EXPECT_EQ(rows.Number(0, "EndWIPLots"), rows.Number(0, "StartWIPLots") +
                                              rows.Number(0, "StartedLots") -
                                              rows.Number(0, "CompletedLots"));
}

}  // namespace

}  // namespace time_window_run_test
