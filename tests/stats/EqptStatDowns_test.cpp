#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "ScratchFolder.h"
#include "stats/EqptGroupStat.h"
#include "stats/EqptStat.h"

namespace eqpt_stat_downs_test {

namespace {

constexpr int64_t kT0 = 1704067200;  // 2024-01-01 00:00:00 UTC, the statistics start
constexpr int32_t kEqpt = 1;
constexpr int32_t kC1 = 11;
constexpr int32_t kGroupA = 5;
constexpr int32_t kGroupB = 6;

// One update, times as seconds after kT0.
struct Op {
  enum Kind {
    DOWN,      // id, kind, factor; chamber -1 for the whole equipment
    UP,        // id, kind, factor of the end record
    START,     // lot id, factor
    COMPLETE,  // lot id, factor
    SHIFT_END,  // books the open intervals, then a utilisation point
    UTIL,       // a utilisation point alone
  };
  Kind kind;
  int64_t t;
  int32_t id = 1;
  const char* downKind = "UD";
  double factor = 0.0;
  int32_t chamber = -1;
};

// The figures of a utilisation point in seconds, in the order of the rows:
// production, SD, UD, ENG, idle, NST, CR.
struct Seconds {
  double production, sd, ud, eng, idle, nst, cr;
};

Seconds InSeconds(const EqptStat::Utilisation& u) {
  return {u.production * 60, u.sd * 60, u.ud * 60, u.eng * 60, u.idle * 60, u.nst * 60,
          u.cr * 60};
}

std::string Text(const Seconds& s) {
  return "prod " + std::to_string(s.production) + " sd " + std::to_string(s.sd) + " ud " +
         std::to_string(s.ud) + " eng " + std::to_string(s.eng) + " idle " +
         std::to_string(s.idle) + " nst " + std::to_string(s.nst) + " cr " + std::to_string(s.cr);
}

class EqptStatDownsTest : public testing::Test {
 protected:
  void SetUp() override {
    Fresh();
    groups_.AddEqptGroup(kGroupA, "GA", "FAB");
    groups_.AddEqptGroup(kGroupB, "GB", "FAB");
  }
  // A new collector holding T1 with one chamber, idle since kT0.
  void Fresh() {
    stat_ = std::make_unique<EqptStat>(out_.Path());
    stat_->AddEquipment(kEqpt, "T1", "FAB", {{kC1, "C1"}}, kT0);
  }
  EqptStatInfo& Eqpt() { return *stat_->GetEqptStatInfo(kEqpt); }
  ChamberStatInfo& Chamber() { return *Eqpt().FindChamber(kC1); }

  // Applies the updates; returns the figures of the last utilisation point.
  Seconds Run(const std::vector<Op>& ops) {
    Seconds last{};
    for (const Op& op : ops) {
      const int64_t t = kT0 + op.t;
      switch (op.kind) {
        case Op::DOWN:
          stat_->SetStartMachDownTime(kEqpt, op.chamber, op.id, t, op.downKind, op.factor, "pm");
          break;
        case Op::UP:
          stat_->SetEndMachDownTime(kEqpt, op.chamber, op.id, t, op.downKind, op.factor);
          break;
        case Op::START:
          stat_->SetStartProcessLotInfo(kEqpt, op.id, -1, 1, {}, t, false, op.factor, 25, 0, 0);
          break;
        case Op::COMPLETE:
          stat_->SetCompleteProcessLotInfo(kEqpt, op.id, {}, t, op.factor, 25);
          break;
        case Op::SHIFT_END:
          stat_->AddEqptEndShiftTime(Eqpt(), t);
          last = InSeconds(stat_->GetUtilisation(Eqpt(), t));
          break;
        case Op::UTIL:
          last = InSeconds(stat_->GetUtilisation(Eqpt(), t));
          break;
      }
    }
    return last;
  }

