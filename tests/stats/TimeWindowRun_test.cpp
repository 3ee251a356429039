// The example model run with time windows: a start-of-run lot inside its
// window since before the run began, lots split just before a window whose
// parts leave its start step one after the other, and the expiry the lot
// event rows show while lots are inside a window and after they left it.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <utility>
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

// Sets cells (by column index) of the process_flow rows of R_LOGIC's step.
void SetFlowCells(const std::string& path, const std::string& step,
                  const std::vector<std::pair<size_t, std::string>>& cells) {
  std::ifstream in(path + "/process_flow.csv");
  std::string line, text;
  const std::string key = "FAB,R_LOGIC," + step + ",";
  while (std::getline(in, line)) {
    if (line.rfind(key, 0) == 0) {
      std::vector<std::string> row;
      std::istringstream cellsIn(line);
      std::string cell;
      while (std::getline(cellsIn, cell, ',')) row.push_back(cell);
      for (const auto& [column, value] : cells) row.at(column) = value;
      line.clear();
      for (const std::string& c : row) line += (line.empty() ? "" : ",") + c;
    }
    text += line + "\n";
  }
  in.close();
  std::ofstream(path + "/process_flow.csv") << text;
}

// R_LOGIC 10 -> 30 (or 40) with every lot leaving it early: by a rework at
// step 30 back to step 20, or, split at step 20 with 5 wafers running on,
// by those 5 reaching step 30 while the other 20 wait to run merge step 50.
// A finished step shows the expiry only while the window is open there:
// at the lot's first passes of steps 20 and 30, never after the window has
// closed, on the way back through the rework or on the held-back wafers.
TEST(TimeWindowRunTest, LotEventRowsShowTheExpiryOnlyWhileTheWindowIsOpen) {
  struct Case {
    const char* name;
    const char* window;
    const char* step;
    std::vector<std::pair<size_t, std::string>> cells;
  };
  const Case cases[] = {
      // REWORK_RATE, REWORK_RATE_DIST, REWORK_ROUTE, REWORK_STEP.
      {"rework", "FAB,TW,R_LOGIC,10,40,8,9999,", "30",
       {{13, "1"}, {14, "0"}, {15, "R_LOGIC"}, {16, "20"}}},
      // SPLIT_RATE, SPLIT_RATE_DIST, SPLIT_SIZE, MERGE_STEP.
      {"split", "FAB,TW,R_LOGIC,10,30,8,9999,", "20",
       {{19, "1"}, {20, "0"}, {21, "5"}, {22, "50"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchFolder folder;
    std::string output;
    const auto prepare = [&c](const std::string& path) {
      std::ofstream(path + "/time_window_info.csv")
          << "FAB,TIME_WINDOW_NAME,ROUTE,START_STEP,END_STEP,TIME_CONSTRAINT,PRIORITY,"
             "TRIGGER_TIME\n"
          << c.window << "\n";
      std::ofstream(path + "/VORTELIX.cfg", std::ios::app)
          << "time_window_info,time_window_info.csv\n";
      SetFlowCells(path, c.step, c.cells);
    };
    const int code = example_run::RunExampleCopy(folder, {{"STAT_LOTEVENT", "1"}},
                                                 {{"END_TIME", "03/01/2024 00:00:00"}}, output,
                                                 prepare);
    ASSERT_EQ(code, 0) << output;

    // The lots released in the run, step by step as they finished them.
    const CsvFile events(folder.Read("stat_lotevent.csv"));
    std::map<std::string, std::map<std::string, int>> passes;  // by lot, by step
    size_t shown = 0;
    for (size_t i = 0; i < events.Rows(); ++i) {
      const std::string& lot = events.Cell(i, "LotID");
      if (lot.rfind("LOGIC_A_", 0) != 0 || events.Cell(i, "CompleteUnloadTime").empty()) continue;
      const std::string& step = events.Cell(i, "Step");
      const int pass = ++passes[lot][step];
      const bool inside = (step == "20" || step == "30") && pass == 1;
      const bool shows = !events.Cell(i, "TimeWindowExpiryTime").empty();
      EXPECT_EQ(shows, inside) << lot << " at step " << step << ", pass " << pass;
      shown += shows ? 1 : 0;
    }
    EXPECT_GE(shown, 4u);  // at least two lots through the window
  }
}

// R_LOGIC 10 -> 30 with a limit of 1 h (trigger 0.5 h), and step 20 run on
// DIFF or, as its second alternative, on OVEN, where every lot is held for
// 2 h: each lot waits out its window as a family, the lot in DIFF's queue
// and its copy in OVEN's. The copy carries the expiry's mark but is never in
// the window: the window counts each lot's expiry and trigger once, and has
// no record of a lot it does not hold.
TEST(TimeWindowRunTest, ALotWaitingAtAlternativesExceedsItsWindowOnce) {
  ScratchFolder folder;
  std::string output;
  const auto prepare = [](const std::string& path) {
    std::ofstream(path + "/time_window_info.csv")
        << "FAB,TIME_WINDOW_NAME,ROUTE,START_STEP,END_STEP,TIME_CONSTRAINT,PRIORITY,TRIGGER_TIME\n"
        << "FAB,TW_ALT,R_LOGIC,10,30,1,9999,0.5\n";
    std::ofstream(path + "/VORTELIX.cfg", std::ios::app) << "time_window_info,time_window_info.csv\n";
    // ALTERNATIVE_NO; HOLD_RATE, HOLD_RATE_DIST, HOLD_DURATION (minutes).
    SetFlowCells(path, "20", {{4, "1"}, {23, "1"}, {24, "0"}, {25, "120"}});
    std::ifstream in(path + "/process_flow.csv");
    std::string line, text;
    while (std::getline(in, line)) {
      text += line + "\n";
      if (line.rfind("FAB,R_LOGIC,20,", 0) != 0) continue;
      // The second alternative: the same row on OVEN with OVEN's recipe.
      std::vector<std::string> row;
      std::istringstream cells(line);
      std::string cell;
      while (std::getline(cells, cell, ',')) row.push_back(cell);
      row.at(4) = "2";
      row.at(6) = "OVEN";
      row.at(7) = "R_LOGIC_100";
      std::string alternative;
      for (const std::string& c : row) alternative += (alternative.empty() ? "" : ",") + c;
      text += alternative + "\n";
    }
    in.close();
    std::ofstream(path + "/process_flow.csv") << text;
  };
  const int code = example_run::RunExampleCopy(folder, {{"STAT_TIMEWINDOW", "1"}},
                                               {{"END_TIME", "03/01/2024 00:00:00"}}, output,
                                               prepare);
  ASSERT_EQ(code, 0) << output;
  EXPECT_EQ(output.find("Lot id cannot be found"), std::string::npos) << output;
  const CsvFile rows(folder.Read("stat_timewindow.csv"));
  ASSERT_GE(rows.Rows(), 1u);
  const size_t last = rows.Rows() - 1;  // the run so far
  // Every lot that entered stayed past its limit, as one lot of 25 wafers.
  const int entered = rows.Number(last, "StartWIPLots") + rows.Number(last, "StartedLots");
  EXPECT_GE(rows.Number(last, "StartedLots"), 3);
  EXPECT_EQ(rows.Number(last, "ExceedTwLots"), entered);
  EXPECT_EQ(rows.Number(last, "ExceedTwWafers"), 25 * entered);
  EXPECT_EQ(rows.Number(last, "TriggerTwLots"), entered);
  EXPECT_EQ(rows.Number(last, "TriggerTwWafers"), 25 * entered);
}

}  // namespace

}  // namespace time_window_run_test
