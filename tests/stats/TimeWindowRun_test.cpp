// The example model run with time windows: a start-of-run lot inside its
// window since before the run began, and lots split just before a window
// whose parts leave its start step one after the other.
#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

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

// Every lot of R_LOGIC is split at step 50 and merges at step 60, the
// window's start step: the first five wafers leave step 60, then the other
// twenty. Each lot enters the window once, with all its wafers, and once it
// has started step 70 nothing of it stays behind in the window.
TEST(TimeWindowRunTest, ALotWhoseSplitPartsLeaveTheStartStepInTurnEntersOnce) {
  ScratchFolder folder;
  std::string output;
  const auto splitBeforeWindow = [](const std::string& path) {
    std::ofstream(path + "/time_window_info.csv")
        << "FAB,TIME_WINDOW_NAME,ROUTE,START_STEP,END_STEP,TIME_CONSTRAINT,PRIORITY,TRIGGER_TIME\n"
        << "FAB,TW_SPLIT,R_LOGIC,60,70,4,9999,\n";
    std::ofstream(path + "/VORTELIX.cfg", std::ios::app) << "time_window_info,time_window_info.csv\n";
    // SPLIT_RATE, SPLIT_RATE_DIST, SPLIT_SIZE and MERGE_STEP of step 50.
    std::ifstream in(path + "/process_flow.csv");
    std::string line, text;
    while (std::getline(in, line)) {
      if (line.rfind("FAB,R_LOGIC,50,", 0) == 0) {
        std::vector<std::string> cells;
        std::istringstream row(line);
        std::string cell;
        while (std::getline(row, cell, ',')) cells.push_back(cell);
        cells[19] = "1";
        cells[20] = "0";
        cells[21] = "5";
        cells[22] = "60";
        line.clear();
        for (const std::string& c : cells) line += (line.empty() ? "" : ",") + c;
      }
      text += line + "\n";
    }
    in.close();
    std::ofstream(path + "/process_flow.csv") << text;
  };
  const int code = example_run::RunExampleCopy(
      folder, {{"STAT_TIMEWINDOW", "1"}, {"STAT_LOTEVENT", "1"}},
      {{"END_TIME", "03/01/2024 00:00:00"}}, output, splitBeforeWindow);
  ASSERT_EQ(code, 0) << output;

  // The lots that left the start step, and those of them still short of
  // the end step's process start.
  const CsvFile events(folder.Read("stat_lotevent.csv"));
  std::set<std::string> entered, finished;
  size_t parts = 0;
  for (size_t i = 0; i < events.Rows(); ++i) {
    if (events.Cell(i, "RouteName") != "R_LOGIC") continue;
    const std::string& step = events.Cell(i, "Step");
    if (step == "60" && !events.Cell(i, "CompleteUnloadTime").empty()) {
      entered.insert(events.Cell(i, "LotID"));
      ++parts;
    }
    if (step == "70" && !events.Cell(i, "StartProcessTime").empty()) {
      finished.insert(events.Cell(i, "LotID"));
    }
  }
  ASSERT_GE(entered.size(), 3u);
  ASSERT_EQ(parts, 2 * entered.size());  // every lot left the start step in two parts
  int inside = 0;
  for (const std::string& lot : entered) inside += finished.count(lot) == 0 ? 1 : 0;

  const CsvFile rows(folder.Read("stat_timewindow.csv"));
  ASSERT_GE(rows.Rows(), 1u);
  const size_t last = rows.Rows() - 1;  // the run so far
  EXPECT_EQ(rows.Number(last, "StartedLots"), static_cast<int>(entered.size()));
  EXPECT_EQ(rows.Number(last, "StartedWafers"), 25 * static_cast<int>(entered.size()));
  EXPECT_EQ(rows.Number(last, "CompletedWafers"), 25 * rows.Number(last, "CompletedLots"));
  EXPECT_EQ(rows.Number(last, "EndWIPLots"), inside);
  EXPECT_EQ(rows.Number(last, "EndWIPWafers"), 25 * inside);
}

}  // namespace

}  // namespace time_window_run_test
