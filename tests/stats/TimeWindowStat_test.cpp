#include "stats/TimeWindowStat.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include "ScratchFolder.h"

namespace time_window_stat_test {

namespace {

constexpr int64_t kT0 = 1704067200;  // 2024-01-01 00:00:00 UTC, the statistics start
constexpr int64_t kEnd = kT0 + 10 * 86400;  // the end of the run
constexpr int32_t kWindow = 3;
constexpr int32_t kWafers = 25;

int64_t At(int64_t seconds) { return kT0 + seconds; }

// A collector writing into a scratch folder, with window kWindow ("TW3",
// limit one hour) registered.
class TimeWindowStatTest : public testing::Test {
 protected:
  explicit TimeWindowStatTest(int64_t limit = 3600) : stat_(out_.Path(), true) {
    stat_.AddTimeWindow(kWindow, "TW3", "R1", "S1", "", "S4", "S4b", limit);
    stat_.WriteHeader();
  }

  // The lot enters at seconds after kT0 (negative: before the statistics
  // start, so as start WIP).
  void Enter(int32_t lot, int64_t seconds, int32_t wafers = kWafers) {
    const bool before = seconds < 0;
    stat_.SetStartTimeWindowLot(kWindow, lot, wafers, At(seconds), before ? kT0 : At(seconds),
                                before);
  }
  void Leave(int32_t lot, int64_t seconds) { stat_.SetEndTimeWindowLot(kWindow, lot, At(seconds)); }
  // Closes the period [start, end] (seconds after kT0) and gives back the
  // row it wrote.
  std::vector<std::string> Close(int64_t start, int64_t end, bool reset = false,
                                 int32_t number = 0) {
    stat_.ProcessPeriodEnd(At(start), At(end), end - start, reset, number, kT0, kEnd);
    std::istringstream lines(out_.Read("stat_timewindow.csv"));
    std::string line, last;
    while (std::getline(lines, line)) last = line;
    std::vector<std::string> cells;
    std::istringstream in(last);
    std::string cell;
    while (std::getline(in, cell, ',')) cells.push_back(cell);
    return cells;
  }
  TimeWindowStatInfo& Window() { return *stat_.GetTimeWindowStatInfo(kWindow); }