  ScratchFolder out_;
  std::unique_ptr<EqptStat> stat_;
  EqptGroupStat groups_{out_.Path()};
};

// ---- Utilisation points

TEST_F(EqptStatDownsTest, EachKindOfDownGivesItsStateAndTheRestIsIdle) {
  // A whole-equipment down of factor 0.0 from 10 to 40 minutes of an idle
  // hour.
  struct Case {
    const char* kind;
    Seconds want;
  };
  const Case cases[] = {
      {"SD", {0, 1800, 0, 0, 1800, 0, 0}},  {"UD", {0, 0, 1800, 0, 1800, 0, 0}},
      {"ENG", {0, 0, 0, 1800, 1800, 0, 0}}, {"NST", {0, 0, 0, 0, 1800, 1800, 0}},
      {"CR", {0, 0, 0, 0, 1800, 0, 1800}},  {"PM", {0, 0, 1800, 0, 1800, 0, 0}},
      {"sd", {0, 0, 1800, 0, 1800, 0, 0}},  // the names compare exactly
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind);
    Fresh();
    const Seconds got = Run({{Op::DOWN, 600, 1, c.kind, 0.0},
                             {Op::UP, 2400, 1, c.kind, 1.0},
                             {Op::SHIFT_END, 3600}});
    EXPECT_EQ(Text(got), Text(c.want));
  }
}

TEST_F(EqptStatDownsTest, DownsAndProductionSplitTheElapsedTime) {
  struct Case {
    const char* name;
    std::vector<Op> ops;
    Seconds want;
  };
  const Case cases[] = {
      {"a capacity reduction of 0.5 while a lot processes keeps production at half rate",
       {{Op::START, 0, 7, "", 1.0},
        {Op::DOWN, 1200, 1, "CR", 0.5},
        {Op::SHIFT_END, 3600}},
       {2400, 0, 0, 0, 0, 0, 1200}},
      {"a factor-1.0 down takes nothing",
       {{Op::DOWN, 0, 1, "UD", 1.0}, {Op::SHIFT_END, 3600}},
       {0, 0, 0, 0, 3600, 0, 0}},
      {"a record without a factor (-1) is a full down",
       {{Op::DOWN, 0, 1, "UD", -1.0}, {Op::UP, 900, 1, "UD", 1.0}, {Op::SHIFT_END, 3600}},
       {0, 0, 900, 0, 2700, 0, 0}},
      {"two kinds one after the other share the weighted time by their open time",
       {{Op::DOWN, 0, 1, "SD", 0.5},
        {Op::UP, 1200, 1, "SD", 0.5},
        {Op::DOWN, 1200, 2, "UD", 0.5},
        {Op::UP, 3000, 2, "UD", 1.0},
        {Op::SHIFT_END, 3600}},
       {0, 600, 900, 0, 2100, 0, 0}},
      // The first end hands its factor (1.0) to the down interval while the
      // second down is still open.
      {"overlapping kinds",
       {{Op::DOWN, 0, 1, "SD", 0.0},
        {Op::DOWN, 1000, 2, "UD", 0.5},
        {Op::UP, 2000, 1, "SD", 1.0},
        {Op::UP, 3000, 2, "UD", 1.0},
        {Op::SHIFT_END, 3600}},
       {0, 750, 750, 0, 2100, 0, 0}},
      {"a down still open at the point is booked up to it",
       {{Op::START, 0, 7, "", 1.0},
        {Op::COMPLETE, 600, 7, "", 1.0},
        {Op::DOWN, 1800, 1, "ENG", 0.0},
        {Op::SHIFT_END, 3600}},
       {600, 0, 0, 1800, 1200, 0, 0}},
      {"a down end the collector never saw still moves the down interval",
       {{Op::DOWN, 0, 1, "UD", 0.0}, {Op::UP, 1200, 9, "SD", 1.0}, {Op::SHIFT_END, 3600}},
       {0, 0, 1200, 0, 2400, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Fresh();
    testing::internal::CaptureStdout();
    const Seconds got = Run(c.ops);
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(Text(got), Text(c.want));
    EXPECT_DOUBLE_EQ(got.production + got.sd + got.ud + got.eng + got.idle + got.nst + got.cr,
                     3600.0);
  }
}

TEST_F(EqptStatDownsTest, TheKindsShareEntersThePeriodTotalsInWholeSeconds) {
  // 1000 weighted seconds split 1:2 between SD and UD: 333.33 and 666.67.
  // The totals keep whole seconds, so the hour is one second short.
  const Seconds got = Run({{Op::DOWN, 0, 1, "SD", 0.0},
                           {Op::UP, 1000, 1, "SD", 1.0},
                           {Op::DOWN, 1000, 2, "UD", 1.0},
                           {Op::UP, 3000, 2, "UD", 1.0},
                           {Op::SHIFT_END, 3600}});
  EXPECT_NEAR(got.sd, 1000.0 / 3.0, 1e-9);
  EXPECT_NEAR(got.ud, 2000.0 / 3.0, 1e-9);
  const EqptStatInfo& e = Eqpt();
  EXPECT_EQ(e.sd_total_, 333);
  EXPECT_EQ(e.ud_total_, 666);
  EXPECT_EQ(e.idle_total_, 2600);
  EXPECT_EQ(e.production_total_ + e.sd_total_ + e.ud_total_ + e.eng_total_ + e.idle_total_ +
                e.nst_total_ + e.cr_total_,
            3599);
}

TEST_F(EqptStatDownsTest, AKindOpenForAllOfTheDownTimeGetsAllOfIt) {
  // Two full downs one after the other, e.g. an hour of ENG and 1799 s of
  // SD: the ENG share of 3600 of 5399 seconds is the whole hour, not
  // 3599.99... truncated to 3599.
  struct Case {
    int64_t eng, sd;
  };
  const Case cases[] = {{3600, 1799}, {13, 10}, {3, 44}, {3600, 0}, {1, 5399}, {86399, 86401}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.eng) + " + " + std::to_string(c.sd));
    Fresh();
    const int64_t end = c.eng + c.sd;
    const Seconds got = Run({{Op::DOWN, 0, 1, "ENG", 0.0},
                             {Op::UP, c.eng, 1, "ENG", 1.0},
                             {Op::DOWN, c.eng, 2, "SD", 0.0},
                             {Op::UP, end, 2, "SD", 1.0},
                             {Op::SHIFT_END, end}});
    EXPECT_DOUBLE_EQ(got.eng, static_cast<double>(c.eng));
    EXPECT_DOUBLE_EQ(got.sd, static_cast<double>(c.sd));
    EXPECT_EQ(Eqpt().eng_total_, c.eng);
    EXPECT_EQ(Eqpt().sd_total_, c.sd);
    EXPECT_EQ(Eqpt().idle_total_, 0);
  }
}

TEST_F(EqptStatDownsTest, DownTimeBeyondTheIntervalLeavesNoIdle) {
  // The down is not booked at the first point, so the second one sees more
  // down time than its own half hour.
  testing::internal::CaptureStdout();
  Run({{Op::DOWN, 0, 1, "UD", 0.0}, {Op::UTIL, 1800}, {Op::UP, 3000, 1, "UD", 1.0}});
  const Seconds got = Run({{Op::UTIL, 3600}});
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            " [Get Utilisation] interval < total down time  T1, interval: 1800, Total down "
            "time: 3000\n");
  EXPECT_EQ(Text(got), Text({0, 0, 3000, 0, 0, 0, 0}));
}

