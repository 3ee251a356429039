// Operator-group statistics: the figures of a group's shifts, breaks, busy
// operators and waits, the roll-over of whatever is open at a period end,
// and the rows of "stat_optgroup.csv".
#include "stats/OptGroupStat.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ScratchFolder.h"
#include "model/ModelData.h"
#include "stats/StatManager.h"

namespace opt_group_stat_test {

namespace {

constexpr int64_t kStart = 1704067200;  // 2024-01-01 00:00:00 UTC
constexpr int64_t kDay = 86400;
constexpr int32_t kOps = 3;

const char* const kHeader =
    "PeriodNumber,PeriodStartTime,PeriodEndTime,OperatorGroup,StartOperatorQty,EndOperatorQty,"
    "AvgOperatorQty,TotalShiftTime,TotalBreakTime,TotalBusyTime,AvgBusyTime,BUSY(%),"
    "TotalIdleTime,AvgIdleTime,IDLE(%),TotalWaitTime,AvgWaitTime,MaxWaitTime,FullfilledCount,"
    "FullfilledSum\n";

class OptGroupStatTest : public testing::Test {
 protected:
  void SetUp() override {
    ModelData::ResetForTests();
    StatManager::ResetForTests(out_.Path());
    StatManager::GetInstance().Initialize(kStart, kStart + 30 * kDay, false, false);
  }
  void TearDown() override {
    StatManager::ResetForTests("");
    ModelData::ResetForTests();
  }
  enum class BreakOp { kStart, kEnd, kEndAll, kPeriodEnd, kPeriodEndWithReset };
  struct BreakStep {
    BreakOp op;
    int64_t at;  // seconds after kStart
    int32_t qty = 0;
  };
  struct BreakState {
    int64_t seconds, start_time;
    int32_t qty;
  };
  // Runs the steps on a fresh collector whose group has 5 operators on
  // shift, then a period end a day later: the group's break figures then.
  BreakState RunBreakSteps(const std::vector<BreakStep>& steps) const {
    OptGroupStat stat(out_.Path());
    stat.SetShiftStartTime(kOps, "OPS", kStart, 5, true);
    for (const BreakStep& step : steps) {
      const int64_t time = kStart + step.at;
      switch (step.op) {
        case BreakOp::kStart:
          stat.SetStartBreakTime(kOps, time, step.qty);
          break;
        case BreakOp::kEnd:
          stat.SetBreakEndTime(kOps, time, step.qty);
          break;
        case BreakOp::kEndAll:
          stat.SetBreakEndTime(kOps, time);
          break;
        case BreakOp::kPeriodEnd:
        case BreakOp::kPeriodEndWithReset:
          stat.ProcessPeriodEnd(time - kDay, time, kDay, step.op == BreakOp::kPeriodEndWithReset,
                                0);
          break;
      }
    }
    stat.ProcessPeriodEnd(kStart + kDay, kStart + 2 * kDay, kDay, false, 1);
    const OptGroupStatInfo& group = *stat.GetOptGroupStatInfo(kOps);
    return {group.break_seconds_, group.break_start_time_, group.break_qty_};
  }
  std::vector<std::string> Rows() const {
    std::vector<std::string> rows;
    const std::string text = out_.Read("stat_optgroup.csv");
    for (size_t at = 0; at < text.size();) {
      const size_t end = text.find('\n', at);
      rows.push_back(text.substr(at, end - at));
      at = end + 1;
    }
    return rows;
  }

