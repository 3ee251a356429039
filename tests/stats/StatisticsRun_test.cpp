// A run of the example model, end to end, judged by its statistics files
// alone: every lot that started is either finished or still in the factory
// at the end, each with its row, and the lot events, WIP snapshots and
// product rows come one per step, per report interval and per period.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>

#include "ExampleRun.h"
#include "ScratchFolder.h"

namespace statistics_run_test {

namespace {

// The example runs through January 2024 with a report every 24 hours.
constexpr int kReportIntervals = 31;

using example_run::CsvFile;

// The example model, with the lot event and WIP files switched on, run once
// for the whole suite from a scratch copy.
class StatisticsRunTest : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    folder_ = new ScratchFolder();
    output_ = new std::string();
    code_ = example_run::RunExampleCopy(*folder_, {{"STAT_LOTEVENT", "1"}, {"STAT_WIP", "1"}}, {},
                                        *output_);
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

ScratchFolder* StatisticsRunTest::folder_ = nullptr;
int StatisticsRunTest::code_ = -1;
std::string* StatisticsRunTest::output_ = nullptr;

TEST_F(StatisticsRunTest, TheRunEndsNormallyWithoutStatisticsComplaints) {
  EXPECT_EQ(code_, 0) << *output_;
  EXPECT_EQ(output_->find("Trace Management"), std::string::npos) << *output_;
}

TEST_F(StatisticsRunTest, EveryLotStartedIsFinishedOrInTheFactoryAtTheEnd) {
  const CsvFile lots = File("stat_lot.csv");
  const CsvFile products = File("stat_product.csv");
  const CsvFile wip = File("stat_wip.csv");
  ASSERT_GT(lots.Rows(), 0u);

  // Lots started: those in the factory at the start and those released,
  // summed over the products' rows of the last period (each period covers
  // the run from its start).
  int lastPeriod = 0;
  for (size_t row = 0; row < products.Rows(); ++row)
    lastPeriod = std::max(lastPeriod, products.Number(row, "PeriodNumber"));
  int started = 0, completed = 0, scrapped = 0, endWip = 0;
  for (size_t row = 0; row < products.Rows(); ++row) {
    if (products.Number(row, "PeriodNumber") != lastPeriod) continue;
    started += products.Number(row, "StartWIPLots") + products.Number(row, "StartedLots");
    completed += products.Number(row, "CompletedLots");
    scrapped += products.Number(row, "ScrappedLots");
    endWip += products.Number(row, "EndWIPLots");
  }
  EXPECT_GT(completed, 0);
  EXPECT_GT(endWip, 0);
  EXPECT_EQ(started, completed + scrapped + endWip);

  // One stat_lot row per lot: finished (with its completion time) or still
  // in the factory.
  std::set<std::string> ids;
  int finished = 0, inFactory = 0;
  for (size_t row = 0; row < lots.Rows(); ++row) {
    ids.insert(lots.Cell(row, "LotID"));
    if (lots.Cell(row, "CompleteTime").empty())
      ++inFactory;
    else
      ++finished;
  }
  EXPECT_EQ(ids.size(), lots.Rows());
  EXPECT_EQ(static_cast<int>(lots.Rows()), started);
  EXPECT_EQ(finished, completed + scrapped);
  EXPECT_EQ(inFactory, endWip);

  // The last WIP snapshot lists the lots in the factory at the end.
  int lastSnapshot = 0;
  for (size_t row = 0; row < wip.Rows(); ++row)
    lastSnapshot = std::max(lastSnapshot, wip.Number(row, "PeriodNumber"));
  int lastSnapshotRows = 0;
  for (size_t row = 0; row < wip.Rows(); ++row)
    lastSnapshotRows += wip.Number(row, "PeriodNumber") == lastSnapshot;
  EXPECT_EQ(lastSnapshotRows, endWip);
}

TEST_F(StatisticsRunTest, EachCompletedStepHasOneLotEventRow) {
  const CsvFile lots = File("stat_lot.csv");
  const CsvFile events = File("stat_lotevent.csv");
  std::map<std::string, int> unloaded;  // lot -> rows of steps it left
  for (size_t row = 0; row < events.Rows(); ++row) {
    if (!events.Cell(row, "CompleteUnloadTime").empty()) ++unloaded[events.Cell(row, "LotID")];
  }
  int steps = 0, mismatches = 0;
  for (size_t row = 0; row < lots.Rows(); ++row) {
    const int completed = lots.Number(row, "StepCompleted");
    steps += completed;
    if (unloaded[lots.Cell(row, "LotID")] != completed) ++mismatches;
  }
  EXPECT_GT(steps, 0);
  EXPECT_EQ(mismatches, 0);
  int unloadedRows = 0;
  for (const auto& [lot, rows] : unloaded) unloadedRows += rows;
  EXPECT_EQ(unloadedRows, steps);
}

TEST_F(StatisticsRunTest, WipSnapshotsComeOnePerReportInterval) {
  const CsvFile wip = File("stat_wip.csv");
  std::map<int, std::set<std::string>> times;  // period number -> snapshot times
  for (size_t row = 0; row < wip.Rows(); ++row)
    times[wip.Number(row, "PeriodNumber")].insert(wip.Cell(row, "SnapshotTime"));
  // Periods 0, 1, ... with one snapshot time each, one per interval; the
  // end of the run, on the last interval's end, repeats none.
  ASSERT_EQ(times.size(), static_cast<size_t>(kReportIntervals));
  int expected = 0;
  for (const auto& [period, snapshots] : times) {
    EXPECT_EQ(period, expected++);
    EXPECT_EQ(snapshots.size(), 1u) << period;
  }
  EXPECT_EQ(*times.at(0).begin(), "02/01/2024 00:00:00");
  EXPECT_EQ(*times.at(kReportIntervals - 1).begin(), "01/02/2024 00:00:00");
}

TEST_F(StatisticsRunTest, ProductRowsComeOnePerProductAndPeriod) {
  const CsvFile products = File("stat_product.csv");
  std::map<int, std::set<std::string>> byPeriod;
  for (size_t row = 0; row < products.Rows(); ++row)
    byPeriod[products.Number(row, "PeriodNumber")].insert(products.Cell(row, "ProductName"));
  ASSERT_EQ(byPeriod.size(), static_cast<size_t>(kReportIntervals));
  int expected = 0;
  for (const auto& [period, names] : byPeriod) {
    EXPECT_EQ(period, expected++);
    EXPECT_EQ(names, (std::set<std::string>{"LOGIC_A", "MEMORY_B"})) << period;
  }
  EXPECT_EQ(products.Rows(), 2 * byPeriod.size());
}

}  // namespace

}  // namespace statistics_run_test