TEST_F(EqptStatDownsTest, DownEndsThatFindNothingSayWhy) {
  struct Case {
    const char* name;
    std::vector<Op> ops;
    const char* printed;
  };
  const Case cases[] = {
      {"no down interval yet", {{Op::UP, 60, 1, "UD", 1.0}},
       "[SetEndMachDownTime]: Current down time is null, for eqptid: T1,01/01/2024 00:01:00\n"},
      {"an id never started",
       {{Op::DOWN, 0, 1, "UD", 0.0}, {Op::UP, 1200, 9, "SD", 1.0}},
       "[SetEndMachDownTime]: downid cannot be found: 9,01/01/2024 00:20:00\n"},
      {"the same id ended twice",
       {{Op::DOWN, 0, 1, "UD", 0.0}, {Op::UP, 60, 1, "UD", 1.0}, {Op::UP, 120, 1, "UD", 1.0}},
       "[SetEndMachDownTime]: downid cannot be found: 1,01/01/2024 00:02:00\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Fresh();
    testing::internal::CaptureStdout();
    Run(c.ops);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), c.printed);
  }
  // The last case: an end with no down open at all gives the down interval
  // back; only the chamber's record is still in use.
  EXPECT_EQ(Eqpt().down_, nullptr);
  EXPECT_TRUE(Eqpt().open_downs_.Empty());
  EXPECT_EQ(stat_->GetIntervalPool().InUseCount(), 1u);
}

