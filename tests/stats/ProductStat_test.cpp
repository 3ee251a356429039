/*
 * Feeds product records into ProductStat and checks what comes out: the rows of its CSV file, its
 * console lines and the KPI records given to an observer. A test fills an Input, hands it over
 * with Feed, closes the period with End and reads the file back as a Csv, whose cells it looks up
 * by column name. The fixture holds two collectors on one scratch folder, fab_ for stat_fab.csv
 * and daily_ for stat_inter_fab_report.csv, which treat figures from earlier periods differently.
 * StatManager and ModelData are shared singletons, so they are reset around each test. With two
 * fabs registered, a period adds two rows, so row 2 is FAB1 in the second period.
 */
#include "stats/ProductStat.h"

#include <gtest/gtest.h>

#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "ScratchFolder.h"
#include "ipc/IpcChannel.h"
#include "model/ModelData.h"
#include "stats/StatManager.h"

namespace product_stat_test {

namespace {

constexpr int64_t kStart = 1704067200;  // 01/01/2024 00:00:00 UTC
// Thirty days on is 31/01/2024 00:00:00, the end time the last period of the first test must show
// unchanged.
constexpr int64_t kEnd = kStart + 30 * 86400;
constexpr int64_t DAY = 86400;

// Compared byte for byte with the file, including the closing newline. It is also put in front of
// a file whose collector never wrote a header, so that Csv can still find its columns.
const char* const FAB_HEADER =
    "PeriodNumber,PeriodStartTime,PeriodEndTime,Fab,StartedLots,StartedWafers,CompletedLots,"
    "CompletedWafers,ScrappedLots,ScrappedWafers,AvgWIPLots,AvgWIPWafers,TotalCycleTime,"
    "AvgCycleTime,StdDevCycleTime,StartWIPLots,StartWIPWafers,EndWIPLots,EndWIPWafers,"
    "SplitWOMergeLots,StartedLayers,CompletedLayers,DynamicFlowFactor,DynamicCycleTime,"
    "DailyGoingRate,AvgWIPWafersHold,HoldCount,CompletedWaferLayers,"
    "CompletedMainProcessWafersNonOpt,StartedChainLots,StartedChainWafers,CompletedChainLots,"
    "CompletedChainWafers,TotalTardyLot,TotalTardyWafer,TotalTardiness,TotalWaferTardiness,"
    "AvgTardiness,AvgWaferTardiness,StdTardiness,StdWaferTardiness\n";

// Keeps empty pieces, so columns stay aligned: "a,,b" gives "a", "" and "b". A text without a
// separator comes back as one piece, and an empty text as one empty piece.
std::vector<std::string> Split(const std::string& text, char separator) {
  std::vector<std::string> pieces;
  size_t start = 0;
  for (size_t at; (at = text.find(separator, start)) != std::string::npos; start = at + 1)
    pieces.push_back(text.substr(start, at - start));
  // The loop stops at the last separator, so the piece after it is added here.
  pieces.push_back(text.substr(start));
  return pieces;
}

// A CSV file read back: its header names and its data rows.
class Csv {
 public:
  // getline drops the line ends, so the newline closing the file makes no extra row. An empty text
  // gives neither names nor rows.
  explicit Csv(const std::string& text) {
    std::istringstream in(text);
    std::string line;
    if (std::getline(in, line)) names_ = Split(line, ',');
    while (std::getline(in, line)) rows_.push_back(Split(line, ','));
  }
  // Counts data rows only; the header is held apart.
  size_t Rows() const { return rows_.size(); }
  const std::vector<std::string>& Row(size_t row) const { return rows_.at(row); }
  // An unknown column fails the test but lets it go on with an empty text. A row out of range, or
  // one shorter than the header, throws from at() instead.
  std::string Cell(size_t row, const std::string& name) const {
    for (size_t i = 0; i < names_.size(); ++i)
      if (names_[i] == name) return rows_.at(row).at(i);
    ADD_FAILURE() << "no column " << name;
    return {};
  }

