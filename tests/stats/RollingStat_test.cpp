// The rolling statistics through the statistics manager: the records of
// lots feed the collector, the hourly tick writes the rows and hands over
// the KPI records.
#include "stats/RollingStat.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <iterator>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "ScratchFolder.h"
#include "model/ModelData.h"
#include "model/OutputSwitches.h"
#include "stats/StatManager.h"
#include "stats/StatNameKind.h"

namespace rolling_stat_test {

namespace {

constexpr int64_t kStart = 1704067200;  // 01/01/2024 00:00:00 UTC
constexpr int64_t kEnd = kStart + 30 * 86400;
constexpr int64_t kDay = 86400;
constexpr int64_t kHour = 3600;
constexpr int32_t kFab = 3;
constexpr int32_t kProduct = 1;
constexpr int32_t kOther = 2;
constexpr int32_t kGroup = 40;

const char* const kProductHeader =
    "PeriodStartTime,PeriodEndTime,ProductName,ProductGroup,MoveLot,MoveWafer,CompletedLots,"
    "CompletedWafers,EndWIPLots,EndWIPWafers,DynamicFlowFactor,DynamicCycleTime,"
    "DailyGoingRate,RawProcessTime,RawProductStep,CompletedMainProcessWafersNonOpt,"
    "AvgTardiness,AvgWaferTardiness,TotalTardiness,TotalWaferTardiness,TotalTardyLot,"
    "TotalTardyWafer,TotalCycleTime,AvgCycleTime,TotalRemainingDue,AvgRemainingDue,"
    "StdRemainingDue,MinRemainingDue,MaxRemainingDue,TotalRemainingPtime,"
    "AvgRemainingProcessTime,StdRemainingProcessTime,MinRemainingProcessTime,"
    "MaxRemainingProcessTime,TotalWipTardy,AvgWipTardy,StdWipTardy,MinWipTardy,MaxWipTardy,"
    "WipTardyLot,WipTardyWafer,TotalWipSlack,AvgWipSlack,StdWipSlack,MinWipSlack,MaxWipSlack,"
    "WipSlackLot,WipSlackWafer,TotalOperationRemainingDue,AvgOperationRemainingDue,"
    "StdOperationRemainingDue,MinOperationRemainingDue,MaxOperationRemainingDue,"
    "TotalWipOperationTardy,AvgWipOperationTardy,StdWipOperationTardy,MinWipOperationTardy,"
    "MaxWipOperationTardy,WipOperationTardyLot,WipOperationTardyWafer,TotalWipOperationSlack,"
    "AvgWipOperationSlack,StdWipOperationSlack,MinWipOperationSlack,MaxWipOperationSlack,"
    "WipOperationSlackLot,WipOperationSlackWafer\n";
const char* const kFabHeader =
    "PeriodStartTime,PeriodEndTime,MoveLot,MoveWafer,CompletedLots,CompletedWafers,EndWIPLots,"
    "EndWIPWafers,DynamicFlowFactor,DynamicCycleTime,DailyGoingRate,AvgTardiness,"
    "AvgWaferTardiness,TotalTardiness,TotalWaferTardiness,TotalFaboutTardiness,TotalTardyLot,"
    "TotalTardyWafer,TotalCycleTime,AvgCycleTime,TotalRemainingDue,AvgRemainingDue,"
    "StdRemainingDue,MinRemainingDue,MaxRemainingDue,TotalRemainingPtime,"
    "AvgRemainingProcessTime,StdRemainingProcessTime,MinRemainingProcessTime,"
    "MaxRemainingProcessTime,TotalWipTardy,AvgWipTardy,StdWipTardy,MinWipTardy,MaxWipTardy,"
    "WipTardyLot,WipTardyWafer,TotalWipSlack,AvgWipSlack,StdWipSlack,MinWipSlack,MaxWipSlack,"
    "WipSlackLot,WipSlackWafer,TotalOperationRemainingDue,AvgOperationRemainingDue,"
    "StdOperationRemainingDue,MinOperationRemainingDue,MaxOperationRemainingDue,"
    "TotalWipOperationTardy,AvgWipOperationTardy,StdWipOperationTardy,MinWipOperationTardy,"
    "MaxWipOperationTardy,WipOperationTardyLot,WipOperationTardyWafer,TotalWipOperationSlack,"
    "AvgWipOperationSlack,StdWipOperationSlack,MinWipOperationSlack,MaxWipOperationSlack,"
    "WipOperationSlackLot,WipOperationSlackWafer\n";

std::vector<std::string> Split(const std::string& text, char separator) {
  std::vector<std::string> pieces;
  size_t start = 0;
  for (size_t at; (at = text.find(separator, start)) != std::string::npos; start = at + 1)
    pieces.push_back(text.substr(start, at - start));
  pieces.push_back(text.substr(start));
  return pieces;
}

// A rolling file read back: its column names and its rows of cells.
class Csv {
 public:
  explicit Csv(const std::string& text) {
    std::istringstream in(text);
    std::string line;
    if (std::getline(in, line)) names_ = Split(line, ',');
    while (std::getline(in, line)) rows_.push_back(Split(line, ','));
  }
  size_t Rows() const { return rows_.size(); }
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

// The process-wide manager with products kProduct (10 non-optional steps,
// raw process time 2 days) and kOther registered, and the rolling output on.
class RollingStatTest : public testing::Test {
 protected:
  void SetUp() override {
    ModelData::ResetForTests();
    StatManager::ResetForTests(out_.Path());
    stats_.Initialize(kStart, kEnd, false, false);
    stats_.SetName(STAT_NAME_FAB, kFab, "FAB3");
    stats_.SetName(STAT_NAME_PRODUCT, kProduct, "P1");
    stats_.SetName(STAT_NAME_PRODUCT, kOther, "P2");
    stats_.SetName(STAT_NAME_PRODUCT_GROUP, kGroup, "G40");
    stats_.SetName(STAT_NAME_PRODUCT_GROUP, kGroup + 1, "G41");
    Rolling().SetFabId(kFab);
    Rolling().AddProduct(kProduct, kGroup, 2.0, 10, false);
    Rolling().AddProduct(kOther, kGroup, 1.0, 5, false);
    stats_.EnableOutput(SWITCH_STAT_ROLLING);
    Rolling().SetKpiObserver([this](const FabKpi& fab, const ProductKpi& product) {
      fab_kpis_.push_back(fab);
      product_kpis_.push_back(product);
    });
  }
  void TearDown() override {
    StatManager::ResetForTests("");
    ModelData::ResetForTests();
  }