// ---- Chambers

TEST_F(EqptStatDownsTest, AChamberReturnsToItsRemainingDownAndToIdleWhenNoneIsLeft) {
  struct Step {
    Op op;
    int32_t state;  // the chamber's state after the step
  };
  struct Case {
    const char* name;
    std::vector<Step> steps;
    // Seconds per state after a shift end at 3600: idle, SD, ENG.
    int64_t idle, sd, eng;
  };
  const Case cases[] = {
      {"the later down ends first",
       {{{Op::DOWN, 600, 1, "SD", 0.0, kC1}, EQPT_STATE_SD},
        {{Op::DOWN, 1200, 2, "ENG", 0.0, kC1}, EQPT_STATE_ENG},
        {{Op::UP, 1800, 2, "ENG", 1.0, kC1}, EQPT_STATE_SD},
        {{Op::UP, 2400, 1, "SD", 1.0, kC1}, EQPT_STATE_IDLE}},
       1800, 1200, 600},
      {"the earlier down ends first",
       {{{Op::DOWN, 600, 1, "SD", 0.0, kC1}, EQPT_STATE_SD},
        {{Op::DOWN, 1200, 2, "ENG", 0.0, kC1}, EQPT_STATE_ENG},
        {{Op::UP, 1800, 1, "SD", 1.0, kC1}, EQPT_STATE_ENG},
        {{Op::UP, 2400, 2, "ENG", 1.0, kC1}, EQPT_STATE_IDLE}},
       1800, 600, 1200},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Fresh();
    for (const Step& step : c.steps) {
      Run({step.op});
      EXPECT_EQ(Chamber().current->state, step.state) << "at " << step.op.t;
    }
    EXPECT_TRUE(Chamber().active_downs.empty());
    Run({{Op::SHIFT_END, 3600}});
    EXPECT_EQ(Chamber().state_seconds.at(EQPT_STATE_IDLE), c.idle);
    EXPECT_EQ(Chamber().state_seconds.at(EQPT_STATE_SD), c.sd);
    EXPECT_EQ(Chamber().state_seconds.at(EQPT_STATE_ENG), c.eng);
    EXPECT_EQ(Chamber().current->start, kT0 + 3600);
  }
}

TEST_F(EqptStatDownsTest, AChamberDownDropsItsLotsAndAProcessStartThenKeepsItsState) {
  stat_->SetStartLoadTime(kEqpt, 7, -1, 25, std::vector<int32_t>{kC1}, kT0, 1, false);
  stat_->SetStartProcessLotInfo(kEqpt, 7, -1, 1, std::vector<int32_t>{kC1}, kT0 + 60, false, 1.0,
                                25, 0, 0);
  Run({{Op::DOWN, 600, 1, "UD", 0.0, kC1}});
  EXPECT_EQ(Chamber().lots_on, 0);
  EXPECT_EQ(Chamber().state_seconds.at(EQPT_STATE_BUSY), 540);
  EXPECT_EQ(Eqpt().last_recipe_, -1);
  testing::internal::CaptureStdout();
  stat_->SetStartProcessLotInfo(kEqpt, 8, -1, 1, std::vector<int32_t>{kC1}, kT0 + 900, false,
                                1.0, 25, 0, 0);
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            " EqptStat::SetStartProcessLotInfo. Chamber state is neither busy nor idle: "
            "C1,8,1704068100,2\n");
  EXPECT_EQ(Chamber().current->state, EQPT_STATE_UD);
  EXPECT_EQ(Chamber().current->start, kT0 + 600);
  // The lot did start on the chamber, so it counts there like the first.
  EXPECT_EQ(Chamber().started_lots, 2);
  EXPECT_EQ(Chamber().started_wafers, 50);
}