 private:
  std::vector<std::string> names_;
  std::vector<std::vector<std::string>> rows_;
};

// Output captures cannot be nested, so the action must not itself call Printed or End.
std::string Printed(const std::function<void()>& action) {
  testing::internal::CaptureStdout();
  action();
  return testing::internal::GetCapturedStdout();
}

// One product record's values as the product statistics hand them over.
struct Input {
  // The defaults describe a record of fab 1 in which nothing happened, so a test names only the
  // fields it is about. Designated initializers must follow the declaration order, so moving a
  // field here can break the tests that name it.
  int32_t fab = 1;
  int32_t started_lots = 0, started_wafers = 0, completed_lots = 0, completed_wafers = 0;
  int32_t start_wip_lots = 0, start_wip_wafers = 0, end_wip_lots = 0, end_wip_wafers = 0;
  int32_t scrapped_lots = 0, scrapped_wafers = 0, split_lots = 0, main_wafers = 0;
  // WIP level multiplied by the time it lasted: 3 lots over half a day are 3 * DAY / 2
  // lot-seconds, and dividing by the period's length gives back 3.
  int64_t wip_lot_seconds = 0, wip_wafer_seconds = 0;
  int32_t started_layers = 0, completed_layers = 0;
  double flow_factor = 0.0;
  bool return_product = false;
  double going_rate = 0.0;
  std::vector<int64_t> cycle_times = {};
  int64_t hold_wafer_seconds = 0;
  int32_t hold_count = 0, wafer_layers = 0;
  int32_t started_chain_lots = 0, started_chain_wafers = 0;
  int32_t completed_chain_lots = 0, completed_chain_wafers = 0;
  std::vector<int64_t> tardiness = {};
  std::vector<int64_t> wafer_tardiness = {};
  int32_t tardy_lots = 0, tardy_wafers = 0;
  // When false, the record's WIP is left out while its other counts still add up.
  bool include_wip = true;
};

// The running figures of a list of samples, as the product statistics keep them.
SampleAggregate<int64_t> Figures(const std::vector<int64_t>& samples) {
  SampleAggregate<int64_t> figures;
  for (int64_t sample : samples) figures.Add(sample);
  return figures;
}

// The arguments go by position and many neighbours share a type, so a swapped pair would still
// compile. The literal 0 after the cycle times is an argument no Input field sets.
void Feed(ProductStat& stat, const Input& in, int32_t periodNumber) {
  stat.InsertProductInfo(
      in.fab, in.started_lots, in.started_wafers, in.completed_lots, in.completed_wafers,
      in.start_wip_lots, in.start_wip_wafers, in.end_wip_lots, in.end_wip_wafers,
      in.scrapped_lots, in.scrapped_wafers, in.split_lots, in.main_wafers, in.wip_lot_seconds,
      in.wip_wafer_seconds, in.started_layers, in.completed_layers, in.flow_factor,
      in.return_product, in.going_rate, Figures(in.cycle_times), 0, in.hold_wafer_seconds,
      in.hold_count, in.wafer_layers, in.started_chain_lots, in.started_chain_wafers,
      in.completed_chain_lots, in.completed_chain_wafers, Figures(in.tardiness),
      Figures(in.wafer_tardiness), in.tardy_lots, in.tardy_wafers, in.include_wip, periodNumber);
}

class ProductStatTest : public testing::Test {
 protected:
  ProductStatTest() : fab_(out_.Path(), "stat_fab.csv"), daily_(out_.Path(), "stat_inter_fab_report.csv") {}