  RollingStat& Rolling() { return *stats_.GetRollingStat(); }

  // A lot record of kProduct, 25 wafers, due at kStart + 10 days.
  static StatRecord Record(StatEventType type, int64_t time, int32_t lot) {
    StatRecord r;
    r.type_ = type;
    r.time_ = time;
    r.lot_id_ = lot;
    r.fab_id_ = kFab;
    r.product_id_ = kProduct;
    r.product_group_id_ = kGroup;
    r.wafer_qty_ = 25;
    r.fab_due_date_ = kStart + 10 * kDay;
    r.total_raw_process_time_ = 2.0;
    r.step_target_mins_ = 1440.0;  // a day of cycle time left
    return r;
  }
  // The lot statistics complain about records without a route; their
  // lines are not the subject here.
  void Send(const StatRecord& r) {
    testing::internal::CaptureStdout();
    stats_.ProcessStatRecord(r);
    testing::internal::GetCapturedStdout();
  }
  void Release(int32_t lot, int64_t time) {
    Send(Record(StatEventType::START_LOT_EVENT, time, lot));
  }
  // Arrival, process start and end of one step.
  void Move(int32_t lot, int64_t start, int64_t end, bool optional = false) {
    StatRecord arrive = Record(StatEventType::LOT_TO_MACHSET_EVENT, start, lot);
    arrive.optional_step_ = optional;
    Send(arrive);
    StatRecord begin = Record(StatEventType::LOT_START_PROCESS_EVENT, start, lot);
    begin.optional_step_ = optional;
    Send(begin);
    Send(Record(StatEventType::LOT_COMPLETE_PROCESS_EVENT, end, lot));
  }
  void Complete(int32_t lot, int64_t time,
                StatEventType type = StatEventType::LOT_COMPLETE_ROUTE_EVENT) {
    Send(Record(type, time, lot));
  }
  void Tick(int64_t time) { Send(Record(StatEventType::ROLLING_STAT_FREQ_EVENT, time, -1)); }

  Csv Products() const { return Csv(out_.Read("stat_rolling_product.csv")); }
  Csv Fab() const { return Csv(out_.Read("stat_rolling_fab.csv")); }

