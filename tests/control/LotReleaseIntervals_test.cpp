// Report-interval ticks: their records, their rhythm, and the agent's pauses.
#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "LotReleaseTestSupport.h"
#include "ipc/IpcChannel.h"
#include "model/OutputSwitches.h"
#include "model/RuleAttribute.h"
#include "model/RuleAttributeStore.h"

namespace lot_release_intervals_test {

namespace {

constexpr int64_t kHour = 3600;

// An agent that accepts every notification and lets the run go on at once.
class QuietAgent : public IpcChannel {
 public:
  std::vector<SimuEventKind> kinds;
  int eg_state_sent = 0;
  bool SendSimuEvent(SimuEventKind kind, const std::string&) override {
    kinds.push_back(kind);
    return true;
  }
  bool ServeRequest() override { return false; }
  bool SendFixedIntervalEgState() override {
    ++eg_state_sent;
    return true;
  }
};

class LotReleaseIntervalTest : public LotReleaseTest {
 protected:
  // START_TIME = start, REPORT_START_TIME = report_start (0: start), an
  // interval of `hours`.
  static void SetWindow(int64_t start, int hours, bool pipe, int64_t end = 0,
                        int64_t report_start = 0) {
    auto config = std::make_unique<ModelConfig>();
    config->SetStartTime(start);
    config->SetEndTime(end != 0 ? end : start + 3 * kDay);
    config->SetReportStartTime(report_start != 0 ? report_start : start);
    config->SetReportIntervalHours(hours);
    Model().SetModelConfig(std::move(config));
    Model().SetOption(OPTION_PIPE, pipe);
    LPManager::setEndTime(start + 3 * kDay);
  }
  // The (time, kind) of every tick event waiting, in event order; the
  // events stay queued.
  static std::vector<std::pair<int64_t, int>> Ticks() {
    std::vector<SimEvent*> taken;
    std::vector<std::pair<int64_t, int>> ticks;
    while (!PriorityQ::isEmpty()) {
      SimEvent* ev = PriorityQ::removeTop();
      taken.push_back(ev);
      if (ev->type == REPORT_INTERVAL_END_EVENT) ticks.emplace_back(ev->time, ev->key);
    }
    for (SimEvent* ev : taken) PriorityQ::insert(ev);
    return ticks;
  }
  // Builds the run with the agent on the channel, stepping every 2 hours,
  // a fixed-interval pause every 3 hours and the report-period pause on.
  void BuildWithSteppingAgent(QuietAgent& agent) {
    IpcChannel::Init(agent, ModelData::GetInstance(), FactoryState::Get(), nullptr);
    Build();
    manager_->SetIpcChannel(&agent);
    agent.SetRunStep(2 * kHour);
    agent.SetFixedInterval(3 * kHour);
    agent.SetEndReportPeriodOn();
  }
  // The record types submitted at `time`.
  static std::vector<StatEventType> TypesAt(int64_t time) {
    std::vector<StatEventType> types;
    for (const StatRecord* record : AllRecords(true)) {
      if (record->time_ == time) types.push_back(record->type_);
    }
    return types;
  }
};

TEST_F(LotReleaseIntervalTest, DailyReportFromMidnightClosesAtOneSecondToMidnight) {
  SetWindow(kStart, 24, false);
  Build();
  const int64_t close = kStart + kDay - 1;
  // No day ticks with a 24-hour interval: one report tick and one hour tick.
  EXPECT_EQ(Ticks(), (std::vector<std::pair<int64_t, int>>{{close, REPORT_INTERVAL_PERIOD},
                                                           {close, REPORT_INTERVAL_HOURLY}}));
  RunRelease(close + kHour);
  // '-' and 'W' at 23:59:59 (the kinds hand the records over at once), the
  // next 'W' an hour later.
  EXPECT_EQ(TypesAt(close), (std::vector<StatEventType>{StatEventType::REPORT_INTERVAL_END_EVENT,
                                                        StatEventType::ROLLING_STAT_FREQ_EVENT}));
  EXPECT_EQ(TypesAt(close + kHour),
            std::vector<StatEventType>{StatEventType::ROLLING_STAT_FREQ_EVENT});
  EXPECT_TRUE(TraceManager::GetInstance().GetQueue().StagingList().empty());
  EXPECT_EQ(Ticks(), (std::vector<std::pair<int64_t, int>>{
                         {close + 2 * kHour, REPORT_INTERVAL_HOURLY},
                         {close + kDay, REPORT_INTERVAL_PERIOD}}));
}

TEST_F(LotReleaseIntervalTest, EveryTickLetsTheRuleAttributesThatEndedGo) {
  SetWindow(kStart, 24, false);
  RuleAttributeStore& rules = Model().GetRuleAttributeStore();
  for (const int64_t end : {kStart + kHour, kStart + 2 * kDay}) {
    rules.FileUnnamed(rules.Add(std::make_unique<RuleAttribute>(
        "R", nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, "", kStart, end, 1, -1, 0,
        false)));
  }
  rules.SortLists();
  Build();
  RunRelease(kStart + kDay - 2);
  EXPECT_EQ(rules.GetCount(), 2u) << "no tick yet";
  // The first ticks close the day at 23:59:59.
  RunRelease(kStart + kDay);
  EXPECT_EQ(rules.GetCount(), 1u);
  ASSERT_EQ(rules.ViewAll().size(), 1u);
  EXPECT_EQ(rules.ViewAll().front()->GetActiveEnd(), kStart + 2 * kDay);
}

TEST_F(LotReleaseIntervalTest, DayTicksExistBesideShorterReports) {
  SetWindow(kStart, 8, false);
  Build();
  RunRelease(kStart + kDay);
  // Ticks of one instant are ranked by kind: day, report, hour.
  EXPECT_EQ(TypesAt(kStart + kDay - 1),
            (std::vector<StatEventType>{StatEventType::REPORT_INTERVAL_FAB_END_EVENT,
                                        StatEventType::REPORT_INTERVAL_END_EVENT,
                                        StatEventType::ROLLING_STAT_FREQ_EVENT}));
  EXPECT_EQ(TypesAt(kStart + 8 * kHour - 1).front(), StatEventType::REPORT_INTERVAL_END_EVENT);
  EXPECT_EQ(TypesAt(kStart + 16 * kHour - 1).front(), StatEventType::REPORT_INTERVAL_END_EVENT);
}

TEST_F(LotReleaseIntervalTest, TickAtTheEndTimeFiresButSchedulesNoMore) {
  SetWindow(kStart, 24, false, kStart + kDay - 1);
  Build();
  RunRelease(kStart + kDay);
  EXPECT_EQ(TypesAt(kStart + kDay - 1).size(), 2u);
  EXPECT_TRUE(Ticks().empty());
}

// A run that starts at the epoch: the agent's step tick at time 0 must not
// be taken for a build-time tick again (which would repeat it at 0 forever).
TEST_F(LotReleaseIntervalTest, AgentTicksFromTheEpochFollowTheirIntervals) {
  SetWindow(0, 24, true);
  QuietAgent agent;
  BuildWithSteppingAgent(agent);
  EXPECT_TRUE(Release().IsBuilding());

  RunRelease(0);
  EXPECT_FALSE(Release().IsBuilding());
  EXPECT_EQ(agent.kinds, std::vector<SimuEventKind>{SIMU_EVENT_COMPLETE_INIT});
  EXPECT_EQ(Ticks(), (std::vector<std::pair<int64_t, int>>{
                         {2 * kHour, REPORT_INTERVAL_AGENT_STEP},
                         {3 * kHour, REPORT_INTERVAL_AGENT_FIXED},
                         {kDay - 1, REPORT_INTERVAL_PERIOD},
                         {kDay - 1, REPORT_INTERVAL_HOURLY},
                         {kDay, REPORT_INTERVAL_AGENT_PERIOD}}));
  EXPECT_EQ(TypesAt(0), std::vector<StatEventType>{StatEventType::IPC_CALLBACK_EVENT});

  RunRelease(3 * kHour);
  EXPECT_EQ(agent.kinds, (std::vector<SimuEventKind>{SIMU_EVENT_COMPLETE_INIT,
                                                     SIMU_EVENT_COMPLETE_RUN_STEP,
                                                     SIMU_EVENT_FIXED_INTERVAL}));
  EXPECT_EQ(agent.eg_state_sent, 1);
}

// A report start before the run: the agent's report-period ticks, laid
// from it once the run starts, begin at the grid's first point after the
// start, never in the past.
TEST_F(LotReleaseIntervalTest, AgentPeriodTicksFromAnEarlierReportStartFollowTheRun) {
  SetWindow(kStart, 24, true, 0, kStart - 30 * kHour);
  QuietAgent agent;
  BuildWithSteppingAgent(agent);
  RunRelease(kStart);
  EXPECT_EQ(Ticks(), (std::vector<std::pair<int64_t, int>>{
                         {kStart + kHour - 1, REPORT_INTERVAL_HOURLY},
                         {kStart + 2 * kHour, REPORT_INTERVAL_AGENT_STEP},
                         {kStart + 3 * kHour, REPORT_INTERVAL_AGENT_FIXED},
                         {kStart + 18 * kHour - 1, REPORT_INTERVAL_PERIOD},
                         {kStart + 18 * kHour, REPORT_INTERVAL_AGENT_PERIOD}}));
  RunRelease(kStart + kDay);
  EXPECT_EQ(std::count(agent.kinds.begin(), agent.kinds.end(), SIMU_EVENT_END_REPORT_PERIOD), 1);
}

TEST_F(LotReleaseIntervalTest, AnAgentStepOfZeroEndsItsTicksInsteadOfLooping) {
  SetWindow(kStart, 24, true);
  QuietAgent agent;
  IpcChannel::Init(agent, ModelData::GetInstance(), FactoryState::Get(), nullptr);
  Build();
  manager_->SetIpcChannel(&agent);
  agent.SetRunStep(0);
  agent.SetFixedInterval(kHour);
  testing::internal::CaptureStdout();
  RunRelease(kStart);
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_NE(out.find("interval 0 of report tick kind 3 is not above 0"), std::string::npos) << out;
  for (const auto& [time, kind] : Ticks()) EXPECT_NE(kind, REPORT_INTERVAL_AGENT_STEP);
}

}  // namespace

}  // namespace lot_release_intervals_test