  void SetUp() override {
    ModelData::ResetForTests();
    StatManager::ResetForTests(out_.Path());
    // The expected times depend on these bounds: a period starting at kStart or ending at kEnd
    // shows that time as it is, other starts and ends show one second later.
    StatManager::GetInstance().Initialize(kStart, kEnd, false, false);
    // Both collectors report into the same list, so an empty kpis_ after a daily period shows that
    // the daily report sent nothing.
    fab_.SetKpiObserver([this](const FabKpi& kpi) { kpis_.push_back(kpi); });
    daily_.SetKpiObserver([this](const FabKpi& kpi) { kpis_.push_back(kpi); });
    for (ProductStat* stat : {&fab_, &daily_}) {
      stat->WriteHeader();
      // Registered against the id order on purpose of the row checks: FAB1 coming first shows that
      // rows are sorted by id, not by registration.
      stat->AddFab(2, "FAB2");
      stat->AddFab(1, "FAB1");
    }
  }
  void TearDown() override {
    StatManager::ResetForTests("");
    ModelData::ResetForTests();
  }

  // Returns the console text of the period end. The duration is derived from the two times, so
  // equal times make a period of length zero.
  std::string End(ProductStat& stat, int64_t start, int64_t end, int32_t number,
                  bool reset = false) {
    return Printed([&] { stat.ProcessPeriodEnd(start, end, end - start, reset, number); });
  }
  // The result is a snapshot; rows written by a later End need a fresh call.
  Csv FabFile() const { return Csv(out_.Read("stat_fab.csv")); }
  Csv DailyFile() const { return Csv(out_.Read("stat_inter_fab_report.csv")); }

