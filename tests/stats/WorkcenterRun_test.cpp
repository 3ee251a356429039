// The example model run with the work-centre files on and the statistics
// reset at every report: one row per work centre and period, whose started
// lots are those of its equipment rows, and each period starting from the
// WIP the previous one ended with.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <utility>

#include "ExampleRun.h"
#include "ScratchFolder.h"

namespace workcenter_run_test {

namespace {

using example_run::CsvFile;

constexpr int kPeriods = 31;  // January 2024, a report every 24 hours

// The model runs once for the whole suite, in SetUpTestSuite, and both tests read the files it
// left behind. They may run in either order as long as neither writes to the folder. The statics
// are pointers so that TearDownTestSuite, and not program exit, decides when the folder goes.
class WorkcenterRunTest : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    folder_ = new ScratchFolder();
    output_ = new std::string();
    code_ = example_run::RunExampleCopy(*folder_, {{"STAT_WORKCENTER", "1"}},
                                        {{"STATISTICS_RESET", "1"}}, *output_);
  }
  static void TearDownTestSuite() {
    delete folder_;
    delete output_;
  }
  static CsvFile File(const std::string& name) { return CsvFile(folder_->Read(name)); }

  static ScratchFolder* folder_;
  static int code_;
  static std::string* output_;
};

ScratchFolder* WorkcenterRunTest::folder_ = nullptr;
// Starts at a failing value, so a run that was not made cannot pass for exit code 0.
int WorkcenterRunTest::code_ = -1;
std::string* WorkcenterRunTest::output_ = nullptr;

TEST_F(WorkcenterRunTest, EachPeriodHasOneRowPerWorkCentreMatchingItsEquipmentRows) {
  ASSERT_EQ(code_, 0) << *output_;
  EXPECT_EQ(output_->find("Trace Management"), std::string::npos) << *output_;
  const CsvFile centres = File("stat_workcenter_0.csv");
  const CsvFile eqpts = File("stat_workcenter_eqpt_0.csv");
  EXPECT_FALSE(folder_->Exists("stat_workcenter_1.csv"));

  using Key = std::pair<int, std::string>;  // period, work centre
  std::map<Key, int> startedOnEquipment;
  for (size_t row = 0; row < eqpts.Rows(); ++row) {
    // Several tools share a work centre, so their starts add up under one key; operator[] begins a
    // new key at 0.
    startedOnEquipment[{eqpts.Number(row, "PeriodNumber"), eqpts.Cell(row, "WorkCenter")}] +=
        eqpts.Number(row, "StartedLots");
  }
  std::map<int, std::set<std::string>> names;
  int started = 0;
  for (size_t row = 0; row < centres.Rows(); ++row) {
    const Key key{centres.Number(row, "PeriodNumber"), centres.Cell(row, "VariableName")};
    names[key.first].insert(key.second);
    // A centre without equipment rows in a period gets 0 from the map, so its own row must then
    // show 0 started lots as well.
    EXPECT_EQ(centres.Number(row, "StartedLots"), startedOnEquipment[key])
        << key.first << ' ' << key.second;
    EXPECT_EQ(centres.Cell(row, "Fab"), "");
    started += centres.Number(row, "StartedLots");
  }
  EXPECT_GT(started, 0);
  ASSERT_EQ(names.size(), static_cast<size_t>(kPeriods));
  const std::set<std::string> expected = {"Deposition", "Diffusion",     "Etch",    "Implant",
                                          "Litho",      "Metrology",     "Wet",
                                          "Planarization"};
  for (const auto& [period, inPeriod] : names) EXPECT_EQ(inPeriod, expected) << period;
  // The sets above would hide a centre written twice in one period; the row count does not: 8
  // centres over 31 periods make 248 rows.
  EXPECT_EQ(centres.Rows(), expected.size() * kPeriods);
}

TEST_F(WorkcenterRunTest, EachPeriodStartsFromTheLastEndWip) {
  const CsvFile centres = File("stat_workcenter_0.csv");
  // Relies on the file listing the periods in ascending order, so that the entry found here is
  // from the period just before.
  std::map<std::string, std::pair<int, int>> lastEnd;  // lots, wafers
  int checked = 0;
  for (size_t row = 0; row < centres.Rows(); ++row) {
    const std::string name = centres.Cell(row, "VariableName");
    const auto last = lastEnd.find(name);
    if (last != lastEnd.end()) {
      EXPECT_EQ(centres.Number(row, "StartWIPLots"), last->second.first) << row;
      EXPECT_EQ(centres.Number(row, "StartWIPWafers"), last->second.second) << row;
      ++checked;
    }
    lastEnd[name] = {centres.Number(row, "EndWIPLots"), centres.Number(row, "EndWIPWafers")};
  }
  // The first row of a centre has nothing to be compared with, which leaves 8 x 30 = 240
  // comparisons.
  EXPECT_EQ(checked, 8 * (kPeriods - 1));
}

}  // namespace

}  // namespace workcenter_run_test