  ScratchFolder out_;
  StatManager& stats_ = StatManager::GetInstance();
  std::vector<FabKpi> fab_kpis_;
  std::vector<ProductKpi> product_kpis_;
};

TEST_F(RollingStatTest, TheSwitchWritesBothHeadersAndOffLeavesNoTrace) {
  EXPECT_EQ(out_.Read("stat_rolling_product.csv"), kProductHeader);
  EXPECT_EQ(out_.Read("stat_rolling_fab.csv"), kFabHeader);
  EXPECT_EQ(Split(kProductHeader, ',').size(), 67u);
  EXPECT_EQ(Split(kFabHeader, ',').size(), 63u);

  TearDown();
  ModelData::ResetForTests();
  StatManager::ResetForTests(out_.Path() + "/off");
  stats_.Initialize(kStart, kEnd, false, false);
  std::filesystem::create_directories(out_.Path() + "/off");
  stats_.DisableOutput(SWITCH_STAT_ROLLING);
  int kpis = 0;
  Rolling().SetKpiObserver([&kpis](const FabKpi&, const ProductKpi&) { ++kpis; });
  Release(7, kStart);
  Move(7, kStart + 10, kStart + 20);
  Tick(kStart + kHour);
  EXPECT_EQ(out_.List("off"), "");
  EXPECT_EQ(kpis, 0);
  EXPECT_EQ(Rolling().GetPeriodNumber(), -1);
  EXPECT_EQ(Rolling().GetLotCount(), 0u);
}

TEST_F(RollingStatTest, TheWindowStartsAtTheRunStartForADayThenRollsWithTheTick) {
  struct Case {
    int64_t tick;
    const char* start;
    const char* end;
  };
  const Case cases[] = {
      {kStart + kHour, "01/01/2024 00:00:00", "01/01/2024 01:00:01"},
      {kStart + kDay - 1, "01/01/2024 00:00:00", "02/01/2024 00:00:00"},
      {kStart + kDay, "01/01/2024 00:00:01", "02/01/2024 00:00:01"},
      {kStart + kDay + kHour, "01/01/2024 01:00:01", "02/01/2024 01:00:01"},
      {kEnd, "30/01/2024 00:00:01", "31/01/2024 00:00:00"},
  };
  for (const Case& c : cases) Tick(c.tick);
  const Csv fab = Fab();
  ASSERT_EQ(fab.Rows(), std::size(cases));
  for (size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(cases[i].tick - kStart);
    EXPECT_EQ(fab.Cell(i, "PeriodStartTime"), cases[i].start);
    EXPECT_EQ(fab.Cell(i, "PeriodEndTime"), cases[i].end);
    EXPECT_EQ(fab_kpis_[i].At("period_number"), std::vector<std::string>{std::to_string(i)});
  }
  // The KPI carries the same instants in the agent's form.
  EXPECT_EQ(fab_kpis_[2].At("period_start_time")[0], "2024-01-01T00:00:01");
  EXPECT_EQ(fab_kpis_[4].At("period_end_time")[0], "2024-01-31T00:00:00");
  // No product is seen, yet every tick has its fab row and an empty product file.
  EXPECT_EQ(Products().Rows(), 0u);
  EXPECT_TRUE(product_kpis_[0].product_.empty());
}

TEST_F(RollingStatTest, AMoveOrCompletionAtTheWindowStartStaysAndASecondEarlierIsDroppedForGood) {
  const int64_t done = kStart + 2 * kDay;
  Release(1, kStart);
  Move(1, done - 100, done);
  Release(2, kStart);
  Complete(2, done);
  Tick(done + kDay - 1);  // the window starts at done
  Tick(done + kDay);      // the window starts a second after done
  Tick(done + kDay - 1);  // an earlier tick does not bring them back
  const Csv fab = Fab();
  ASSERT_EQ(fab.Rows(), 3u);
  EXPECT_EQ(fab.Cell(0, "MoveLot"), "1");
  EXPECT_EQ(fab.Cell(0, "CompletedLots"), "1");
  for (size_t row : {1u, 2u}) {
    EXPECT_EQ(fab.Cell(row, "MoveLot"), "0");
    EXPECT_EQ(fab.Cell(row, "CompletedLots"), "0");
  }
  EXPECT_TRUE(Rolling().GetMoves().empty());
  EXPECT_TRUE(Rolling().GetCompleted().empty());
}

// The moves of each product follow the window from tick to tick: those
// that ended before it leave, those since come in. Lot 1 is of P1, lot 2
// of P2; both stay in the fab, so every tick has both rows.
TEST_F(RollingStatTest, TheMoveCountsFollowTheWindowFromTickToTick) {
  Release(1, kStart);
  StatRecord other = Record(StatEventType::START_LOT_EVENT, kStart, 2);
  other.product_id_ = kOther;
  Send(other);
  struct Case {
    int64_t tick;
    const char* p1_moves;
    const char* p2_moves;
    const char* p2_non_opt_wafers;
    const char* fab_moves;
  };
  const Case cases[] = {
      {24 * kHour, "2", "1", "0", "3"},  // the optional move of P2 adds no wafers
      {25 * kHour + kHour / 2, "1", "1", "0", "2"},
      {26 * kHour + kHour / 2, "1", "1", "25", "2"},
      {30 * kHour, "0", "1", "25", "1"},
      {51 * kHour, "0", "0", "0", "0"},
  };
  Move(1, kStart + kHour / 2, kStart + kHour);
  Move(2, kStart + kHour + kHour / 2, kStart + 2 * kHour, true);
  Move(1, kStart + 4 * kHour, kStart + 5 * kHour);
  Tick(kStart + cases[0].tick);
  Tick(kStart + cases[1].tick);
  Move(2, kStart + 25 * kHour + 3 * kHour / 4, kStart + 26 * kHour);
  for (size_t i = 2; i < std::size(cases); ++i) Tick(kStart + cases[i].tick);

  const Csv p = Products();
  const Csv fab = Fab();
  ASSERT_EQ(p.Rows(), 2 * std::size(cases));
  for (size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(cases[i].tick / kHour);
    EXPECT_EQ(p.Cell(2 * i, "ProductName"), "P1");
    EXPECT_EQ(p.Cell(2 * i, "MoveLot"), cases[i].p1_moves);
    EXPECT_EQ(p.Cell(2 * i + 1, "MoveLot"), cases[i].p2_moves);
    EXPECT_EQ(p.Cell(2 * i + 1, "CompletedMainProcessWafersNonOpt"),
              cases[i].p2_non_opt_wafers);
    EXPECT_EQ(fab.Cell(i, "MoveLot"), cases[i].fab_moves);
  }
  EXPECT_TRUE(Rolling().GetMoves().empty());
}

// Two lots due in 10 days with a day of cycle time left, one of them in
// process for 12 hours of its 2 raw days; a third lot released after the
// tick is no WIP yet.
TEST_F(RollingStatTest, TheWipFiguresComeFromTheLotsReleasedByTheTick) {
  const int64_t t = kStart + 4 * kDay;
  Release(1, kStart);
  Release(2, kStart);
  StatRecord late = Record(StatEventType::START_LOT_EVENT, kStart, 3);
  late.fab_due_date_ = kStart + kDay;  // 3 days overdue at the tick
  late.step_target_mins_ = 2 * 1440.0;
  Send(late);
  Release(4, t + 1);
  Send(Record(StatEventType::LOT_TO_MACHSET_EVENT, t - kDay / 2, 2));
  Send(Record(StatEventType::LOT_START_PROCESS_EVENT, t - kDay / 2, 2));
  Tick(t);
  const Csv p = Products();
  ASSERT_EQ(p.Rows(), 1u);
  const std::map<std::string, std::string> expected = {
      {"ProductName", "P1"}, {"ProductGroup", "G40"}, {"EndWIPLots", "3"},
      {"EndWIPWafers", "75"},
      // remaining due: 6, 6 and -3 days
      {"TotalRemainingDue", "9.00"}, {"AvgRemainingDue", "3.00"}, {"StdRemainingDue", "5.20"},
      {"MinRemainingDue", "-3.00"}, {"MaxRemainingDue", "6.00"},
      // remaining raw process time: 2, 2 - 0.5 and 2 days
      {"TotalRemainingPtime", "5.50"}, {"MinRemainingProcessTime", "1.50"},
      {"TotalWipTardy", "3.00"}, {"WipTardyLot", "1.00"}, {"WipTardyWafer", "25.00"},
      {"TotalWipSlack", "12.00"}, {"WipSlackLot", "2.00"}, {"WipSlackWafer", "50.00"},
      // operation remaining due: 5, 5 and -5 days
      {"TotalOperationRemainingDue", "5.00"}, {"MinOperationRemainingDue", "-5.00"},
      {"TotalWipOperationTardy", "5.00"}, {"WipOperationTardyLot", "1.00"},
      {"TotalWipOperationSlack", "10.00"}, {"WipOperationSlackWafer", "50.00"},
  };
  for (const auto& [column, value] : expected) EXPECT_EQ(p.Cell(0, column), value) << column;
  const Csv fab = Fab();
  EXPECT_EQ(fab.Cell(0, "EndWIPLots"), "3");
  EXPECT_EQ(fab.Cell(0, "StdRemainingDue"), "5.20");
  EXPECT_EQ(fab_kpis_[0].At("total_remainingptime")[0], "5.50");
  EXPECT_EQ(fab_kpis_[0].At("std_wip_remaininingdue")[0], "5.20");
  EXPECT_EQ(product_kpis_[0].total_wip_op_slack_[0], "10.00");
}

TEST_F(RollingStatTest, EachProductsDeviationTakesItsOwnLotsAndTheFabsTakesThemAll) {
  // Lots of two products, interleaved in key order; remaining due at the
  // first tick: P1 6 and 2 days, P2 -2 and 4 days.
  const int64_t t = kStart + 4 * kDay;
  const struct {
    int32_t lot;
    int32_t product;
    int64_t due;
  } lots[] = {{1, kProduct, kStart + 10 * kDay},
              {2, kOther, kStart + 2 * kDay},
              {3, kProduct, kStart + 6 * kDay},
              {4, kOther, kStart + 8 * kDay}};
  for (const auto& lot : lots) {
    StatRecord r = Record(StatEventType::START_LOT_EVENT, kStart, lot.lot);
    r.product_id_ = lot.product;
    r.fab_due_date_ = lot.due;
    Send(r);
  }
  // A second tick an hour on shifts every sample alike: the deviations
  // start again and come out the same.
  for (int64_t tick : {t, t + 3600}) Tick(tick);
  const Csv p = Products();
  const Csv fab = Fab();
  ASSERT_EQ(p.Rows(), 4u);
  ASSERT_EQ(fab.Rows(), 2u);
  for (size_t tick = 0; tick < 2; ++tick) {
    const size_t p1 = 2 * tick;
    const size_t p2 = 2 * tick + 1;
    ASSERT_EQ(p.Cell(p1, "ProductName"), "P1");
    ASSERT_EQ(p.Cell(p2, "ProductName"), "P2");
    const struct {
      std::string got;
      const char* want;
    } cases[] = {
        {p.Cell(p1, "StdRemainingDue"), "2.83"},  // sqrt(8)
        {p.Cell(p2, "StdRemainingDue"), "4.24"},  // sqrt(18)
        {fab.Cell(tick, "StdRemainingDue"), "3.42"},  // sqrt(35 / 3)
        // P2's one tardy lot has no deviation; the fab's one neither.
        {p.Cell(p2, "StdWipTardy"), "0.00"},
        {fab.Cell(tick, "StdWipTardy"), "0.00"},
        // Slack 6 and 2 days, 4 days: P1 sqrt(8), the fab sqrt(8 / 2).
        {p.Cell(p1, "StdWipSlack"), "2.83"},
        {fab.Cell(tick, "StdWipSlack"), "2.00"},
    };
    for (const auto& c : cases) EXPECT_EQ(c.got, c.want) << "tick " << tick;
  }
  // Each side's extremes at the first tick; a side without lots shows none.
  const struct {
    std::string got;
    const char* want;
  } extremes[] = {
      {p.Cell(0, "MinWipSlack"), "2.00"},  {p.Cell(0, "MaxWipSlack"), "6.00"},
      {p.Cell(0, "MinWipTardy"), "0.00"},  {p.Cell(0, "MaxWipTardy"), "0.00"},
      {p.Cell(1, "MinWipTardy"), "2.00"},  {p.Cell(1, "MaxWipTardy"), "2.00"},
      {p.Cell(1, "MaxWipSlack"), "4.00"},  {fab.Cell(0, "MinWipSlack"), "2.00"},
      {fab.Cell(0, "MaxWipSlack"), "6.00"}, {fab.Cell(0, "MaxWipTardy"), "2.00"},
  };
  for (const auto& c : extremes) EXPECT_EQ(c.got, c.want);
}

// One product row per case, each with 20 non-optional main-process wafers
// moved and 50 wafers in the fab.
TEST_F(RollingStatTest, TheGoingRateNeedsStepsAndTheCycleTimeARawProcessTime) {
  struct Case {
    int32_t product;
    double raw_days;
    int32_t steps;
    bool returned;
    const char* rate;
    const char* cycle;
    const char* flow;
  };
  const Case cases[] = {
      {11, 2.0, 10, false, "2.00", "25.00", "12.50"},
      {12, 2.0, 0, false, "0.00", "0.00", "0.00"},
      {13, 0.0, 10, false, "2.00", "0.00", "0.00"},
      {14, 5.0, 4, true, "5.00", "10.00", "2.00"},
  };
  const int64_t t = kStart + kDay;
  int32_t lot = 100;
  for (const Case& c : cases) {
    Rolling().AddProduct(c.product, kGroup, c.raw_days, c.steps, c.returned);
    for (int i = 0; i < 2; ++i, ++lot) {
      StatRecord release = Record(StatEventType::START_LOT_EVENT, kStart, lot);
      release.product_id_ = c.product;
      Send(release);
      for (StatEventType type :
           {StatEventType::LOT_TO_MACHSET_EVENT, StatEventType::LOT_START_PROCESS_EVENT}) {
        StatRecord step = Record(type, kStart + 10, lot);
        step.wafer_qty_ = 10;
        Send(step);
      }
      Send(Record(StatEventType::LOT_COMPLETE_PROCESS_EVENT, kStart + 20, lot));
    }
  }
  // An optional step moves wafers but adds nothing to the going rate.
  Move(100, kStart + 30, kStart + 40, true);
  Tick(t);
  const Csv p = Products();
  ASSERT_EQ(p.Rows(), std::size(cases));
  for (size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(cases[i].product);
    EXPECT_EQ(p.Cell(i, "DailyGoingRate"), cases[i].rate);
    EXPECT_EQ(p.Cell(i, "DynamicCycleTime"), cases[i].cycle);
    EXPECT_EQ(p.Cell(i, "DynamicFlowFactor"), cases[i].flow);
    EXPECT_EQ(p.Cell(i, "CompletedMainProcessWafersNonOpt"), "20");
  }
  EXPECT_EQ(p.Cell(0, "MoveWafer"), "45");
  EXPECT_EQ(p.Cell(1, "RawProductStep"), "0.00");
  // The return product stays out of the fab's rate: (2 x 25 + 2 x 0) / 4.
  const Csv fab = Fab();
  EXPECT_EQ(fab.Cell(0, "DailyGoingRate"), "4.00");
  EXPECT_EQ(fab.Cell(0, "DynamicCycleTime"), "12.50");
  EXPECT_EQ(fab.Cell(0, "DynamicFlowFactor"), "6.25");
  EXPECT_EQ(fab.Cell(0, "MoveLot"), "9");
}

TEST_F(RollingStatTest, CompletedLotsGiveTardinessAndCycleTime) {
  const int64_t due = kStart + 10 * kDay;
  Release(1, kStart);
  Release(2, kStart);
  Release(3, kStart);
  Release(4, kStart);
  Complete(1, due - 12 * kHour);
  Complete(2, due);  // exactly on time: not tardy
  Complete(3, due + 6 * kHour);
  // A destroyed lot leaves the fab without counting.
  Complete(4, due + 6 * kHour, StatEventType::END_PRODUCT_CHAIN);
  Tick(due + 6 * kHour);
  const std::map<std::string, std::string> expected = {
      {"CompletedLots", "3"},      {"CompletedWafers", "75"},      {"EndWIPLots", "0"},
      {"TotalTardyLot", "1"},      {"TotalTardyWafer", "25"},      {"TotalTardiness", "0.25"},
      {"AvgTardiness", "0.08"},    {"TotalWaferTardiness", "6.25"}, {"AvgWaferTardiness", "0.08"},
      {"TotalCycleTime", "29.75"}, {"AvgCycleTime", "9.92"},
  };
  const Csv p = Products();
  const Csv fab = Fab();
  for (const auto& [column, value] : expected) {
    EXPECT_EQ(p.Cell(0, column), value) << column;
    EXPECT_EQ(fab.Cell(0, column), value) << column;
  }
  EXPECT_EQ(fab.Cell(0, "TotalFaboutTardiness"), "6.25");
  EXPECT_EQ(Rolling().GetLotCount(), 0u);
}

TEST_F(RollingStatTest, SplitsAndRepeatedReleasesKeepTheWaferCounts) {
  Release(1, kStart);
  StatRecord again = Record(StatEventType::START_LOT_EVENT, kStart + 5, 1);
  again.wafer_qty_ = 3;
  Send(again);  // a held lot released again stays as it was
  StatRecord split = Record(StatEventType::PERMANENT_LOT_SPLIT_EVENT, kStart + 10, 2);
  split.parent_lot_id_ = 1;
  split.wafer_qty_ = 5;
  Send(split);
  ASSERT_TRUE(Rolling().FindLot(1).has_value());
  ASSERT_TRUE(Rolling().FindLot(2).has_value());
  EXPECT_EQ(Rolling().FindLot(1)->wafers, 20);
  EXPECT_EQ(Rolling().FindLot(1)->release_time, kStart);
  EXPECT_EQ(Rolling().FindLot(2)->wafers, 5);
  Tick(kStart + kHour);
  EXPECT_EQ(Fab().Cell(0, "EndWIPWafers"), "25");
  EXPECT_EQ(Fab().Cell(0, "EndWIPLots"), "2");
}

// Scrap takes wafers off the lot and off its open step, never off a move
// already made; a lot scrapped to nothing leaves the WIP there and then,
// without counting as completed. Scrap records of 0 wafers (every step end
// writes one) and of lots not held change nothing.
TEST_F(RollingStatTest, ScrapLowersTheWafersAndALotScrappedToNothingLeavesUncounted) {
  auto scrap = [this](int32_t lot, int64_t time, int32_t wafers) {
    StatRecord r = Record(StatEventType::LOT_SCRAP_EVENT, time, lot);
    r.wafer_qty_ = wafers;
    Send(r);
  };
  Release(1, kStart);
  Release(2, kStart);
  Release(3, kStart);
  // Lot 1 loses 5 wafers while it waits at a step, so the step moves 20.
  Send(Record(StatEventType::LOT_TO_MACHSET_EVENT, kStart + 10, 1));
  scrap(1, kStart + 20, 5);
  ASSERT_TRUE(Rolling().FindOpenStep(1).has_value());
  EXPECT_EQ(Rolling().FindOpenStep(1)->wafers, 20);
  EXPECT_EQ(Rolling().FindLot(1)->wafers, 20);
  StatRecord begin = Record(StatEventType::LOT_START_PROCESS_EVENT, kStart + 30, 1);
  begin.wafer_qty_ = 20;
  Send(begin);
  Send(Record(StatEventType::LOT_COMPLETE_PROCESS_EVENT, kStart + 40, 1));
  // After its step has closed: the move keeps its 20 wafers.
  scrap(1, kStart + 50, 8);
  scrap(1, kStart + 60, 0);
  scrap(9, kStart + 60, 4);
  EXPECT_EQ(Rolling().FindLot(1)->wafers, 12);
  ASSERT_EQ(Rolling().GetMoves().size(), 1u);
  EXPECT_EQ(Rolling().GetMoves()[0].Wafers(), 20);
  // Lot 2 is scrapped whole after a move, lot 3 whole over two records
  // mid-step; a record of lot 2 afterwards finds nothing.
  Move(2, kStart + 100, kStart + 200);
  scrap(2, kStart + 210, 25);
  Send(Record(StatEventType::LOT_TO_MACHSET_EVENT, kStart + 300, 3));
  scrap(3, kStart + 310, 20);
  scrap(3, kStart + 320, 5);
  Complete(2, kStart + 400);
  EXPECT_FALSE(Rolling().FindLot(2).has_value());
  EXPECT_FALSE(Rolling().FindLot(3).has_value());
  EXPECT_EQ(Rolling().GetLotCount(), 1u);
  EXPECT_EQ(Rolling().GetOpenStepCount(), 0u);
  Tick(kStart + kHour);
  Complete(1, kStart + 2 * kHour);
  Tick(kStart + 3 * kHour);

  // The product's row and the fab's: before and after lot 1 completes.
  const std::map<std::string, std::pair<std::string, std::string>> expected = {
      {"MoveLot", {"2", "2"}},         {"MoveWafer", {"45", "45"}},
      {"CompletedLots", {"0", "1"}},   {"CompletedWafers", {"0", "12"}},
      {"EndWIPLots", {"1", "0"}},      {"EndWIPWafers", {"12", "0"}},
      {"WipSlackLot", {"1.00", "0.00"}}, {"WipSlackWafer", {"12.00", "0.00"}},
      {"TotalRemainingDue", {"9.96", "0.00"}},
  };
  const Csv p = Products();
  const Csv fab = Fab();
  ASSERT_EQ(p.Rows(), 2u);
  ASSERT_EQ(fab.Rows(), 2u);
  for (const auto& [column, values] : expected) {
    for (size_t row : {0u, 1u}) {
      const std::string& value = row == 0 ? values.first : values.second;
      EXPECT_EQ(p.Cell(row, column), value) << column << " row " << row;
      EXPECT_EQ(fab.Cell(row, column), value) << column << " row " << row;
    }
  }
}

// Moves are kept in the order their processing ended, whatever the order
// their records came in, each with its wafers and its exclusion; so again
// once the window has dropped every earlier move.
TEST_F(RollingStatTest, AMoveThatEndsOutOfOrderTakesItsPlaceInTheList) {
  for (int32_t lot = 1; lot <= 3; ++lot) Release(lot, kStart);
  Move(1, kStart + 10, kStart + 300);
  Move(2, kStart + 10, kStart + 100, true);
  Move(3, kStart + 10, kStart + 200);
  Move(1, kStart + 350, kStart + 400);
  auto endsAndFlags = [this] {
    std::vector<std::string> moves;
    for (const RollingStat::Move& m : Rolling().GetMoves())
      moves.push_back(std::to_string(m.end_time - kStart) + "/" + std::to_string(m.Wafers()) +
                      (m.Excluded() ? "x" : ""));
    return moves;
  };
  EXPECT_EQ(endsAndFlags(), (std::vector<std::string>{"100/25x", "200/25", "300/25", "400/25"}));
  Tick(kStart + 2 * kDay);  // the window drops them all
  EXPECT_TRUE(Rolling().GetMoves().empty());
  Move(2, kStart + 2 * kDay, kStart + 2 * kDay + 100);
  Move(3, kStart + 2 * kDay, kStart + 2 * kDay + 50, true);
  EXPECT_EQ(endsAndFlags(), (std::vector<std::string>{"172850/25x", "172900/25"}));
}

TEST_F(RollingStatTest, AStepFollowsItsLotThroughProcessingAndLeavesWithIt) {
  Release(1, kStart);
  Send(Record(StatEventType::LOT_TO_MACHSET_EVENT, kStart + 10, 1));
  ASSERT_TRUE(Rolling().FindOpenStep(1).has_value());
  EXPECT_FALSE(Rolling().FindOpenStep(1)->in_process);
  Send(Record(StatEventType::LOT_START_PROCESS_EVENT, kStart + 100, 1));
  EXPECT_TRUE(Rolling().FindLot(1)->in_process);
  EXPECT_EQ(Rolling().FindLot(1)->process_start, kStart + 100);
  // The step takes longer than the 2 raw days left: none is left.
  Send(Record(StatEventType::LOT_COMPLETE_PROCESS_EVENT, kStart + 100 + 3 * kDay, 1));
  EXPECT_EQ(Rolling().FindLot(1)->remaining_raw_process_time, 0);
  EXPECT_FALSE(Rolling().FindLot(1)->in_process);
  EXPECT_FALSE(Rolling().FindOpenStep(1).has_value());
  ASSERT_EQ(Rolling().GetMoves().size(), 1u);
  EXPECT_EQ(Rolling().GetMoves()[0].end_time, kStart + 100 + 3 * kDay);

  // A lot scrapped mid-step leaves with its step: a later process end of
  // the same lot number moves nothing.
  Send(Record(StatEventType::LOT_TO_MACHSET_EVENT, kStart + 4 * kDay, 1));
  Send(Record(StatEventType::LOT_START_PROCESS_EVENT, kStart + 4 * kDay, 1));
  Complete(1, kStart + 4 * kDay + 10);
  EXPECT_EQ(Rolling().GetOpenStepCount(), 0u);
  Send(Record(StatEventType::LOT_COMPLETE_PROCESS_EVENT, kStart + 4 * kDay + 20, 1));
  EXPECT_EQ(Rolling().GetMoves().size(), 1u);

  // Process records of a lot without an open step, or not held, change nothing.
  Send(Record(StatEventType::LOT_START_PROCESS_EVENT, kStart + 5 * kDay, 9));
  EXPECT_EQ(Rolling().GetLotCount(), 0u);
}

// A lot that leaves mid-process hands its entry to the next lot released:
// the newcomer starts with no step and none of the leaver's times.
TEST_F(RollingStatTest, ALotReleasedAfterAnotherLeftStartsClean) {
  Release(1, kStart);
  Send(Record(StatEventType::LOT_TO_MACHSET_EVENT, kStart + 10, 1));
  Send(Record(StatEventType::LOT_START_PROCESS_EVENT, kStart + 20, 1));
  Complete(1, kStart + 30);
  Release(2, kStart + 40);
  EXPECT_FALSE(Rolling().FindLot(1).has_value());
  EXPECT_FALSE(Rolling().FindOpenStep(2).has_value());
  const std::optional<RollingStat::LotRecord> lot = Rolling().FindLot(2);
  ASSERT_TRUE(lot.has_value());
  EXPECT_FALSE(lot->in_process);
  EXPECT_EQ(lot->process_start, 0);
  EXPECT_EQ(lot->end_time, 0);
  EXPECT_EQ(lot->release_time, kStart + 40);
  EXPECT_EQ(Rolling().GetLotCount(), 1u);
}

// Lots of one product carrying different groups: the WIP pass visits them
// in ascending key, so the row names the group of the highest key whatever
// the release order; moves and completions then name theirs.
TEST_F(RollingStatTest, TheGroupOfARowIsTheLastOneSeen) {
  for (int32_t lot : {9, 3, 6}) {
    StatRecord release = Record(StatEventType::START_LOT_EVENT, kStart, lot);
    release.product_group_id_ = lot == 9 ? kGroup + 1 : kGroup;
    Send(release);
  }
  Tick(kStart + kHour);
  Send(Record(StatEventType::LOT_TO_MACHSET_EVENT, kStart + 2 * kHour, 9));
  Send(Record(StatEventType::LOT_START_PROCESS_EVENT, kStart + 2 * kHour, 9));
  Send(Record(StatEventType::LOT_COMPLETE_PROCESS_EVENT, kStart + 2 * kHour, 9));
  Complete(6, kStart + 2 * kHour);
  Tick(kStart + 3 * kHour);
  const Csv p = Products();
  ASSERT_EQ(p.Rows(), 2u);
  EXPECT_EQ(p.Cell(0, "ProductGroup"), "G41");
  EXPECT_EQ(p.Cell(1, "ProductGroup"), "G40");  // the completion of lot 6 comes last
}

// One product row per product seen, in ascending id; the KPI records hold
// one element per row in every array they fill.
TEST_F(RollingStatTest, TheKpiRecordsCarryTheRowsFabFirst) {
  StatRecord other = Record(StatEventType::START_LOT_EVENT, kStart, 5);
  other.product_id_ = kOther;
  Send(other);
  Release(8, kStart);
  Move(8, kStart + 10, kStart + 20);
  Move(8, kStart + 30, kStart + 40);
  Complete(8, kStart + 50);
  Tick(kStart + kHour);

  const Csv p = Products();
  ASSERT_EQ(p.Rows(), 2u);
  EXPECT_EQ(p.Cell(0, "ProductName"), "P1");
  EXPECT_EQ(p.Cell(1, "ProductName"), "P2");

  ASSERT_EQ(product_kpis_.size(), 1u);
  const ProductKpi& product = product_kpis_[0];
  for (const ProductKpiArray& array : PRODUCT_KPI_ARRAYS) {
    const size_t expected = std::string(array.key) == "std_wafer_tardiness" ? 0 : 2;
    EXPECT_EQ((product.*array.values).size(), expected) << array.key;
  }
  EXPECT_EQ(product.product_, (std::vector<std::string>{"P1", "P2"}));
  EXPECT_EQ(product.product_group_[0], "G40");
  EXPECT_EQ(product.completed_layers_[0], "50");
  EXPECT_EQ(product.completed_lot_count_[0], "1");
  EXPECT_EQ(product.avg_fab_cycle_time_[0], "0.00");
  EXPECT_EQ(product.end_wip_wafers_[0], "0");
  EXPECT_EQ(product.avg_wip_wafers_[0], "0.000000");
  EXPECT_EQ(product.period_start_time_[1], "2024-01-01T00:00:00");

  ASSERT_EQ(fab_kpis_.size(), 1u);
  const FabKpi& fab = fab_kpis_[0];
  for (size_t key = 0; key < FAB_KPI_KEYS.size(); ++key)
    EXPECT_EQ(fab.values[key].size(), 1u) << FAB_KPI_KEYS[key];
  const std::map<std::string, std::string> expected = {
      {"fab", "FAB3"},           {"period_number", "0"},
      {"completed_wafers", "50"}, {"completed_lot_count", "2"},  // the moves
      {"end_wip_wafers", "25"},  {"avg_cycle_time", "0.00"},
      {"started_lot_count", "0"}, {"std_wafer_tardiness", "0.000000"},
      {"total_slack_wiplot", "1.00"}, {"completed_main_process_wafer_non_opt", "0"},
  };
  for (const auto& [key, value] : expected) EXPECT_EQ(fab.At(key)[0], value) << key;
}

}  // namespace

}  // namespace rolling_stat_test