  ScratchFolder out_;
  OptGroupStat stat_{out_.Path()};
};

TEST_F(OptGroupStatTest, ARowSumsShiftBreakAndBusyOperatorTimeAndTheWaits) {
  stat_.SetOutput(true);
  stat_.WriteHeader();
  stat_.SetShiftStartTime(kOps, "OPS", kStart, 4, true);
  stat_.SetStartBreakTime(kOps, kStart + 3600, 2);
  stat_.SetBreakEndTime(kOps, kStart + 5400);                   // 2 x 1800
  stat_.SetStartBusyTime(kOps, 1, -1, -1, kStart + 7200, 1);
  stat_.SetStartBusyTime(kOps, 1, -1, -1, kStart + 7800, 2);    // replaces the first
  stat_.SetEndBusyTime(kOps, 1, -1, -1, kStart + 8400);         // 2 x 600
  stat_.SetEndBusyTime(kOps, 1, -1, -1, kStart + 9000);         // no interval: nothing
  stat_.SetStartBusyTime(kOps, 2, -1, -1, kStart + 9000, 1);    // cut by the shift end
  stat_.AddWaitTime(kOps, kStart + 100, kStart + 160);          // 60
  stat_.AddWaitTime(kOps, 0, kStart + 160);                     // no queue end
  stat_.AddWaitTime(kOps, kStart + 500, kStart + 200);          // -300, kept
  stat_.SetShiftEndTime(kOps, kStart + 43200, true);            // 4 x 43200
  stat_.ProcessPeriodEnd(kStart, kStart + kDay, kDay, false, 0);

  // busy = 1200 + 34200; on duty = 172800 - 3600.
  EXPECT_EQ(out_.Read("stat_optgroup.csv"),
            std::string(kHeader) +
                "0,01/01/2024 00:00:00,02/01/2024 00:00:01,OPS,4,0,2.00,2880.00,60.00,590.00,"
                "147.50,20.92,2230.00,557.50,79.08,-4.00,-2.00,1.00,3,4\n");
}

TEST_F(OptGroupStatTest, WhatIsOpenAtAPeriodEndIsSplitThere) {
  stat_.SetOutput(true);
  stat_.WriteHeader();
  stat_.SetShiftStartTime(kOps, "OPS", kStart + 43200, 3, false);  // not with the period
  stat_.SetStartBusyTime(kOps, 7, -1, -1, kStart + 82800, 1);
  stat_.SetStartBreakTime(kOps, kStart + kDay - 600, 1);
  stat_.ProcessPeriodEnd(kStart, kStart + kDay, kDay, true, 0);
  stat_.SetBreakEndTime(kOps, kStart + kDay + 600);                // the same 1 operator
  stat_.SetEndBusyTime(kOps, 7, -1, -1, kStart + kDay + 1800);
  stat_.SetShiftEndTime(kOps, kStart + kDay + 43200, true);
  stat_.ProcessPeriodEnd(kStart + kDay, kStart + 2 * kDay, kDay, true, 1);
  stat_.ProcessPeriodEnd(kStart + 2 * kDay, kStart + 3 * kDay, kDay, true, 2);

  const std::vector<std::string> rows = Rows();
  ASSERT_EQ(rows.size(), 4u);
  // Each period gets its part of the shift and counts its operators in n.
  EXPECT_EQ(rows[1],
            "0,01/01/2024 00:00:00,02/01/2024 00:00:01,OPS,0,3,1.50,2160.00,10.00,60.00,20.00,"
            "2.79,2090.00,696.67,97.21,0.00,0.00,0.00,1,1");
  EXPECT_EQ(rows[2],
            "1,02/01/2024 00:00:01,03/01/2024 00:00:01,OPS,3,3,1.50,2160.00,10.00,30.00,10.00,"
            "1.40,2120.00,706.67,98.60,0.00,0.00,0.00,0,0");
  // No shift time at all.
  EXPECT_EQ(rows[3],
            "2,03/01/2024 00:00:01,04/01/2024 00:00:01,OPS,0,3,0.00,0.00,0.00,0.00,0.00,0.00,"
            "0.00,0.00,100.00,0.00,0.00,0.00,0,0");
}

TEST_F(OptGroupStatTest, BreaksOfNoLengthOrNoOperatorsLeaveNothingOpen) {
  struct Case {
    const char* name;
    std::vector<BreakStep> steps;
    int64_t break_seconds;  // after a last period end a day later
  };
  const Case cases[] = {
      {"a plain break", {{BreakOp::kStart, 7200, 2}, {BreakOp::kEndAll, 9000, 0}}, 2 * 1800},
      // A wave cut at the shift end, then waves that start and end there.
      {"waves of no length after a cut wave",
       {{BreakOp::kStart, 13800, 2},
        {BreakOp::kEndAll, 14400, 0},
        {BreakOp::kStart, 14400, 2},
        {BreakOp::kEndAll, 14400, 0},
        {BreakOp::kStart, 14400, 1},
        {BreakOp::kEndAll, 14400, 0}},
       2 * 600},
      {"a break of no length alone", {{BreakOp::kStart, 7200, 3}, {BreakOp::kEndAll, 7200, 0}}, 0},
      // A break start that found no operator free names no operators.
      {"a start with no operators during a break",
       {{BreakOp::kStart, 7200, 2}, {BreakOp::kStart, 7800, 0}, {BreakOp::kEndAll, 9000, 0}},
       2 * 1800},
      {"a start with no operators alone", {{BreakOp::kStart, 7800, 0}}, 0},
      // Cut at the period end and restarted there, the break then ends at
      // that same instant.
      {"a break that ends at the period end",
       {{BreakOp::kStart, kDay - 600, 1}, {BreakOp::kPeriodEnd, kDay, 0}, {BreakOp::kEndAll, kDay, 0}},
       600},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const BreakState state = RunBreakSteps(c.steps);
    EXPECT_EQ(state.seconds, c.break_seconds);
    EXPECT_EQ(state.start_time, 0);
    EXPECT_EQ(state.qty, 0);
  }
}

// Break time is the integral of the operators on break over time: waves of
// different breaks overlap, each end bringing back only its own operators.
TEST_F(OptGroupStatTest, OverlappingBreaksCountEveryOperatorAway) {
  struct Case {
    const char* name;
    std::vector<BreakStep> steps;
    int64_t break_seconds;  // since the last reset, after a last period end a day later
  };
  const Case cases[] = {
      // 1 out from 02:00 to 02:30 and another from 02:10 to 02:40.
      {"a second wave while the first is out",
       {{BreakOp::kStart, 7200, 1}, {BreakOp::kStart, 7800, 1}, {BreakOp::kEnd, 9000, 1}, {BreakOp::kEnd, 9600, 1}},
       2 * 1800},
      {"the later wave back first",
       {{BreakOp::kStart, 7200, 2}, {BreakOp::kStart, 7800, 1}, {BreakOp::kEnd, 8400, 1}, {BreakOp::kEnd, 9000, 2}},
       2 * 1800 + 600},
      {"a parked start between overlapping waves",
       {{BreakOp::kStart, 7200, 2},
        {BreakOp::kStart, 7500, 2},
        {BreakOp::kStart, 7800, 0},
        {BreakOp::kEnd, 9000, 2},
        {BreakOp::kEnd, 9300, 2}},
       4 * 1800},
      // Split at the period end: only the part after it is left.
      {"overlapping waves across a period end",
       {{BreakOp::kStart, kDay - 1200, 1},
        {BreakOp::kStart, kDay - 600, 2},
        {BreakOp::kPeriodEndWithReset, kDay, 0},
        {BreakOp::kEnd, kDay + 600, 1},
        {BreakOp::kEnd, kDay + 1200, 2}},
       3 * 600 + 2 * 600},
      // An end never brings back more operators than are out.
      {"an end of more operators than are out",
       {{BreakOp::kStart, 7200, 1}, {BreakOp::kEnd, 7800, 3}, {BreakOp::kEnd, 8400, 1}},
       600},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const BreakState state = RunBreakSteps(c.steps);
    EXPECT_EQ(state.seconds, c.break_seconds);
    EXPECT_EQ(state.start_time, 0);
    EXPECT_EQ(state.qty, 0);
  }
}

TEST_F(OptGroupStatTest, RowsAreComputedWithTheOutputOffButNoFileIsWritten) {
  stat_.WriteHeader();
  stat_.SetShiftStartTime(kOps, "OPS", kStart, 2, true);
  stat_.ProcessPeriodEnd(kStart, kStart + kDay, kDay, true, 0);
  EXPECT_EQ(stat_.GetPeriodEndCount(), 1);
  EXPECT_EQ(stat_.GetOptGroupStatInfo(kOps)->shift_start_time_, kStart + kDay);  // rolled over
  EXPECT_EQ(stat_.GetOptGroupStatInfo(kOps)->start_operator_qty_, 2);            // the reset
  EXPECT_FALSE(out_.Exists("stat_optgroup.csv"));
}

TEST_F(OptGroupStatTest, RecordsOfAGroupWithoutAShiftStartMakeNoRecord) {
  stat_.SetOutput(true);
  stat_.WriteHeader();
  stat_.SetShiftEndTime(kOps, kStart + 60, true);
  stat_.SetStartBreakTime(kOps, kStart + 60, 1);
  stat_.SetBreakEndTime(kOps, kStart + 120);
  stat_.SetStartBusyTime(kOps, 1, -1, -1, kStart + 60, 1);
  stat_.SetEndBusyTime(kOps, 1, -1, -1, kStart + 120);
  stat_.AddWaitTime(kOps, kStart, kStart + 60);
  stat_.ProcessPeriodEnd(kStart, kStart + kDay, kDay, false, 0);
  EXPECT_EQ(stat_.GetOptGroupStatInfo(kOps), nullptr);
  EXPECT_EQ(out_.Read("stat_optgroup.csv"), kHeader);
}

}  // namespace

}  // namespace opt_group_stat_test
