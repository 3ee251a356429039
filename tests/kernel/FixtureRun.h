#pragma once
// A whole run of a fixture model (tests/fixtures/<name>) from a scratch
// copy, as the program runs it: the exit code and what it printed. The run
// state is reset before and after. Helpers read a lot's rows of the run's
// statistics.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "../stats/ScratchFolder.h"
#include "../support/RunStateReset.h"
#include "KernelTestSupport.h"

using FixtureRunResult = StopResult;

// `tables` replaces files of the copy before the run: pairs of file name and
// text, a null text keeping the fixture's file.
inline FixtureRunResult runFixtureModel(
    const std::string& fixture, const ScratchFolder& folder,
    std::initializer_list<std::pair<const char*, const char*>> tables = {}) {
  std::filesystem::copy(std::filesystem::path(ZELMORIA_FIXTURES) / fixture, folder.Path(),
                        std::filesystem::copy_options::recursive);
  for (const auto& [file, text] : tables) {
    if (text != nullptr) std::ofstream(folder.Path() + "/" + file, std::ios::trunc) << text;
  }
  resetRunState(folder.Path());
  const FixtureRunResult result = runProgramIn(folder.Path());
  resetRunState(folder.Path());
  return result;
}

// The lot's row of the run's stat_lot.csv; a test failure when there is none.
inline CsvRow lotRowIn(const ScratchFolder& folder, const std::string& lot) {
  for (const CsvRow& row : csvRows(folder.Read("stat_lot.csv"))) {
    if (row.at("LotID") == lot) return row;
  }
  ADD_FAILURE() << "no row for " << lot;
  return {};
}

// The process start of each lot that started at the step, by lot, from the
// run's stat_lotevent.csv.
inline std::map<std::string, std::string> processStartsAt(const ScratchFolder& folder,
                                                          const std::string& step) {
  std::map<std::string, std::string> starts;
  for (const CsvRow& row : csvRows(folder.Read("stat_lotevent.csv"))) {
    if (row.at("Step") == step && !row.at("StartProcessTime").empty()) {
      starts[row.at("LotID")] = row.at("StartProcessTime");
    }
  }
  return starts;
}

// "step:wafers" of each step the lot finished, in the order of the run's
// stat_lotevent.csv.
inline std::vector<std::string> stepsRunIn(const ScratchFolder& folder, const std::string& lot) {
  std::vector<std::string> steps;
  for (const CsvRow& row : csvRows(folder.Read("stat_lotevent.csv"))) {
    if (row.at("LotID") == lot) steps.push_back(row.at("Step") + ":" + row.at("WaferQty"));
  }
  return steps;
}

// A "dd/mm/yyyy hh:mm:ss" cell as a key that sorts by time; empty for a
// cell that holds no such time.
inline std::string timeKey(const std::string& cell) {
  if (cell.size() < 19) return std::string();
  return cell.substr(6, 4) + cell.substr(3, 2) + cell.substr(0, 2) + cell.substr(10);
}

// The row of a period file whose period is `period` and whose name column
// holds `name`; an empty row and a test failure when there is none.
inline CsvRow periodRowIn(const std::vector<CsvRow>& rows, const std::string& period,
                          const std::string& nameColumn, const std::string& name) {
  for (const CsvRow& row : rows) {
    if (row.at("PeriodNumber") == period && row.at(nameColumn) == name) return row;
  }
  ADD_FAILURE() << "no row of " << name << " in period " << period;
  return {};
}
