// The example model run end to end with the three recipe files on, once
// with STATISTICS_RESET and once without: the recipe rows agree with the
// group rows they come from, and the run's completions are counted once.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "../support/WorkingDirectory.h"
#include "ScratchFolder.h"
#include "factory/FactoryState.h"
#include "kernel/LPManager.h"
#include "kernel/run/ProgramMain.h"
#include "model/ModelData.h"
#include "stats/StatManager.h"
#include "stats/TraceManager.h"

namespace recipe_stat_run_test {

namespace {

const std::filesystem::path kExample =
    std::filesystem::path(ZELMORIA_FIXTURES) / ".." / ".." / "examples" / "minimal";

// A statistics file as rows of named cells; the cells hold no commas.
class CsvFile {
 public:
  explicit CsvFile(const std::string& text) {
    std::istringstream lines(text);
    std::string line;
    if (std::getline(lines, line)) header_ = Split(line);
    while (std::getline(lines, line)) rows_.push_back(Split(line));
  }
  size_t Rows() const { return rows_.size(); }
  const std::string& Cell(size_t row, const std::string& column) const {
    static const std::string kNone;
    for (size_t i = 0; i < header_.size(); ++i) {
      if (header_[i] == column && i < rows_[row].size()) return rows_[row][i];
    }
    ADD_FAILURE() << "no column " << column;
    return kNone;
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
  std::vector<std::string> header_;
  std::vector<std::vector<std::string>> rows_;
};

// One run of a scratch copy of the example with the recipe files on.
struct ExampleRun {
  ScratchFolder folder;
  int code = -1;
  std::string output;
};

void SetValue(const std::string& path, const std::map<std::string, std::string>& values) {
  std::ifstream in(path);
  std::string line, text;
  while (std::getline(in, line)) {
    const std::string key = line.substr(0, line.find(','));
    if (const auto found = values.find(key); found != values.end())
      line = key + "," + found->second;
    text += line + "\n";
  }
  in.close();
  std::ofstream(path) << text;
}

void ResetSingletons(const std::string& folder) {
  ModelData::ResetForTests();
  FactoryState::ResetForTests();
  StatManager::ResetForTests(folder);
  TraceManager::GetInstance().Reset();
  LPManager::init();
}

std::unique_ptr<ExampleRun> RunExample(bool statisticsReset) {
  auto run = std::make_unique<ExampleRun>();
  const std::string path = run->folder.Path();
  std::filesystem::copy(kExample, path, std::filesystem::copy_options::recursive);
  SetValue(path + "/simulator_output.csv",
           {{"STAT_RECIPE", "1"}, {"STAT_RECIPEEQPT", "1"}, {"STAT_RECIPEEQPTGROUP", "1"}});
  SetValue(path + "/model_config.csv", {{"STATISTICS_RESET", statisticsReset ? "1" : "0"}});
  ResetSingletons(path);
  {
    WorkingDirectory inside(path);
    std::string name = "zelmoria";
    std::string model = path;
    char* argv[] = {name.data(), model.data(), nullptr};
    testing::internal::CaptureStdout();
    run->code = program_main(2, argv);
    run->output = testing::internal::GetCapturedStdout();
  }
  ResetSingletons("");
  return run;
}

// Completed lots by (period, recipe), summed over the rows of a file.
std::map<std::pair<int, std::string>, int> Completions(const CsvFile& file) {
  std::map<std::pair<int, std::string>, int> sums;
  for (size_t row = 0; row < file.Rows(); ++row) {
    sums[{file.Number(row, "PeriodNumber"), file.Cell(row, "RecipeName")}] +=
        file.Number(row, "CompletedLots");
  }
  return sums;
}

// Each run is made once, when a test first asks for it, and kept for the
// others.
const ExampleRun& Of(bool statisticsReset) {
  static std::unique_ptr<ExampleRun> runs[2];
  std::unique_ptr<ExampleRun>& run = runs[statisticsReset ? 1 : 0];
  if (!run) run = RunExample(statisticsReset);
  return *run;
}

CsvFile File(bool statisticsReset, const std::string& name) {
  return CsvFile(Of(statisticsReset).folder.Read(name));
}

class RecipeStatRunTest : public testing::TestWithParam<bool> {};

TEST_P(RecipeStatRunTest, RecipeRowsCompleteWhatTheirGroupRowsComplete) {
  const ExampleRun& run = Of(GetParam());
  ASSERT_EQ(run.code, 0) << run.output;
  // Every lot of the example arrives under the recipe it is unloaded at, so
  // the end WIP never falls below what the completions leave.
  EXPECT_EQ(run.output.find("less than 0"), std::string::npos) << run.output;

  const CsvFile recipes = File(GetParam(), "stat_recipe.csv");
  const CsvFile groups = File(GetParam(), "stat_eqptgroup_recipe.csv");
  const CsvFile tools = File(GetParam(), "stat_eqpt_recipe.csv");
  ASSERT_GT(recipes.Rows(), 0u);
  const auto byRecipe = Completions(recipes);
  EXPECT_EQ(byRecipe, Completions(groups));
  EXPECT_EQ(byRecipe, Completions(tools));
  int completed = 0;
  for (const auto& [key, lots] : byRecipe) completed += lots;
  EXPECT_GT(completed, 0);
}

INSTANTIATE_TEST_SUITE_P(StatisticsReset, RecipeStatRunTest, testing::Bool());

// The run does not depend on the reset: the periods of the run with it add
// up to the last period of the run without it, recipe by recipe.
TEST(RecipeStatWholeRunTest, ResetPeriodsAddUpToTheWholeRun) {
  std::map<std::string, int> perPeriod, wholeRun;
  for (const auto& [key, lots] : Completions(File(true, "stat_recipe.csv")))
    perPeriod[key.second] += lots;
  const auto cumulative = Completions(File(false, "stat_recipe.csv"));
  ASSERT_FALSE(cumulative.empty());
  const int lastPeriod = cumulative.rbegin()->first.first;
  for (const auto& [key, lots] : cumulative) {
    if (key.first == lastPeriod) wholeRun[key.second] = lots;
  }
  EXPECT_EQ(perPeriod, wholeRun);

  // The end WIP of one period is the start WIP of the next.
  const CsvFile recipes = File(true, "stat_recipe.csv");
  std::map<std::string, int> lastEnd;
  for (size_t row = 0; row < recipes.Rows(); ++row) {
    const std::string key = recipes.Cell(row, "RecipeName") + "|" + recipes.Cell(row, "Fab");
    if (const auto found = lastEnd.find(key); found != lastEnd.end()) {
      EXPECT_EQ(recipes.Number(row, "StartWIPLots"), found->second) << key << " row " << row;
    }
    lastEnd[key] = recipes.Number(row, "EndWIPLots");
  }
}

}  // namespace

}  // namespace recipe_stat_run_test
