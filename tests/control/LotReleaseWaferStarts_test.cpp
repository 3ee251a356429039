// Wafer starts: schedule and rate-based releases, their names, sampling,
// CONWIP and workload holds, and the releases the equipment asks for.
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "LotReleaseTestSupport.h"
#include "kernel/RunStop.h"
#include "model/Operation.h"
#include "model/OutputSwitches.h"
#include "model/SnapshotLot.h"
#include "stats/LotInfo.h"

namespace lot_release_wafer_starts_test {

namespace {

constexpr int64_t kHour = 3600;

TEST_F(LotReleaseTest, LotNamesAreConsecutiveAcrossEntriesAndRepeats) {
  AddRateEntry("A", kStart, kStart + 3 * kHour, 60);
  AddRateEntry("B", kStart + 30 * 60, kStart + 3 * kHour, 60, 3);
  AddScheduleEntry("C", kStart + 45 * 60);
  Build();
  const std::vector<Arrival> arrivals = RunRelease(kStart + 2 * kHour);

  // B's three streams start together, ranked by their repeat index.
  EXPECT_EQ(Names(arrivals),
            (std::vector<std::string>{"A;1", "B;2", "B;3", "B;4", "C", "A;6", "B;7", "B;8",
                                      "B;9", "A;10"}));
  EXPECT_EQ(Release().GetLotNameCounter(), 10);
  EXPECT_EQ(arrivals[0].time, kStart);
  EXPECT_EQ(arrivals[1].time, kStart + 30 * 60);
  EXPECT_EQ(CountRecords(StatEventType::START_LOT_EVENT), 10u);

  // Each new name has its number, and both registries know it.
  const int number = Model().GetLotNumber("B;7", LOT_NAME);
  ASSERT_GE(number, 0);
  EXPECT_EQ(TraceManager::GetInstance().GetName(STAT_NAME_LOT, number), "B;7");
  EXPECT_EQ(StatManager::GetInstance().GetName(STAT_NAME_LOT, number), "B;7");
}

TEST_F(LotReleaseTest, EntriesBeforeTheStartOrInTheSnapshotAreNeverReleased) {
  AddScheduleEntry("EARLY", kStart - kHour);
  AddRateEntry("EARLY_RATE", kStart - kHour, kStart + kDay, 60, 3);
  AddRateEntry("SNAP", kStart, kStart + kDay, 60, 3);
  AddScheduleEntry("OK", kStart + kHour);
  Model().AddSnapshotLot(new SnapshotLot("SNAP", product_, route_, step1_, kStart, kStart + kDay,
                                         25, 9999, "PROD"));
  Build();
  EXPECT_EQ(Release().GetPendingReleaseCount(product_), 1);
  EXPECT_EQ(Names(RunRelease(kStart + 2 * kDay)), std::vector<std::string>{"OK"});
}

TEST_F(LotReleaseTest, ReleaseBuildsTheLotAtItsFirstStep) {
  WaferStart* entry = AddScheduleEntry("L1", kStart + kHour, 12);
  entry->SetEndStep(step2_);
  entry->AddTargetScrap(step2_, 3);
  step1_->SetOdd(2880.0);
  Operation value("VA");  // the first step's statistic-variable value
  step1_->SetOperationSlot(0, &value);
  Build();
  const std::vector<Arrival> arrivals = RunRelease(kStart + kDay);
  ASSERT_EQ(arrivals.size(), 1u);
  EXPECT_EQ(arrivals[0].time, kStart + kHour);
  EXPECT_EQ(arrivals[0].step_id, step1_->GetId());

  const std::vector<Lot*> lots = ProductLots();
  ASSERT_EQ(lots.size(), 1u);
  const Lot* lot = lots[0];
  EXPECT_EQ(lot->GetQuantity(), 12);
  EXPECT_EQ(lot->GetReleaseTime(), kStart + kHour);
  EXPECT_EQ(lot->GetDueDate(), entry->GetDueDate());
  EXPECT_EQ(lot->GetWaferStartId(), entry->GetId());
  EXPECT_EQ(lot->GetEndStepId(), step2_->GetId());
  EXPECT_EQ(lot->GetTargetScrap(step2_->GetId()), 3);
  EXPECT_EQ(lot->GetGroupId(), group_->GetId());
  EXPECT_TRUE(manager_->HasPendingLotEvents(lot, LOT_TO_MACHSET_EVENT));
  // A release at the entry's start time restarts the product's count.
  EXPECT_EQ(FactoryState::Get()->GetProductReleaseCount(product_), 1u);
  // 43 then 'T' (84) then 58, all at the release.
  // The start record carries the remaining cycle time kept with the first
  // step, which the rolling statistics count from; the lot's records carry
  // the step's statistic-variable value, so the lot counts there.
  std::vector<StatEventType> types;
  for (const StatRecord* record : AllRecords()) {
    if (record->time_ != kStart + kHour) continue;
    types.push_back(record->type_);
    if (record->type_ != StatEventType::ADD_WORKLOAD_EVENT) {
      EXPECT_EQ(record->stat_var_1_id_, value.GetId());
    }
    if (record->type_ == StatEventType::START_LOT_EVENT) {
      EXPECT_EQ(record->step_target_mins_, 2880.0);
    }
  }
  EXPECT_EQ(types, (std::vector<StatEventType>{StatEventType::START_LOT_EVENT,
                                               StatEventType::ADD_WORKLOAD_EVENT,
                                               StatEventType::START_TRAVELLING_EVENT}));
}

// A hold rate on the route's first step holds a released lot there as it
// holds a lot moved there; a start-of-run lot waiting at the step is placed
// as its row says and draws nothing.
TEST_F(LotReleaseTest, TheFirstStepsHoldRateHoldsAReleasedLot) {
  struct Case {
    const char* name;
    double rate;       // HOLD_RATE, a constant draw of 1 against it; < 0: none
    int64_t expected;  // seconds the released lot is held
  };
  const Case cases[] = {
      {"always holds", 1.0, kHour},
      {"HOLD_RATE 0 never holds", 0.0, 0},
      {"no hold rate", -1.0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TearDown();
    SetUp();
    if (c.rate >= 0) {
      step1_->SetHold(Model().MakeDistribution("0", 1.0, c.rate),
                      Model().MakeDistribution("0", 60.0, 0));
    }
    AddScheduleEntry("L", kStart + kHour);
    auto* row = new WipLot(fab_, "W", product_, kStart - kDay, kStart + 5 * kDay, kStart - kHour,
                           25, step1_, WipLotState::Waiting);
    row->SetLotType("PROD");
    Model().AddWipLot(row);
    Model().AppendToList(row);
    Model().RegisterLotName("W", LOT_NAME);
    Build();

    // The release's events and the group's, in event order; the group
    // arrivals are seen before the group takes them.
    MachineSet& set = *manager_->GetMachineSet(group_->GetId());
    std::vector<std::pair<std::string, int64_t>> holds;
    while (!PriorityQ::isEmpty()) {
      SimEvent* ev = PriorityQ::removeTop();
      if (ev->time > kStart + kDay) break;
      if (ev->target != &Release() && ev->target != &set) continue;
      if (ev->type == LOT_TO_MACHSET_EVENT) {
        const LotToMachSetData& arrival = ev->as<LotToMachSetData>();
        holds.emplace_back(arrival.lot->GetName(), arrival.holdDuration);
      }
      ev->target->setSimTime(ev->time);
      ev->target->handleEvent(ev);
    }
    EXPECT_EQ(holds, (std::vector<std::pair<std::string, int64_t>>{{"W", 0}, {"L", c.expected}}));

    // The released lot's records: its hold starts when it reaches the group
    // and ends when it joins the queue, as at any later step.
    std::vector<std::pair<StatEventType, int64_t>> records;
    for (const StatRecord* record : AllRecords()) {
      if (record->lot_name_id_ != Model().GetLotNumber("L", LOT_NAME)) continue;
      if (record->type_ == StatEventType::ADD_WORKLOAD_EVENT) continue;
      records.emplace_back(record->type_, record->time_);
    }
    std::vector<std::pair<StatEventType, int64_t>> expected{
        {StatEventType::START_LOT_EVENT, kStart + kHour},
        {StatEventType::START_TRAVELLING_EVENT, kStart + kHour},
        {StatEventType::LOT_TO_MACHSET_EVENT, kStart + kHour}};
    if (c.expected > 0) {
      expected.emplace_back(StatEventType::LOT_START_HOLD_EVENT, kStart + kHour);
      expected.emplace_back(StatEventType::LOT_END_HOLD_EVENT, kStart + kHour + c.expected);
    }
    EXPECT_EQ(records, expected);
    const Lot* lot = ProductLots().size() == 2 ? ProductLots()[1] : nullptr;
    ASSERT_NE(lot, nullptr);
    EXPECT_EQ(lot->GetName(), "L");
    EXPECT_FALSE(lot->IsOnHold());
  }
}

TEST_F(LotReleaseTest, ALotSampledOutAtEveryStepNeverEntersAndEndsItsStream) {
  // A draw of 0 never passes a sampling test.
  step1_->SetSampling(Constant(0), 0);
  step2_->SetSampling(Constant(0), 0);
  AddRateEntry("S", kStart, kStart + kDay, 60);
  Build();
  EXPECT_TRUE(RunRelease(kStart + kDay).empty());
  EXPECT_TRUE(ProductLots().empty());
  EXPECT_EQ(RecordTypes(), (std::vector<StatEventType>{
                       StatEventType::START_LOT_EVENT, StatEventType::LOT_SKIP_STEP_EVENT,
                       StatEventType::LOT_SKIP_STEP_EVENT, StatEventType::LOT_COMPLETE_ROUTE_EVENT}));
  EXPECT_EQ(Release().GetPendingReleaseCount(product_), 0);
}

TEST_F(LotReleaseTest, ALotSampledOutAtEveryStepCompletesInTheStatisticsAtItsRelease) {
  step1_->SetSampling(Constant(0), 0);
  step2_->SetSampling(Constant(0), 0);
  AddScheduleEntry("Z", kStart + 3 * kHour);
  StatManager& stats = StatManager::GetInstance();
  stats.Initialize(kStart, kStart + 30 * kDay, false, false);
  stats.EnableOutput(SWITCH_STAT_LOT);
  Build();
  RunRelease(kStart + kDay);
  testing::internal::CaptureStdout();
  for (const StatRecord* record : AllRecords()) stats.ProcessStatRecord(*record);
  stats.GetLotInfo()->FlushLotStat();
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(out.find("Invalid Time"), std::string::npos) << out;

  // The lot never moved out of a step: it completes when it is released,
  // after no time in the fab.
  std::ifstream file(folder_.Path() + "/stat_lot.csv");
  std::string header;
  std::string row;
  std::getline(file, header);
  ASSERT_TRUE(std::getline(file, row));
  std::vector<std::string> cells;
  std::stringstream cut(row);
  for (std::string cell; std::getline(cut, cell, ',');) cells.push_back(cell);
  ASSERT_GT(cells.size(), 6u) << row;
  EXPECT_EQ(cells[3], "01/01/2024 03:00:00");  // FabStartTime
  EXPECT_EQ(cells[4], "01/01/2024 03:00:00");  // CompleteTime
  EXPECT_EQ(cells[5], "");                     // TotalFabCycleTime, none
  EXPECT_EQ(cells[6], "0.00");                 // TotalCycleTime
  EXPECT_FALSE(std::getline(file, row));
}

TEST_F(LotReleaseTest, SampledOutStepsAreSkippedAndSamplingSizeLimitsTheWafers) {
  step1_->SetSampling(Constant(0), 0);
  step2_->SetSampling(Constant(1), 5);  // draws 1: performed, 5 wafers of 25
  AddScheduleEntry("L", kStart);
  Build();
  const std::vector<Arrival> arrivals = RunRelease(kStart);
  ASSERT_EQ(arrivals.size(), 1u);
  EXPECT_EQ(arrivals[0].step_id, step2_->GetId());
  const Lot* lot = ProductLots().at(0);
  EXPECT_EQ(lot->GetQuantity(), 5);
  EXPECT_EQ(lot->GetSavedQuantity(), 25);
  EXPECT_EQ(CountRecords(StatEventType::LOT_SKIP_STEP_EVENT), 1u);
  // The fab counts the lot's start with every wafer, not with the sample.
  for (const StatRecord* record : AllRecords()) {
    if (record->type_ == StatEventType::START_LOT_EVENT) {
      EXPECT_EQ(record->wafer_qty_, 25);
    }
  }
}

TEST_F(LotReleaseTest, ConwipHoldsTheRateUntilALotLeaves) {
  WaferStart* entry = AddRateEntry("W", kStart, kStart + 10 * kDay, 60);
  entry->SetWipCap(2);
  Build();
  EXPECT_EQ(Names(RunRelease(kStart + 5 * kHour)), (std::vector<std::string>{"W;1", "W;2"}));
  EXPECT_EQ(Release().GetPendingReleaseCount(product_), 0);

  // One of two lots leaves at +5h: the next release comes at once.
  FactoryState::Get()->AdvanceTime(kStart + 5 * kHour, "test");
  Lot* leaving = ProductLots().at(0);
  Release().ReleaseOnLotExit(leaving);
  EXPECT_EQ(Release().GetPendingReleaseCount(product_), 1);
  manager_->ForgetLotEvents(leaving);
  FactoryState::Get()->RemoveLot(leaving);
  const std::vector<Arrival> later = RunRelease(kStart + 6 * kHour);
  ASSERT_EQ(later.size(), 1u);
  EXPECT_EQ(later[0].lot, "W;3");
  EXPECT_EQ(later[0].time, kStart + 5 * kHour);
}

TEST_F(LotReleaseTest, ClosedLoopReleaseWaitsOneRatePeriodPerPendingRelease) {
  WaferStart* entry = AddRateEntry("W", kStart, kStart + 10 * kDay, 60);
  entry->SetWipCap(2);
  Build();
  RunRelease(kStart + kHour);  // W;1 at start, W;2 at +1h; the rate stops
  FactoryState::Get()->AdvanceTime(kStart + kHour + 600, "test");
  const std::vector<Lot*> lots = ProductLots();
  // Ten minutes after the last entry: max(now, last + 60 min).
  Release().ReleaseOnLotExit(lots[0]);
  // A second exit while that release is pending goes one period later.
  Release().ReleaseOnLotExit(lots[1]);
  std::vector<int64_t> times;
  while (!PriorityQ::isEmpty()) {
    SimEvent* ev = PriorityQ::removeTop();
    if (ev->type == RELEASE_LOT_EVENT) times.push_back(ev->time);
  }
  EXPECT_EQ(times, (std::vector<int64_t>{kStart + 2 * kHour, kStart + 3 * kHour}));
}

TEST_F(LotReleaseTest, ClosedLoopReleaseNeverComesAtOrAfterTheEntrysEnd) {
  // W;1 at the start and W;2 an hour later fill the limit of 2. Two exits
  // ten minutes after W;2 ask for releases at +2 h and, one rate period
  // later, +3 h: only those before the entry's end are made.
  struct Case {
    const char* name;
    int64_t end;
    std::vector<int64_t> releases;
  };
  const Case cases[] = {
      {"both before the end", kStart + 3 * kHour + 1, {kStart + 2 * kHour, kStart + 3 * kHour}},
      {"the second at the end", kStart + 3 * kHour, {kStart + 2 * kHour}},
      {"the first at the end", kStart + 2 * kHour, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TearDown();
    SetUp();
    WaferStart* entry = AddRateEntry("W", kStart, c.end, 60);
    entry->SetWipCap(2);
    Build();
    EXPECT_EQ(Names(RunRelease(kStart + kHour)), (std::vector<std::string>{"W;1", "W;2"}));
    FactoryState::Get()->AdvanceTime(kStart + kHour + 600, "test");
    const std::vector<Lot*> lots = ProductLots();
    ASSERT_EQ(lots.size(), 2u);
    Release().ReleaseOnLotExit(lots[0]);
    Release().ReleaseOnLotExit(lots[1]);
    EXPECT_EQ(Release().GetPendingReleaseCount(product_), static_cast<int>(c.releases.size()));
    std::vector<int64_t> times;
    while (!PriorityQ::isEmpty()) {
      SimEvent* ev = PriorityQ::removeTop();
      if (ev->type == RELEASE_LOT_EVENT) times.push_back(ev->time);
    }
    EXPECT_EQ(times, c.releases);
  }
}

// A spacing of 0 minutes, and a draw below one second: both release in the
// same instant. The thousandth such release in a row ends the run, naming the
// row the entry was read from, instead of looping without the clock moving.
class ZeroSpacingTest : public LotReleaseTest, public testing::WithParamInterface<double> {};

TEST_P(ZeroSpacingTest, AStreamReleasingInOneInstantStopsTheRun) {
  WaferStart* entry = AddRateEntry("Z", kStart, kStart + kDay, GetParam());
  entry->SetSourceRow("wafer_start_dist.csv line 4");
  Build();
  testing::internal::CaptureStdout();
  int code = -1;
  try {
    RunRelease(kStart + kDay);
  } catch (const RunStop& stop) {
    code = stop.code();
  }
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(code, 2);
  EXPECT_NE(out.find("*DATA_ERROR* wafer_start_dist.csv line 4: wafer start Z released 1000 "
                     "times in a row without time passing between releases"),
            std::string::npos)
      << out;
  EXPECT_EQ(Release().GetLotNameCounter(), 1000);
}

INSTANTIATE_TEST_SUITE_P(ZeroAndSubSecond, ZeroSpacingTest, testing::Values(0.0, 0.001));

TEST_F(LotReleaseTest, WorkloadLimitHoldsTheEntryUntilTheWorkloadDrops) {
  product_->SetWorkloadGroup(group_);
  product_->SetWorkloadTotal(10);
  WaferStart* entry = AddRateEntry("WL", kStart, kStart + kDay, 60);
  entry->SetGroupValue(group_, 15);
  Build();
  testing::internal::CaptureStdout();
  EXPECT_EQ(Names(RunRelease(kStart + 3 * kHour)), std::vector<std::string>{"WL;1"});
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_NE(out.find("==WorkloadExceed==,2024-01-01 00:00:00,P1,10.000000,10.000000"),
            std::string::npos)
      << out;
  EXPECT_EQ(CountRecords(StatEventType::CHECK_WORKLOAD_EVENT), 1u);
  EXPECT_EQ(Release().CountHeldWaferStarts(product_), 1u);

  // Still too much work: the entry stays held.
  Release().ReleaseHeldLot(product_, 6, kStart + 4 * kHour);
  EXPECT_EQ(Release().CountHeldWaferStarts(product_), 1u);
  Release().ReleaseHeldLot(product_, 5, kStart + 4 * kHour);
  EXPECT_EQ(Release().CountHeldWaferStarts(product_), 0u);
  const std::vector<Arrival> later = RunRelease(kStart + 4 * kHour);
  ASSERT_EQ(later.size(), 1u);
  EXPECT_EQ(later[0].lot, "WL;2");
  EXPECT_EQ(later[0].time, kStart + 4 * kHour);
}

TEST_F(LotReleaseTest, ExtraLotIsAnEntryOfItsOwnReleasedOnce) {
  Build();
  Lot* scrapped = NewLot("X", step1_);
  scrapped->SetProductId(product_->GetId());
  scrapped->SetPriority(7);
  Release().ReleaseExtraLot(scrapped, kStart + kHour, 4);
  Release().ReleaseExtraLot(scrapped, kStart + kHour, 4);
  const std::vector<Arrival> arrivals = RunRelease(kStart + kDay);
  EXPECT_EQ(Names(arrivals), (std::vector<std::string>{"P1;1", "P1;2"}));
  const Lot* lot = ProductLots().at(0);
  EXPECT_EQ(lot->GetQuantity(), 4);
  EXPECT_EQ(lot->GetPriority(), 7);
  EXPECT_EQ(lot->GetDueDate(), kStart + kHour + 10 * kDay);
}

TEST_F(LotReleaseTest, ChangeWaferStartMovesTheScheduledRelease) {
  WaferStart* entry = AddScheduleEntry("CH", kStart + kHour);
  Build();
  EXPECT_TRUE(Release().ChangeWaferStart(entry->GetId() + 100));  // no event: nothing happens
  entry->SetStartTime(kStart + 5 * kHour);
  EXPECT_TRUE(Release().ChangeWaferStart(entry->GetId()));
  const std::vector<Arrival> arrivals = RunRelease(kStart + kDay);
  ASSERT_EQ(arrivals.size(), 1u);
  EXPECT_EQ(arrivals[0].time, kStart + 5 * kHour);
  EXPECT_EQ(Release().GetPendingReleaseCount(product_), 0);
}

TEST_F(LotReleaseTest, ChangeWaferStartOfAReleasedEntryReleasesNothingMore) {
  WaferStart* entry = AddScheduleEntry("CH", kStart + kHour);
  Build();
  ASSERT_EQ(RunRelease(kStart + 2 * kHour).size(), 1u);
  entry->SetStartTime(kStart + 5 * kHour);
  EXPECT_TRUE(Release().ChangeWaferStart(entry->GetId()));
  EXPECT_TRUE(RunRelease(kStart + kDay).empty());
}

TEST_F(LotReleaseTest, ChangeWaferStartToNowIsRefusedAndKeepsTheRelease) {
  WaferStart* entry = AddScheduleEntry("CH", kStart + kHour);
  Build();
  FactoryState::Get()->AdvanceTime(kStart + 30 * 60, "test");
  entry->SetStartTime(kStart + 30 * 60);
  testing::internal::CaptureStdout();
  EXPECT_FALSE(Release().ChangeWaferStart(entry->GetId()));
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  const std::vector<Arrival> arrivals = RunRelease(kStart + kDay);
  ASSERT_EQ(arrivals.size(), 1u);
  EXPECT_EQ(arrivals[0].time, kStart + kHour) << "the planned release was not cancelled";
}

}  // namespace

}  // namespace lot_release_wafer_starts_test
