#pragma once
// Shared helpers of the kernel tests: a fresh kernel per test, a way to
// observe a stop (its exit code and what it printed), and a whole run of a
// model folder through the entry routine.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "kernel/LPManager.h"
#include "kernel/RunStop.h"
#include "kernel/SimEventType.h"
#include "kernel/run/ProgramMain.h"
#include "../support/WorkingDirectory.h"

struct StopResult {
  bool stopped = false;
  int code = -1;
  std::string output;
};

inline StopResult runExpectingStop(const std::function<void()>& fn) {
  StopResult r;
  testing::internal::CaptureStdout();
  try {
    fn();
  } catch (const RunStop& stop) {
    r.stopped = true;
    r.code = stop.code();
  }
  r.output = testing::internal::GetCapturedStdout();
  return r;
}

// Runs the entry routine on the model folder from inside it, where its
// tables' relative paths lead; the caller resets the run state around it.
inline StopResult runProgramIn(const std::string& folder) {
  WorkingDirectory inside(folder);
  std::string name = "zelmoria";
  std::string model = folder;
  char* argv[] = {name.data(), model.data(), nullptr};
  StopResult r;
  testing::internal::CaptureStdout();
  r.code = program_main(2, argv);
  r.output = testing::internal::GetCapturedStdout();
  return r;
}

class KernelTest : public testing::Test {
 protected:
  void SetUp() override {
    LPManager::init();
    registerSimEventTypes();
  }
  void TearDown() override { LPManager::init(); }
};

// One row of a statistics file: column name -> cell.
using CsvRow = std::map<std::string, std::string>;

// The rows of a statistics file after its header line. Cells are split at
// every ","; a row ending in "," has an empty last cell.
inline std::vector<CsvRow> csvRows(const std::string& text) {
  auto split = [](const std::string& line) {
    std::vector<std::string> cells;
    std::string cell;
    std::istringstream in(line);
    while (std::getline(in, cell, ',')) cells.push_back(cell);
    if (!line.empty() && line.back() == ',') cells.emplace_back();
    return cells;
  };
  std::istringstream lines(text);
  std::string line;
  std::getline(lines, line);
  const std::vector<std::string> header = split(line);
  std::vector<CsvRow> rows;
  while (std::getline(lines, line)) {
    const std::vector<std::string> cells = split(line);
    CsvRow row;
    for (size_t i = 0; i < header.size() && i < cells.size(); ++i) row[header[i]] = cells[i];
    rows.push_back(row);
  }
  return rows;
}