  ScratchFolder out_;
  TimeWindowStat stat_;
};

TEST_F(TimeWindowStatTest, TheFileStartsWithItsThirtyColumns) {
  EXPECT_EQ(out_.Read("stat_timewindow.csv"),
            "PeriodNumber,PeriodStartTime,PeriodEndTime,TimeWindow,RouteName,StartStep,"
            "StartSubStep,EndStep,EndSubStep,StartedLots,StartedWafers,CompletedLots,"
            "CompletedWafers,ExceedTwLots,ExceedTwWafers,TotalCycleTime,AvgCycleTime,"
            "StdDevCycleTime,AvgWIPLots,AvgWIPWafers,StartWIPLots,StartWIPWafers,EndWIPLots,"
            "EndWIPWafers,TriggerTwLots,TriggerTwWafers,TotalCycleTimeWaiting,"
            "AvgCycleTimeWaiting,RatioTWCycleTime,RatioTWCycletimeWaiting\n");
}

TEST_F(TimeWindowStatTest, AnInitialWipLotIsStartWipWithItsWipTimeFromTheStartAndCycleFromEntry) {
  Enter(1, -3600);  // an hour before the statistics start
  Leave(1, 1800);
  const std::vector<std::string> row = Close(0, 3600);
  EXPECT_EQ(row, (std::vector<std::string>{
                     "0", "01/01/2024 00:00:00", "01/01/2024 01:00:01", "TW3", "R1", "S1", "",
                     "S4", "S4b",
                     "0", "0",           // started
                     "1", "25",          // completed
                     "0", "0",           // exceeded
                     "90.00", "90.00",   // cycle time from the real entry, minutes
                     "0.00",             // one sample: no spread
                     "0.50", "12.50",    // half an hour in the window out of one
                     "1", "25", "0", "0",  // start and end WIP
                     "0", "0",           // triggered
                     "0.00", "0.00",     // nothing waiting
                     "1.50", "0.00"}));  // 90 minutes against a limit of 60
}

TEST_F(TimeWindowStatTest, ExceedingCountsOnceUntilTheLotLeavesAndSilencesItsTriggers) {
  Enter(1, 0);
  stat_.SetTriggerLotTime(kWindow, 1);  // each trigger before the exceed counts
  stat_.SetTriggerLotTime(kWindow, 1);
  stat_.SetExceedTimeLot(kWindow, 1);
  stat_.SetExceedTimeLot(kWindow, 1);
  stat_.SetTriggerLotTime(kWindow, 1);
  EXPECT_EQ(Window().exceeded_lots_, 1);
  EXPECT_EQ(Window().exceeded_wafers_, kWafers);
  EXPECT_EQ(Window().triggered_lots_, 2);
  EXPECT_EQ(Window().triggered_wafers_, 2 * kWafers);

  // Back in the window after leaving it, the lot may exceed it again.
  Leave(1, 600);
  Enter(1, 700, 10);
  stat_.SetExceedTimeLot(kWindow, 1);
  stat_.SetTriggerLotTime(kWindow, 1);
  EXPECT_EQ(Window().exceeded_lots_, 2);
  EXPECT_EQ(Window().exceeded_wafers_, kWafers + 10);
  EXPECT_EQ(Window().triggered_lots_, 2);
}

TEST_F(TimeWindowStatTest, ALotNotInTheWindowIsReportedAndChangesNothing) {
  Enter(1, 0);
  testing::internal::CaptureStdout();
  stat_.SetExceedTimeLot(kWindow, 2);
  stat_.SetTriggerLotTime(kWindow, 2);
  Leave(2, 100);                         // silent
  stat_.SetExceedTimeLot(99, 1);         // a window never registered: silent
  stat_.SetStartTimeWindowLot(99, 1, kWafers, At(0), At(0), false);
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "Trace Management [TimeWindowStat]: Set Exceed Time Lot: Lot id cannot be found: "
            "2,TW3\n"
            "Trace Management [TimeWindowStat]: SetTriggerLotTime: Lot id cannot be found: "
            "2,TW3\n");
  EXPECT_EQ(Window().exceeded_lots_ + Window().triggered_lots_ + Window().completed_lots_, 0);
  EXPECT_EQ(stat_.GetTimeWindowStatInfo(99), nullptr);
}

// A lot split at the step before the window, merging at the window's start
// step: its first part and then its held-back wafers each leave the start
// step, and the lot enters once, with the wafers of both parts.
TEST_F(TimeWindowStatTest, TheHeldBackPartOfALotInsideJoinsItsEntryAndIsNotCountedAgain) {
  Enter(1, 0, 5);      // the first part
  Enter(1, 1800, 20);  // the held-back wafers, half an hour later
  EXPECT_EQ(stat_.GetEntriesInUse(), 1u);
  Leave(1, 2400);
  EXPECT_EQ(stat_.GetEntriesInUse(), 0u);
  const std::vector<std::string> row = Close(0, 3600, true, 0);
  EXPECT_EQ(row[9] + "/" + row[10], "1/25");   // started
  EXPECT_EQ(row[11] + "/" + row[12], "1/25");  // completed, with every wafer
  EXPECT_EQ(row[15], "40.00");                 // from the first part's entry
  EXPECT_EQ(row[18], "0.67");                  // 2400 s of 3600
  EXPECT_EQ(row[19], "6.67");                  // (1800 x 5 + 600 x 25) / 3600
  EXPECT_EQ(row[22] + "/" + row[23], "0/0");   // nothing left behind
  // Entries are reused: a thousand lots one after the other need one.
  for (int32_t lot = 10; lot < 1010; ++lot) {
    Enter(lot, 4000 + lot);
    Leave(lot, 4000 + lot + 1);
  }
  EXPECT_EQ(stat_.GetEntriesOwned(), 1u);
}

// The first part was inside before the statistics start and the rest comes
// a period later: the lot stays one lot of start WIP, and the later period
// adds only its wafers, each booked from when it entered.
TEST_F(TimeWindowStatTest, TheHeldBackPartArrivingInALaterPeriodAddsOnlyItsWafers) {
  Enter(1, -600, 5);
  std::vector<std::string> row = Close(0, 3600, true, 0);
  EXPECT_EQ(row[20] + "/" + row[21], "1/5");
  EXPECT_EQ(row[22] + "/" + row[23], "1/5");
  Enter(1, 5400, 20);
  Leave(1, 6300);
  row = Close(3600, 7200, true, 1);
  EXPECT_EQ(row[20] + "/" + row[21], "1/5");   // start WIP
  EXPECT_EQ(row[9] + "/" + row[10], "0/20");   // started: the wafers, not a lot
  EXPECT_EQ(row[11] + "/" + row[12], "1/25");  // completed
  EXPECT_EQ(row[22] + "/" + row[23], "0/0");
  EXPECT_EQ(row[15], "115.00");                // from 10 minutes before the start
  EXPECT_EQ(row[18], "0.75");                  // 2700 s of 3600
  EXPECT_EQ(row[19], "8.75");                  // (1800 x 5 + 900 x 25) / 3600
}

TEST_F(TimeWindowStatTest, WaitingLotsBookTheirTimeOncePerPeriodAndWithoutResetEverythingAddsUp) {
  Enter(1, -600);  // start WIP
  Enter(2, 600);
  Enter(3, 1200);
  Leave(2, 1800);
  // Lots 1 and 3 wait: 1 for 70 minutes, 3 for 40 against 60 minutes each.
  std::vector<std::string> row = Close(0, 3600);
  EXPECT_EQ(row[9], "2");    // started
  EXPECT_EQ(row[11], "1");   // completed
  EXPECT_EQ(row[22], "2");   // end WIP = 1 + 2 - 1
  EXPECT_EQ(row[18], "2.00");  // (3600 + 1200 + 2400) / 3600 lots
  EXPECT_EQ(row[26], "110.00");  // waiting minutes
  EXPECT_EQ(row[27], "55.00");
  EXPECT_EQ(row[29], "0.92");  // 110 / 120

  // The next period (no reset) covers the run so far: the waiting lots'
  // first hour is not booked again.
  Leave(1, 5400);
  row = Close(0, 7200, false, 1);
  EXPECT_EQ(row[0], "1");
  EXPECT_EQ(row[1], "01/01/2024 00:00:00");
  EXPECT_EQ(row[9], "2");
  EXPECT_EQ(row[11], "2");
  EXPECT_EQ(row[20], "1");
  EXPECT_EQ(row[22], "1");  // = start WIP 1 + starts 2 - completions 2
  // Lot-seconds: 7200 of the first hour, 1800 of lot 1 and 3600 of lot 3.
  EXPECT_EQ(row[18], "1.75");  // (7200 + 1800 + 3600) / 7200
}

TEST_F(TimeWindowStatTest, WithResetEachPeriodStartsFromTheLastEndWip) {
  Enter(1, 0);
  Enter(2, 100);
  Leave(1, 200);
  std::vector<std::string> row = Close(0, 3600, true, 0);
  EXPECT_EQ(row[22], "1");
  // A period without moves reports zeros, with the carried WIP at both ends.
  row = Close(3600, 7200, true, 1);
  EXPECT_EQ(row[1], "01/01/2024 01:00:01");
  EXPECT_EQ(row[9] + row[11] + row[13] + row[24], "0000");
  EXPECT_EQ(row[15], "0.00");
  EXPECT_EQ(row[20] + "/" + row[21], "1/25");
  EXPECT_EQ(row[22] + "/" + row[23], "1/25");
  EXPECT_EQ(row[18], "1.00");  // lot 2 waited the whole period
  // The last period may end at the end of the run, shown as it is.
  row = Close(7200, kEnd - kT0, true, 2);
  EXPECT_EQ(row[2], "11/01/2024 00:00:00");
}

// ---- The ratios against the limit

class TimeWindowRatioTest : public TimeWindowStatTest,
                            public testing::WithParamInterface<int64_t> {
 protected:
  TimeWindowRatioTest() : TimeWindowStatTest(GetParam()) {}
};

TEST_P(TimeWindowRatioTest, BothRatiosFollowTheLimitAndAreZeroWithoutOne) {
  Enter(1, 0);
  Enter(2, 0);
  Leave(1, 1800);  // 30 minutes in the window
  const std::vector<std::string> row = Close(0, 7200);  // lot 2 waits 120 minutes
  const bool limited = GetParam() > 0;
  EXPECT_EQ(row[28], limited ? "0.50" : "0.00");
  EXPECT_EQ(row[29], limited ? "2.00" : "0.00");
  EXPECT_EQ(row[26], "120.00");
}

INSTANTIATE_TEST_SUITE_P(Limits, TimeWindowRatioTest, testing::Values(int64_t{3600}, int64_t{0}));

TEST(TimeWindowStatOutputTest, WithTheOutputOffTheFiguresRunButNoFileIsWritten) {
  ScratchFolder out;
  TimeWindowStat stat(out.Path(), false);
  stat.AddTimeWindow(kWindow, "TW3", "R1", "S1", "", "S4", "", 3600);
  stat.WriteHeader();
  stat.SetStartTimeWindowLot(kWindow, 1, kWafers, At(0), At(0), false);
  stat.ProcessPeriodEnd(kT0, At(3600), 3600, false, 0, kT0, kEnd);
  EXPECT_EQ(stat.GetTimeWindowStatInfo(kWindow)->end_wip_lots_, 1);
  EXPECT_FALSE(out.Exists("stat_timewindow.csv"));
}

// A window whose id the index cannot hold is still found in the table, and
// a second registration keeps the first record either way.
TEST(TimeWindowStatLookupTest, IdsOutsideTheIndexFindOnlyWhatWasRegistered) {
  TimeWindowStat stat("", false);
  stat.AddTimeWindow(kWindow, "TW3", "R1", "S1", "", "S4", "", 3600);
  for (const int32_t id : {kWindow, -7, IdIndex<TimeWindowStatInfo>::ID_LIMIT}) {
    SCOPED_TRACE(id);
    if (id != kWindow) {
      EXPECT_EQ(stat.GetTimeWindowStatInfo(id), nullptr);
    }
    stat.AddTimeWindow(id, "FAR", "R1", "S1", "", "S4", "", 3600);
    ASSERT_NE(stat.GetTimeWindowStatInfo(id), nullptr);
    EXPECT_EQ(stat.GetTimeWindowStatInfo(id)->GetName(), id == kWindow ? "TW3" : "FAR");
    EXPECT_EQ(stat.GetTimeWindowStatInfo(-1), nullptr);
    EXPECT_EQ(stat.GetTimeWindowStatInfo(kWindow + 1), nullptr);
  }
}

}  // namespace

}  // namespace time_window_stat_test
