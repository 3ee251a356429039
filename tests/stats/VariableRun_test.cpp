// The example model run with the third statistic variable on: its product x
// equipment-group collector writes one row per "<product>|<group>" value
// that saw lots, and its lots add up across the periods of the run.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>

#include "ExampleRun.h"
#include "ScratchFolder.h"

namespace variable_run_test {

namespace {

using example_run::CsvFile;

TEST(VariableRunTest, TheProductGroupVariableWritesARowPerProductAndGroup) {
  ScratchFolder folder;
  std::string output;
  const int code = example_run::RunExampleCopy(folder, {{"STAT_VARIABLE_3", "1"}},
                                               {{"STATISTICS_RESET", "1"}}, output);
  ASSERT_EQ(code, 0) << output;
  EXPECT_EQ(output.find("Trace Management"), std::string::npos) << output;
  ASSERT_TRUE(folder.Exists("stat_variable_3_0.csv"));
  EXPECT_FALSE(folder.Exists("stat_variable_1_0.csv"));
  const CsvFile rows(folder.Read("stat_variable_4_0.csv"));
  ASSERT_GT(rows.Rows(), 0u);

  std::set<std::string> names;
  std::map<std::string, int> lastEnd;  // by value: the end WIP of its last row
  int completed = 0;
  for (size_t row = 0; row < rows.Rows(); ++row) {
    const std::string name = rows.Cell(row, "VariableName");
    names.insert(name);
    EXPECT_EQ(name.find('|'), name.rfind('|')) << name;
    EXPECT_NE(name.find('|'), std::string::npos) << name;
    // With the reset each row starts from the WIP its value last ended with.
    const auto last = lastEnd.find(name);
    if (last != lastEnd.end()) {
      EXPECT_EQ(rows.Number(row, "StartWIPLots"), last->second) << name << " row " << row;
    }
    lastEnd[name] = rows.Number(row, "EndWIPLots");
    EXPECT_GE(rows.Number(row, "EndWIPLots"), 0) << name;
    completed += rows.Number(row, "CompletedLots");
  }
  EXPECT_EQ(names.count("LOGIC_A|DIFF"), 1u);
  EXPECT_GT(completed, 0);
}

}  // namespace

}  // namespace variable_run_test
