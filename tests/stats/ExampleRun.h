#pragma once
// The example model run end to end from a scratch copy, with some of its
// table values changed, and the statistics files it leaves behind read as
// tables of cells.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "../support/WorkingDirectory.h"
#include "ScratchFolder.h"
#include "factory/FactoryState.h"
#include "kernel/LPManager.h"
#include "kernel/run/ProgramMain.h"
#include "model/ModelData.h"
#include "stats/StatManager.h"
#include "stats/TraceManager.h"

namespace example_run {

inline const std::filesystem::path kExample =
    std::filesystem::path(ZELMORIA_FIXTURES) / ".." / ".." / "examples" / "minimal";

// A statistics file: its header's column names and its rows of cells. The
// cells hold no commas.
class CsvFile {
 public:
  explicit CsvFile(const std::string& text) {
    std::istringstream lines(text);
    std::string line;
    if (std::getline(lines, line)) {
      const std::vector<std::string> names = Split(line);
      for (size_t i = 0; i < names.size(); ++i) columns_.emplace(names[i], i);
    }
    while (std::getline(lines, line)) rows_.push_back(Split(line));
  }
  size_t Rows() const { return rows_.size(); }
  // The cell of the named column; the test fails on a column the file lacks.
  const std::string& Cell(size_t row, const std::string& column) const {
    static const std::string kNone;
    const auto at = columns_.find(column);
    EXPECT_NE(at, columns_.end()) << column;
    if (at == columns_.end() || at->second >= rows_[row].size()) return kNone;
    return rows_[row][at->second];
  }
  int Number(size_t row, const std::string& column) const { return std::stoi(Cell(row, column)); }

 private:
  static std::vector<std::string> Split(const std::string& line) {
    std::vector<std::string> cells;
    std::string cell;
    std::istringstream in(line);
    while (std::getline(in, cell, ',')) cells.push_back(cell);
    if (!line.empty() && line.back() == ',') cells.emplace_back();
    return cells;
  }
  std::map<std::string, size_t> columns_;
  std::vector<std::vector<std::string>> rows_;
};

// Rewrites the KEY,VALUE table at path with the given values for its keys.
inline void SetValues(const std::string& path, const std::map<std::string, std::string>& values) {
  std::ifstream in(path);
  std::string line, text;
  while (std::getline(in, line)) {
    const std::string key = line.substr(0, line.find(','));
    const auto value = values.find(key);
    if (value != values.end()) line = key + "," + value->second;
    text += line + "\n";
  }
  in.close();
  std::ofstream(path) << text;
}

// Copies the example into folder, applies the values to its
// simulator_output and model_config tables, runs it with the process-wide
// objects fresh before and after, and gives back the exit code; output
// receives what it printed. prepare, when given, changes the copy further
// (adds tables) before the run.
inline int RunExampleCopy(const ScratchFolder& folder,
                          const std::map<std::string, std::string>& outputs,
                          const std::map<std::string, std::string>& config, std::string& output,
                          const std::function<void(const std::string&)>& prepare = {}) {
  std::filesystem::copy(kExample, folder.Path(), std::filesystem::copy_options::recursive);
  SetValues(folder.Path() + "/simulator_output.csv", outputs);
  SetValues(folder.Path() + "/model_config.csv", config);
  if (prepare) prepare(folder.Path());
  auto reset = [](const std::string& statsFolder) {
    ModelData::ResetForTests();
    FactoryState::ResetForTests();
    StatManager::ResetForTests(statsFolder);
    TraceManager::GetInstance().Reset();
    LPManager::init();
  };
  reset(folder.Path());
  int code;
  {
    WorkingDirectory inside(folder.Path());
    std::string name = "zelmoria";
    std::string model = folder.Path();
    char* argv[] = {name.data(), model.data(), nullptr};
    testing::internal::CaptureStdout();
    code = program_main(2, argv);
    output = testing::internal::GetCapturedStdout();
  }
  reset("");
  return code;
}

}  // namespace example_run