// ---- Shifts and setups

TEST_F(EqptStatDownsTest, AShiftEndHandsTheMinutesToItsGroupOnly) {
  stat_->SetEqptShiftTime(kEqpt, kGroupA, kT0);
  stat_->SetEqptShiftTime(kEqpt, kGroupB, kT0);
  stat_->SetStartProcessLotInfo(kEqpt, 7, 40, 1, {}, kT0, false, 1.0, 25, 0, 2);
  stat_->SetEndMachBusyTime(kEqpt, 7, 40, 25, kT0 + 1200);  // one batch of one lot
  Run({{Op::COMPLETE, 1200, 7, "", 1.0}, {Op::DOWN, 1800, 1, "SD", 0.0}});

  stat_->SetEqptShiftEndTime(kEqpt, kGroupA, kT0 + 3600, &groups_);
  const EqptGroupStatInfo& a = *groups_.GetEqptGroupStatInfo(kGroupA);
  EXPECT_DOUBLE_EQ(a.production_minutes_, 20.0);
  EXPECT_DOUBLE_EQ(a.sd_minutes_, 30.0);
  EXPECT_DOUBLE_EQ(a.idle_minutes_, 10.0);
  EXPECT_EQ(a.batch_sizes_.Count(), 1);
  EXPECT_DOUBLE_EQ(a.batch_efficiencies_.Mean(), 0.5);
  const EqptGroupStatInfo& b = *groups_.GetEqptGroupStatInfo(kGroupB);
  EXPECT_DOUBLE_EQ(b.production_minutes_ + b.sd_minutes_ + b.idle_minutes_, 0.0);
  EXPECT_EQ(Eqpt().shift_start_times_.Size(), 1u);
  EXPECT_TRUE(Eqpt().shift_start_times_.Contains(kGroupB));
  // The minutes went to the period totals too, and the point moved on.
  EXPECT_EQ(Eqpt().production_total_, 1200);
  EXPECT_EQ(Eqpt().sd_total_, 1800);
  EXPECT_EQ(Eqpt().idle_total_, 600);
  EXPECT_EQ(Eqpt().period_batch_sizes_.Count(), 1);
  EXPECT_TRUE(Eqpt().batch_sizes_.empty());
  EXPECT_EQ(Eqpt().last_utilisation_point_, kT0 + 3600);

  testing::internal::CaptureStdout();
  stat_->SetEqptShiftEndTime(99, kGroupB, kT0 + 3600, &groups_);
  stat_->SetEqptShiftTime(99, kGroupB, kT0 + 3600);
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "[SetEqptShiftEndTime]. Equipment ID cannot be found99\n"
            "[SetEqptShiftTime]. Equipment ID cannot be found99\n");
  EXPECT_DOUBLE_EQ(b.production_minutes_ + b.sd_minutes_ + b.idle_minutes_, 0.0);
}