  // Declared before the collectors because members are built in declaration order and both take
  // their path from it.
  ScratchFolder out_;
  ProductStat fab_;
  ProductStat daily_;
  std::vector<FabKpi> kpis_;
};

TEST_F(ProductStatTest, FabsNeverFedWriteZeroRowsInIdOrderWithTheirConsoleLines) {
  // Expects one console line per fab. The line does not name its fab, so two idle fabs print the
  // same text twice.
  const std::string printed = End(fab_, kStart, kStart + DAY, 0);
  EXPECT_EQ(printed,
            "PERIOD START TIME: 01/01/2024 00:00:00 PERIOD END TIME: 02/01/2024 00:00:01 "
            "Started Wafer: 0 Completed Wafer:0 AvgWipLot: 0.00 AvgWipWafer: 0.00\n\n"
            "PERIOD START TIME: 01/01/2024 00:00:00 PERIOD END TIME: 02/01/2024 00:00:01 "
            "Started Wafer: 0 Completed Wafer:0 AvgWipLot: 0.00 AvgWipWafer: 0.00\n\n");
  // The 37 figures after the four columns for number, start, end and fab, which makes 41. Counts
  // print as 0, averages and values in days as 0.00.
  const std::string zeros =
      "0,0,0,0,0,0,0.00,0.00,0.00,0.00,0.00,0,0,0,0,0,0,0,0.00,0.00,0.00,0.00,0,0,0,0,0,0,0,0,0,"
      "0.00,0.00,0.00,0.00,0.00,0.00";
  EXPECT_EQ(out_.Read("stat_fab.csv"),
            std::string(FAB_HEADER) + "0,01/01/2024 00:00:00,02/01/2024 00:00:01,FAB1," + zeros +
                "\n0,01/01/2024 00:00:00,02/01/2024 00:00:01,FAB2," + zeros + "\n");
  EXPECT_EQ(Split(FAB_HEADER, ',').size(), 41u);

  // A later period shows its start a second on; one ending at the run's
  // end shows that very time.
  End(fab_, kStart + DAY, kEnd, 1);
  EXPECT_EQ(FabFile().Cell(2, "PeriodStartTime"), "02/01/2024 00:00:01");
  EXPECT_EQ(FabFile().Cell(2, "PeriodEndTime"), "31/01/2024 00:00:00");
}

TEST_F(ProductStatTest, UnknownFabsAreDroppedAndARegistrationReplacesTheFigures) {
  const std::string printed = Printed([&] { Feed(fab_, {.fab = 9, .started_lots = 4}, 0); });
  EXPECT_EQ(printed, "Trace Management [ProductStat]: InsertProductInfo: Fab ID not found: 9\n");
  Feed(fab_, {.fab = 1, .started_lots = 3}, 0);
  // Registering id 1 again replaces its entry: the new name shows, the 3 started lots are gone,
  // and there are still two rows.
  fab_.AddFab(1, "FAB1-NEW");
  End(fab_, kStart, kStart + DAY, 0);
  const Csv file = FabFile();
  ASSERT_EQ(file.Rows(), 2u);
  EXPECT_EQ(file.Cell(0, "Fab"), "FAB1-NEW");
  EXPECT_EQ(file.Cell(0, "StartedLots"), "0");
  EXPECT_EQ(file.Cell(1, "StartedLots"), "0");
}

TEST_F(ProductStatTest, ARowCarriesEveryFigureInItsUnit) {
  // Two products of fab 1, one a return product; half a day long period.
  Feed(fab_,
       {.started_lots = 2, .started_wafers = 50, .completed_lots = 1, .completed_wafers = 25,
        .start_wip_lots = 3, .start_wip_wafers = 75, .end_wip_lots = 4, .end_wip_wafers = 100,
        .scrapped_lots = 1, .scrapped_wafers = 2, .split_lots = 1, .main_wafers = 250,
        .wip_lot_seconds = 3 * DAY / 2, .wip_wafer_seconds = 40 * DAY / 2, .started_layers = 60,
        .completed_layers = 30, .flow_factor = 2.0, .going_rate = 10.0,
        .cycle_times = {DAY, 3 * DAY}, .hold_wafer_seconds = DAY / 4, .hold_count = 2,
        .wafer_layers = 750, .started_chain_lots = 1, .started_chain_wafers = 25,
        .completed_chain_lots = 1, .completed_chain_wafers = 24,
        .tardiness = {DAY / 2, 3 * DAY / 2}, .wafer_tardiness = {25 * DAY / 2},
        .tardy_lots = 2, .tardy_wafers = 50},
       0);
  Feed(fab_,
       {.started_lots = 1, .end_wip_lots = 1, .end_wip_wafers = 5, .flow_factor = 9.0,
        .return_product = true, .going_rate = 30.0, .cycle_times = {2 * DAY}},
       0);
  // The half-day period divides the fed seconds: 40 * DAY / 2 wafer-seconds give 40.00 wafers, and
  // DAY / 4 hold seconds give 0.50.
  End(fab_, kStart, kStart + DAY / 2, 0);
  const Csv file = FabFile();
  // Cycle times of 1, 3 and 2 days give total 6, mean 2 and deviation 1.00, since the squares are
  // divided by n - 1. Likewise tardiness of 0.5 and 1.5 days gives 0.71, where dividing by n would
  // give 0.50. The return product's lots and cycle time count, but its flow factor 9.0 and going
  // rate 30.0 must not show.
  const std::pair<const char*, const char*> expected[] = {
      {"StartedLots", "3"},           {"StartedWafers", "50"},
      {"CompletedLots", "1"},         {"CompletedWafers", "25"},
      {"ScrappedLots", "1"},          {"ScrappedWafers", "2"},
      {"AvgWIPLots", "3.00"},         {"AvgWIPWafers", "40.00"},
      {"TotalCycleTime", "6.00"},     {"AvgCycleTime", "2.00"},
      {"StdDevCycleTime", "1.00"},    {"StartWIPLots", "3"},
      {"StartWIPWafers", "75"},       {"EndWIPLots", "5"},
      {"EndWIPWafers", "105"},        {"SplitWOMergeLots", "1"},
      {"StartedLayers", "60"},        {"CompletedLayers", "30"},
      {"DynamicFlowFactor", "2.00"},  {"DynamicCycleTime", "0.00"},
      {"DailyGoingRate", "10.00"},    {"AvgWIPWafersHold", "0.50"},
      {"HoldCount", "2"},             {"CompletedWaferLayers", "750"},
      {"CompletedMainProcessWafersNonOpt", "250"},
      {"StartedChainLots", "1"},      {"StartedChainWafers", "25"},
      {"CompletedChainLots", "1"},    {"CompletedChainWafers", "24"},
      {"TotalTardyLot", "2"},         {"TotalTardyWafer", "50"},
      {"TotalTardiness", "2.00"},     {"TotalWaferTardiness", "12.50"},
      {"AvgTardiness", "1.00"},       {"AvgWaferTardiness", "12.50"},
      {"StdTardiness", "0.71"},       {"StdWaferTardiness", "0.00"},
  };
  for (const auto& [name, value] : expected) EXPECT_EQ(file.Cell(0, name), value) << name;

  // One cycle time: no spread, the mean is the total.
  Feed(fab_, {.cycle_times = {DAY / 2}}, 1);
  End(fab_, kStart + DAY / 2, kStart + DAY, 1);
  // The three cycle times of period 0 must not carry over, or the total would be 6.50.
  EXPECT_EQ(FabFile().Cell(2, "TotalCycleTime"), "0.50");
  EXPECT_EQ(FabFile().Cell(2, "AvgCycleTime"), "0.50");
  EXPECT_EQ(FabFile().Cell(2, "StdDevCycleTime"), "0.00");
}

TEST_F(ProductStatTest, TheFabReportRebuildsEachPeriodFromItsInputs) {
  // The inputs are totals since the statistics started: period 1 brings
  // period 0's figures again, and they must not count twice.
  for (bool reset : {false, true}) {
    SCOPED_TRACE(reset);
    ScratchFolder folder;
    ProductStat fab(folder.Path(), "stat_fab.csv");
    // One fab and no header written, so the file holds a single line per period.
    fab.AddFab(1, "FAB1");
    Feed(fab, {.started_lots = 2, .start_wip_lots = 5, .end_wip_lots = 6, .cycle_times = {DAY}},
         0);
    End(fab, kStart, kStart + DAY, 0, reset);
    Feed(fab,
         {.started_lots = 3, .start_wip_lots = 5, .end_wip_lots = 7, .cycle_times = {DAY, DAY}},
         1);
    End(fab, kStart, kStart + 2 * DAY, 1, reset);
    const Csv file(std::string(FAB_HEADER) + folder.Read("stat_fab.csv"));
    ASSERT_EQ(file.Rows(), 2u);
    // Adding the periods up would give 5 started lots, 3.00 days, and WIP of 10 and 13.
    EXPECT_EQ(file.Cell(1, "StartedLots"), "3");
    EXPECT_EQ(file.Cell(1, "TotalCycleTime"), "2.00");
    EXPECT_EQ(file.Cell(1, "StartWIPLots"), "5");
    EXPECT_EQ(file.Cell(1, "EndWIPLots"), "7");
  }
}

TEST_F(ProductStatTest, EachDayOfTheInterFabReportStandsAlone) {
  // Day 0: start WIP from the input, end WIP 4 lots.
  Feed(daily_, {.started_lots = 2, .start_wip_lots = 3, .end_wip_lots = 4,
                .wip_lot_seconds = 4 * DAY}, 0);
  End(daily_, kStart, kStart + DAY, 0);
  // An end report in between feeds counts without WIP; day 1's input
  // start WIP is no longer taken.
  Feed(daily_, {.started_lots = 1, .end_wip_lots = 99, .include_wip = false}, 1);
  Feed(daily_, {.started_lots = 1, .start_wip_lots = 50, .end_wip_lots = 5,
                .wip_lot_seconds = 5 * DAY}, 1);
  End(daily_, kStart + DAY, kStart + 2 * DAY, 1);
  const Csv file = DailyFile();
  ASSERT_EQ(file.Rows(), 4u);
  // Rows 0 and 2 are FAB1 on each day. On day 1 the two feeds add up to 2 started lots, the start
  // WIP is day 0's end of 4 instead of the 50 fed, and the 99 lots fed without WIP stay out of the
  // end WIP.
  const struct {
    size_t row;
    const char *started, *start_wip, *end_wip, *avg_wip;
  } cases[] = {{0, "2", "3", "4", "4.00"}, {2, "2", "4", "5", "5.00"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.row);
    EXPECT_EQ(file.Cell(c.row, "StartedLots"), c.started);
    EXPECT_EQ(file.Cell(c.row, "StartWIPLots"), c.start_wip);
    EXPECT_EQ(file.Cell(c.row, "EndWIPLots"), c.end_wip);
    EXPECT_EQ(file.Cell(c.row, "AvgWIPLots"), c.avg_wip);
  }
  EXPECT_TRUE(kpis_.empty());  // the daily report sends no KPI
}

TEST_F(ProductStatTest, APeriodOfLengthZeroWritesZeroAverages) {
  // The seconds are not zero, so the 0.00 must come from handling the zero length, not from an
  // empty sum.
  Feed(daily_, {.wip_lot_seconds = 10, .wip_wafer_seconds = 20, .hold_wafer_seconds = 5}, 0);
  End(daily_, kStart + DAY, kStart + DAY, 0);
  const Csv file = DailyFile();
  for (const char* name : {"AvgWIPLots", "AvgWIPWafers", "AvgWIPWafersHold"})
    EXPECT_EQ(file.Cell(0, name), "0.00") << name;
}

TEST_F(ProductStatTest, TheFabReportSendsOneKpiPerPeriodEndWithRowTexts) {
  Feed(fab_, {.started_lots = 2, .completed_wafers = 25, .end_wip_wafers = 40,
              .main_wafers = 7, .cycle_times = {DAY}}, 0);
  End(fab_, kStart + DAY, kStart + 2 * DAY, 3);
  // One record covers both fabs: values[i] holds a text per fab for key i, in id order.
  ASSERT_EQ(kpis_.size(), 1u);
  const FabKpi& kpi = kpis_[0];
  int unfilled = 0;
  for (size_t i = 0; i < FAB_KPI_KEYS.size(); ++i) {
    SCOPED_TRACE(FAB_KPI_KEYS[i]);
    ASSERT_EQ(kpi.values[i].size(), 2u);
    // "-1" marks a key this report does not fill.
    if (kpi.values[i][0] == "-1") ++unfilled;
  }
  // Adding a KPI key, or filling one more, changes this count.
  EXPECT_EQ(unfilled, 48);
  // Times use the ISO form here but carry the same one-second shift as the rows. The last three
  // are samples of unfilled keys.
  const std::pair<const char*, const char*> expected[] = {
      {"fab", "FAB1"},
      {"period_number", "3"},
      {"period_start_time", "2024-01-02T00:00:01"},
      {"period_end_time", "2024-01-03T00:00:01"},
      {"avg_cycle_time", "1.00"},
      {"avg_fab_cycle_time", "1.00"},
      {"std_cycle_time", "0.00"},
      {"completed_wafers", "25"},
      {"started_lot_count", "2"},
      {"end_wip_wafers", "40"},
      {"completed_main_process_wafer_non_opt", "7"},
      {"avg_dpml", "-1"},
      {"total_remainingptime", "-1"},
      {"total_slack_wip_op_wafer", "-1"},
  };
  for (const auto& [key, value] : expected) EXPECT_EQ(kpi.At(key)[0], value) << key;
  EXPECT_EQ(kpi.At("fab")[1], "FAB2");
  EXPECT_FALSE(IpcChannel::Instance().PushFabKPI(kpi));  // pipe interface off

  // A report without fabs still sends one, with empty arrays.
  ProductStat empty(out_.Path(), "stat_fab.csv");
  empty.SetKpiObserver([this](const FabKpi& k) { kpis_.push_back(k); });
  // This appends to kpis_ and may move its elements, so the reference kpi must not be used from
  // here on.
  End(empty, kStart, kStart + DAY, 0);
  ASSERT_EQ(kpis_.size(), 2u);
  for (const auto& values : kpis_[1].values) EXPECT_TRUE(values.empty());
}

}  // namespace

}  // namespace product_stat_test
