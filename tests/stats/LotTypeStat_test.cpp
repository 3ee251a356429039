/*
 * Drives the lot-type collector and checks the CSV rows it writes. Feed turns a sparse Input into
 * the long positional InsertProductInfo call, End closes a period, and Rows and Cell read
 * stat_lottype.csv back by column name. The fixture registers lot types 3 and 4, so a period end
 * writes rows for both even when nothing was fed. StatManager and ModelData are shared between
 * tests, which is why they are reset before and after each one.
 */
#include "stats/LotTypeStat.h"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "ScratchFolder.h"
#include "model/ModelData.h"
#include "stats/StatManager.h"

namespace lot_type_stat_test {

namespace {

constexpr int64_t kStart = 1704067200;  // 01/01/2024 00:00:00 UTC
constexpr int64_t kEnd = kStart + 30 * 86400;
constexpr int64_t DAY = 86400;

const char* const LOTTYPE_HEADER =
    "PeriodNumber,PeriodStartTime,PeriodEndTime,LotType,StartedLots,StartedWafers,"
    "CompletedLots,CompletedWafers,ScrappedLots,ScrappedWafers,AvgWIPLots,AvgWIPWafers,"
    "TotalCycleTime,AvgCycleTime,StdDevCycleTime,StartWIPLots,StartWIPWafers,EndWIPLots,"
    "EndWIPWafers,SplitWOMergeLots,StartedLayers,CompletedLayers,DynamicFlowFactor,"
    "DynamicCycleTime,DailyGoingRate,AvgWIPWafersHold,HoldCount,CompletedWaferLayers,"
    "CompletedMainProcessWafersNonOpt,IsReturnProduct,StartedChainLots,StartedChainWafers,"
    "CompletedChainLots,CompletedChainWafers\n";

// The piece after the last separator is added too, so n separators give n + 1 pieces and empty
// cells survive: the header's 33 commas make 34 columns.
std::vector<std::string> Split(const std::string& text, char separator) {
  std::vector<std::string> pieces;
  size_t start = 0;
  for (size_t at; (at = text.find(separator, start)) != std::string::npos; start = at + 1)
    pieces.push_back(text.substr(start, at - start));
  pieces.push_back(text.substr(start));
  return pieces;
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines = Split(text, '\n');
  // Text that ends in a newline leaves one empty last piece, which is no row. Empty text also
  // splits into one empty piece, so it gives no lines.
  if (!lines.empty() && lines.back().empty()) lines.pop_back();
  return lines;
}

// The cell of the named column in a row line.
std::string Cell(const std::string& line, const std::string& name) {
  const std::vector<std::string> names = Split(LOTTYPE_HEADER, ',');
  const std::vector<std::string> cells = Split(line, ',');
  // The header constant ends in a newline that stays attached to its last name, so the second
  // comparison is what finds CompletedChainWafers.
  for (size_t i = 0; i < names.size(); ++i)
    if (names[i] == name || names[i] == name + "\n") return cells.at(i);
  ADD_FAILURE() << "no column " << name;
  return {};
}

// Tests fill this with designated initializers, which must follow the declaration order; moving a
// field breaks the calls that name it. The default lot type is the registered "Production".
struct Input {
  int32_t lot_type = 3;
  int32_t started_lots = 0, completed_lots = 0;
  int32_t start_wip_lots = 0, end_wip_lots = 0;
  int64_t wip_lot_seconds = 0;
  double flow_factor = 0.0;
  bool return_product = false;
  double going_rate = 0.0;
  std::vector<int64_t> cycle_times = {};
  int32_t main_wafers = 0;
};

void Feed(LotTypeStat& stat, const Input& in) {
  SampleAggregate<int64_t> cycleTimes;
  for (int64_t sample : in.cycle_times) cycleTimes.Add(sample);
  // Arguments go by position with literal zeros between the fields. A changed parameter list that
  // still compiles would move a figure into another column.
  stat.InsertProductInfo(in.lot_type, in.started_lots, 0, in.completed_lots, 0, in.start_wip_lots,
                         0, in.end_wip_lots, 0, 0, 0, 0, in.wip_lot_seconds, 0, 0, 0,
                         in.flow_factor, in.return_product, in.going_rate, cycleTimes, 0, 0, 0,
                         0, in.main_wafers, 0, 0, 0, 0);
}

class LotTypeStatTest : public testing::Test {
 protected:
  // stat_ is built from the path of out_, so out_ has to stay declared first.
  LotTypeStatTest() : stat_(out_.Path()) {}
  void SetUp() override {
    ModelData::ResetForTests();
    StatManager::ResetForTests(out_.Path());
    StatManager::GetInstance().Initialize(kStart, kEnd, false, false);
    // Type 4 is registered before type 3, yet the tests expect Production first: the rows do not
    // follow the order of registration.
    stat_.AddLotType(4, "");
    stat_.AddLotType(3, "Production");
  }
  void TearDown() override {
    StatManager::ResetForTests("");
    ModelData::ResetForTests();
  }
  void End(int64_t start, int64_t end, int32_t number) {
    stat_.ProcessPeriodEnd(start, end, end - start, false, number);
  }
  std::vector<std::string> Rows() const { return Lines(out_.Read("stat_lottype.csv")); }