TEST_F(EqptStatDownsTest, AGroupsShiftLastsFromItsFirstMembershipToItsLast) {
  // Two chambers join group A at the start; one leaves at 00:30 and joins
  // group B, the other stays in A. The tool is down from 00:00 to 01:00.
  stat_->SetEqptShiftTime(kEqpt, kGroupA, kT0, &groups_, true);
  stat_->SetEqptShiftTime(kEqpt, kGroupA, kT0, &groups_, true);
  Run({{Op::DOWN, 0, 1, "SD", 0.0}});
  stat_->SetEqptShiftEndTime(kEqpt, kGroupA, kT0 + 1800, &groups_);
  const EqptGroupStatInfo& a = *groups_.GetEqptGroupStatInfo(kGroupA);
  const EqptGroupStatInfo& b = *groups_.GetEqptGroupStatInfo(kGroupB);
  EXPECT_DOUBLE_EQ(a.sd_minutes_, 0.0);  // still open: nothing handed over yet
  ASSERT_TRUE(Eqpt().shift_start_times_.Contains(kGroupA));
  EXPECT_EQ(*Eqpt().shift_start_times_.Find(kGroupA), kT0);

  // B's share starts with its chamber: A gets the first half hour alone.
  stat_->SetEqptShiftTime(kEqpt, kGroupB, kT0 + 1800, &groups_, true);
  EXPECT_DOUBLE_EQ(a.sd_minutes_, 30.0);
  EXPECT_DOUBLE_EQ(b.sd_minutes_, 0.0);

  // The last chamber of A leaves at 01:00; B holds on.
  stat_->SetEqptShiftEndTime(kEqpt, kGroupA, kT0 + 3600, &groups_);
  EXPECT_DOUBLE_EQ(a.sd_minutes_, 60.0);
  EXPECT_FALSE(Eqpt().shift_start_times_.Contains(kGroupA));
  EXPECT_TRUE(Eqpt().shift_start_times_.Contains(kGroupB));
  // Open again, A's shift counts its memberships afresh.
  stat_->SetEqptShiftTime(kEqpt, kGroupA, kT0 + 3600, &groups_, true);
  stat_->SetEqptShiftEndTime(kEqpt, kGroupA, kT0 + 3600, &groups_);
  EXPECT_FALSE(Eqpt().shift_start_times_.Contains(kGroupA));
}

TEST_F(EqptStatDownsTest, AWholeToolMembershipStartHandsNothingOver) {
  stat_->SetEqptShiftTime(kEqpt, kGroupA, kT0, &groups_);
  Run({{Op::DOWN, 0, 1, "SD", 0.0}});
  // The new group's shift opens without splitting the minutes so far.
  stat_->SetEqptShiftTime(kEqpt, kGroupB, kT0 + 1800, &groups_);
  EXPECT_EQ(Eqpt().last_utilisation_point_, kT0);
  EXPECT_DOUBLE_EQ(groups_.GetEqptGroupStatInfo(kGroupA)->sd_minutes_, 0.0);
  EXPECT_EQ(Eqpt().shift_start_times_.Size(), 2u);
}

TEST_F(EqptStatDownsTest, AShiftEndSplitsAnOpenSetupWithoutEndingIt) {
  Eqpt().OpenWaitInterval(kT0 + 600);
  Run({{Op::SHIFT_END, 1800}});
  EXPECT_EQ(Eqpt().GetWaitTotal(), 1200);
  EXPECT_TRUE(Eqpt().IsWaitIntervalOpen());
  Eqpt().CloseWaitInterval(kT0 + 2400);
  EXPECT_EQ(Eqpt().GetWaitTotal(), 1800);
}

TEST_F(EqptStatDownsTest, DownsAllocateNothingOnceTheIntervalPoolIsWarm) {
  const auto cycle = [&](int64_t t) {
    Run({{Op::DOWN, t, 1, "UD", 0.0, kC1}, {Op::UP, t + 60, 1, "UD", 1.0, kC1},
         {Op::DOWN, t + 60, 2, "SD", 0.0}, {Op::UP, t + 120, 2, "SD", 1.0}});
  };
  cycle(0);
  const size_t owned = stat_->GetIntervalPool().OwnedCount();
  for (int64_t t = 600; t < 60000; t += 600) cycle(t);
  EXPECT_EQ(stat_->GetIntervalPool().OwnedCount(), owned);
  EXPECT_TRUE(Eqpt().open_downs_.Empty());
}

}  // namespace

}  // namespace eqpt_stat_downs_test
