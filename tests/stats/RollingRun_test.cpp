// The example model run with the rolling statistics on: one fab row per
// hourly tick, the first one second before the end of the first report
// interval, and the fab's moves and completions the sums of its products'.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "ExampleRun.h"
#include "ScratchFolder.h"
#include "stats/StatUtil.h"

namespace rolling_run_test {

namespace {

using example_run::CsvFile;

constexpr int64_t kStart = 1704067200;  // 01/01/2024 00:00:00 UTC
constexpr int64_t kDays = 5;

TEST(RollingRunTest, EveryHourlyTickWritesAFabRowThatSumsItsProducts) {
  ScratchFolder folder;
  std::string output;
  const int code = example_run::RunExampleCopy(folder, {{"STAT_ROLLING", "1"}},
                                               {{"END_TIME", "06/01/2024 00:00:00"}}, output);
  ASSERT_EQ(code, 0) << output;
  const CsvFile fab(folder.Read("stat_rolling_fab.csv"));
  const CsvFile products(folder.Read("stat_rolling_product.csv"));

  // Ticks from a second before the first day's end, every hour up to the end.
  const int64_t first = kStart + 86400 - 1;
  const int64_t end = kStart + kDays * 86400;
  const size_t ticks = static_cast<size_t>((end - first) / 3600 + 1);
  ASSERT_EQ(fab.Rows(), ticks);
  EXPECT_EQ(fab.Cell(0, "PeriodStartTime"), "01/01/2024 00:00:00");
  EXPECT_EQ(fab.Cell(0, "PeriodEndTime"), TimeToString(first + 1));
  EXPECT_EQ(fab.Cell(1, "PeriodStartTime"), TimeToString(first + 3600 - 86400 + 1));

  std::map<std::string, int> moves, completed;  // by period end
  for (size_t row = 0; row < products.Rows(); ++row) {
    moves[products.Cell(row, "PeriodEndTime")] += products.Number(row, "MoveLot");
    completed[products.Cell(row, "PeriodEndTime")] += products.Number(row, "CompletedLots");
  }
  int totalMoves = 0;
  for (size_t row = 0; row < fab.Rows(); ++row) {
    const std::string tick = fab.Cell(row, "PeriodEndTime");
    SCOPED_TRACE(tick);
    EXPECT_EQ(fab.Number(row, "MoveLot"), moves[tick]);
    EXPECT_EQ(fab.Number(row, "CompletedLots"), completed[tick]);
    totalMoves += fab.Number(row, "MoveLot");
  }
  EXPECT_GT(totalMoves, 0);
}

}  // namespace

}  // namespace rolling_run_test