  ScratchFolder out_;
  LotTypeStat stat_;
};

TEST_F(LotTypeStatTest, LotTypesNeverFedWriteZeroRowsAndAnEmptyNameIsNA) {
  stat_.WriteHeader();
  End(kStart, kStart + DAY, 0);
  const std::string zeros =
      "0,0,0,0,0,0,0.00,0.00,0.00,0.00,0.00,0,0,0,0,0,0,0,0.00,0.00,0.00,0.00,0,0,0,0,0,0,0,0";
  // The end lies inside the 30-day window, so it is shown one second past midnight, while the
  // window's own start is shown unchanged.
  EXPECT_EQ(out_.Read("stat_lottype.csv"),
            std::string(LOTTYPE_HEADER) + "0,01/01/2024 00:00:00,02/01/2024 00:00:01,Production," +
                zeros + "\n0,01/01/2024 00:00:00,02/01/2024 00:00:01,N/A," + zeros + "\n");
  EXPECT_EQ(Split(LOTTYPE_HEADER, ',').size(), 34u);
}

TEST_F(LotTypeStatTest, ReturnProductsGetTheirOwnRowUnderTheSameName) {
  // No header written: the rows are appended all the same.
  Feed(stat_, {.started_lots = 2, .flow_factor = 2.0, .going_rate = 1.0});
  // The same lot type id with the return flag set keeps a separate record, so neither its 5 lots
  // nor its rates mix with the 2 lots above.
  Feed(stat_, {.started_lots = 5, .flow_factor = 4.0, .return_product = true, .going_rate = 3.0,
               .cycle_times = {DAY}});
  End(kStart, kStart + DAY, 0);
  End(kStart, kStart + 2 * DAY, 1);  // the return record stays, zeroed
  const std::vector<std::string> rows = Rows();
  // Three rows per period: Production, its return products, and N/A. Row 4 is therefore the return
  // row of the second period, which got no input.
  ASSERT_EQ(rows.size(), 6u);
  const struct {
    size_t row;
    const char *name, *is_return, *started, *flow, *rate, *cycle;
  } cases[] = {
      {0, "Production", "0", "2", "2.00", "1.00", "0.00"},
      {1, "Production", "1", "5", "4.00", "3.00", "1.00"},
      {2, "N/A", "0", "0", "0.00", "0.00", "0.00"},
      {4, "Production", "1", "0", "0.00", "0.00", "0.00"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.row);
    EXPECT_EQ(Cell(rows[c.row], "LotType"), c.name);
    EXPECT_EQ(Cell(rows[c.row], "IsReturnProduct"), c.is_return);
    EXPECT_EQ(Cell(rows[c.row], "StartedLots"), c.started);
    EXPECT_EQ(Cell(rows[c.row], "DynamicFlowFactor"), c.flow);
    EXPECT_EQ(Cell(rows[c.row], "DailyGoingRate"), c.rate);
    EXPECT_EQ(Cell(rows[c.row], "AvgCycleTime"), c.cycle);
  }
}

TEST_F(LotTypeStatTest, RowsWithoutAHeaderReplaceAnEarlierRunsFile) {
  // An earlier run left its rows; this run writes no header (switch off).
  std::ofstream(out_.Path() + "/stat_lottype.csv") << "9,earlier run\n";
  End(kStart, kStart + DAY, 0);
  End(kStart, kStart + 2 * DAY, 1);
  const std::vector<std::string> rows = Rows();
  // Two lot types over two periods. The first write has to drop the earlier run's line and the
  // second has to append; otherwise the count would be 5 or 2.
  ASSERT_EQ(rows.size(), 4u);
  EXPECT_EQ(Cell(rows[0], "PeriodNumber"), "0");
  EXPECT_EQ(Cell(rows[3], "PeriodNumber"), "1");
}

TEST_F(LotTypeStatTest, EachEndReportIsRebuiltFromItsInputs) {
  Feed(stat_, {.started_lots = 2, .completed_lots = 1, .start_wip_lots = 4, .end_wip_lots = 5,
               .wip_lot_seconds = 5 * DAY, .cycle_times = {DAY}});
  End(kStart, kStart + DAY, 0);
  // The next report brings the totals since the start again.
  Feed(stat_, {.started_lots = 3, .completed_lots = 2, .start_wip_lots = 4, .end_wip_lots = 5,
               .wip_lot_seconds = 12 * DAY, .cycle_times = {DAY, 3 * DAY}});
  End(kStart, kStart + 2 * DAY, 1);
  const std::vector<std::string> rows = Rows();
  ASSERT_EQ(rows.size(), 4u);
  // The second report stands alone, not added to the first: 12 lot-days over 2 days give 6.00
  // lots. Cycle times of 1 and 3 days give a total of 4.00, a mean of 2.00 and, dividing by n - 1,
  // a deviation of 1.41.
  const std::pair<const char*, const char*> expected[] = {
      {"PeriodNumber", "1"},    {"StartedLots", "3"},     {"CompletedLots", "2"},
      {"StartWIPLots", "4"},    {"EndWIPLots", "5"},      {"AvgWIPLots", "6.00"},
      {"TotalCycleTime", "4.00"}, {"AvgCycleTime", "2.00"}, {"StdDevCycleTime", "1.41"},
  };
  for (const auto& [name, value] : expected) EXPECT_EQ(Cell(rows[2], name), value) << name;

  testing::internal::CaptureStdout();
  // Type 8 was never registered, so the feed is answered with a trace line.
  Feed(stat_, {.lot_type = 8, .started_lots = 1});
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "Trace Management [LotTypeStat]: InsertProductInfo: Lot Type ID not found: 8\n");
}

}  // namespace

}  // namespace lot_type_stat_test
