// The dispatch decision: thinning of long queues, the built-in rule codes,
// the agent modes that leave the queue alone, and the timed dispatch rules.
#include <functional>
#include <string>
#include <vector>

#include "MachineTestSupport.h"
#include "ipc/IpcChannel.h"

namespace machine_dispatch_test {

namespace {

class MachineDispatchTest : public MachineTest {
 protected:
  // The ranking records written so far.
  static int CountRankings() {
    return static_cast<int>(RecordsOfType(StatEventType::START_DISPATCH_CALC_EVENT).size());
  }
};

TEST_F(MachineDispatchTest, LongQueueIsRankedOnTheFirstAndFifthCallOnly) {
  // After the first ranking, interval count + 1 calls are skipped. The
  // largest count must not overflow the skip count: counted on, the first
  // call skips and the second ranks.
  const struct {
    int interval_count;
    std::vector<int> ranked_calls;
  } cases[] = {{2, {1, 5, 9}}, {0, {1, 2, 3, 4, 5, 6, 7, 8, 9}}, {2147483647, {2}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.interval_count);
    TearDown();
    SetUp();
    equipment_->SetDispatchMaxQueueLots(10);
    equipment_->SetDispatchIntervalCount(c.interval_count);
    Build();
    Machine& machine = BuiltMachine();
    for (int i = 0; i < 15; ++i) QueueLot("L" + std::to_string(i), step1_, kStart);

    std::vector<int> ranked_calls;
    for (int call = 1; call <= 9; ++call) {
      // A new instant every call, so that only the thinning decides.
      machine.SetSimTime(kStart + call);
      const int before = CountRankings();
      machine.MakeDispatchDecision();
      if (CountRankings() > before) ranked_calls.push_back(call);
    }
    EXPECT_EQ(ranked_calls, c.ranked_calls);
  }
  TearDown();
  SetUp();
  equipment_->SetDispatchMaxQueueLots(10);
  equipment_->SetDispatchIntervalCount(2);
  Build();
  Machine& machine = BuiltMachine();
  for (int i = 0; i < 15; ++i) QueueLot("L" + std::to_string(i), step1_, kStart);
  machine.SetSimTime(kStart + 1);
  machine.MakeDispatchDecision();
  const std::vector<const StatRecord*> rankings =
      RecordsOfType(StatEventType::START_DISPATCH_CALC_EVENT);
  ASSERT_FALSE(rankings.empty());
  EXPECT_EQ(rankings[0]->counter_value_, 15.0);
  EXPECT_EQ(rankings[0]->eqpt_id_, equipment_->GetId());
  EXPECT_EQ(rankings[0]->litho_cluster_id_, -1);
  EXPECT_EQ(rankings[0]->time_, kStart + 1);
}

TEST_F(MachineDispatchTest, ShortQueueIsRankedOncePerInstant) {
  Build();
  Machine& machine = BuiltMachine();
  QueueLot("L1", step1_, kStart);
  machine.SetSimTime(kStart);
  machine.MakeDispatchDecision();
  machine.MakeDispatchDecision();  // same instant, queue unchanged
  EXPECT_EQ(CountRankings(), 1);
  QueueLot("L2", step1_, kStart);  // a new lot asks for a re-ranking
  machine.MakeDispatchDecision();
  EXPECT_EQ(CountRankings(), 2);
}

TEST_F(MachineDispatchTest, RuleCodeFollowsTheFirstRankedRule) {
  struct Case {
    std::vector<std::pair<int, std::string>> rules;
    int want;
  };
  const std::vector<Case> cases = {
      {{}, 1},
      {{{1, "RankCR"}, {2, "RankDueDate"}}, 3},
      {{{1, "RankDueDate"}}, 2},
      {{{0, "SomethingElse"}, {1, "RankCR"}}, 1},
  };
  Build();
  Machine& machine = BuiltMachine();
  QueueLot("L1", step1_, kStart);
  int64_t t = kStart;
  for (const Case& c : cases) {
    equipment_->ClearDispatchRules();
    for (const auto& [rank, rule] : c.rules) equipment_->AddDispatchRule(rule, rank);
    machine.SetSimTime(++t);
    machine.MakeDispatchDecision();
    EXPECT_EQ(machine.GetLastDispatchRuleCode(), c.want) << c.rules.size();
  }
  EXPECT_EQ(equipment_->GetDispatchRule(), "SomethingElse");
  EXPECT_EQ(Machine::DispatchRuleCodeOf("FIFODispatch"), 1);
}

TEST_F(MachineDispatchTest, AgentModesLeaveTheQueueUnranked) {
  Build();
  Machine& machine = BuiltMachine();
  Lot* lot = QueueLot("L1", step1_, kStart);
  lot->SetDecision(equipment_->GetId(), 0);
  machine.SetSimTime(kStart);
  machine.SetDecisionDeadline(kStart + 600);

  // Mode 0 before the deadline with a decided lot: nothing to ask, no ranking.
  equipment_->SetDispatchMode(0);
  machine.MakeDispatchDecision();
  const auto wake_ups = [&machine]() {
    std::vector<int64_t> times;
    for (SimEvent* ev : TakeEvents(SIGNAL_SIMOBJ_EVENT)) {
      if (ev->targetId == machine.getId()) times.push_back(ev->time);
    }
    return times;
  };
  EXPECT_EQ(wake_ups(), std::vector<int64_t>{});
  // Mode 1 before the deadline: no ranking, and the tool asks at the
  // deadline, whatever else happens by then.
  equipment_->SetDispatchMode(1);
  machine.MakeDispatchDecision();
  EXPECT_EQ(CountRankings(), 0);
  EXPECT_EQ(wake_ups(), std::vector<int64_t>{kStart + 600});

  // Mode 0 with the signal flag: a wake-up at the deadline instead of a wait.
  machine.SetDecisionDeadline(kStart + 900);
  equipment_->SetDispatchMode(0);
  machine.SetDecisionSignal(true);
  machine.MakeDispatchDecision();
  EXPECT_EQ(wake_ups(), std::vector<int64_t>{kStart + 900});
  EXPECT_EQ(CountRankings(), 0);
}

// An agent that answers each wait of a tool in the agent's mode at once,
// with what the case's decision does to the tool and its lot.
class DecidingAgent : public IpcChannel {
 public:
  std::function<void()> decide;
  int waits = 0;
  bool SendSimuEvent(SimuEventKind, const std::string&) override {
    ++waits;
    if (decide) decide();
    return true;
  }
  bool ServeRequest() override { return false; }
};

// A decision that leaves the tool nothing to start must not leave its
// queued lots waiting for some unrelated event: the tool asks again at the
// decision's deadline.
TEST_F(MachineDispatchTest, AnAgentDecisionLeavingNothingToStartWakesTheToolAtItsDeadline) {
  struct Case {
    const char* name;
    bool empty_list;    // the agent sends no row (the tool's signal flag)
    bool decides_lot;   // the agent's row names the queued lot
    std::vector<int64_t> wake_ups;
  };
  const Case cases[] = {
      {"rows naming only lots not queued here", false, false, {kStart + 900}},
      {"an empty decision list", true, false, {kStart + 900}},
      {"the queued lot decided", false, true, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TearDown();
    SetUp();
    DecidingAgent agent;
    IpcChannel::Init(agent, ModelData::GetInstance(), FactoryState::Get(), nullptr);
    ManufManager& manager = Build();
    manager.SetIpcChannel(&agent);
    Machine& machine = BuiltMachine();
    Lot* lot = QueueLot("L1", step1_, kStart);
    machine.SetSimTime(kStart);
    LPManager::setEndTime(kStart + kDay);
    machine.SetDecisionDeadline(kStart + 600);
    equipment_->SetDispatchMode(0);
    agent.decide = [&] {
      machine.SetDecisionDeadline(kStart + 900);
      if (c.empty_list) machine.SetDecisionSignal(true);
      if (c.decides_lot) lot->SetDecision(equipment_->GetId(), 0);
    };
    TakeEvents(SIGNAL_SIMOBJ_EVENT);
    machine.MakeDispatchDecision();
    EXPECT_EQ(agent.waits, 1);
    std::vector<int64_t> times;
    for (SimEvent* ev : TakeEvents(SIGNAL_SIMOBJ_EVENT)) {
      if (ev->targetId == machine.getId()) times.push_back(ev->time);
    }
    EXPECT_EQ(times, c.wake_ups);
    manager.SetIpcChannel(nullptr);
  }
}

TEST_F(MachineDispatchTest, TimedRulesApplyFromTheirStartAndLeaveAtTheirEnd) {
  // One rule already running at the start, one starting a day later; both end
  // before the end of the run.
  equipment_->AddDispatchRuleEntry("RankCR", 1, kStart - kDay, kStart + 2 * kDay);
  equipment_->AddDispatchRuleEntry("RankDueDate", 0, kStart + kDay, kStart + 3 * kDay);
  Build();  // schedules the rule changes of every machine
  Machine& machine = BuiltMachine();
  EXPECT_EQ(equipment_->GetDispatchRule(), "RankCR");

  std::vector<std::pair<int64_t, int>> changes;  // time, mode
  for (SimEvent* ev : TakeEvents(DISPATCH_RULE_CHANGE_EVENT)) {
    changes.emplace_back(ev->time, ev->as<RuleChangeData>().mode);
  }
  EXPECT_EQ(changes, (std::vector<std::pair<int64_t, int>>{
                         {kStart + kDay, 1}, {kStart + 2 * kDay, 0}, {kStart + 3 * kDay, 0}}));

  // Delivering them: the earlier rank wins while both are in force, and the
  // rankings after each change use the rule then in force.
  QueueLot("L1", step1_, kStart);
  machine.SetSimTime(kStart);
  machine.MakeDispatchDecision();
  EXPECT_EQ(machine.GetLastDispatchRuleCode(), 3);
  SimEvent* add = machine.createEvent(DISPATCH_RULE_CHANGE_EVENT, kStart + kDay, &machine);
  add->SetRuleChangeData(0, 1, "RankDueDate", equipment_);
  machine.setSimTime(kStart + kDay);
  machine.handleEvent(add);
  EXPECT_EQ(equipment_->GetDispatchRule(), "RankDueDate");
  machine.MakeDispatchDecision();
  EXPECT_EQ(machine.GetLastDispatchRuleCode(), 2);
  SimEvent* remove = machine.createEvent(DISPATCH_RULE_CHANGE_EVENT, kStart + 3 * kDay, &machine);
  remove->SetRuleChangeData(0, 0, "RankDueDate", equipment_);
  machine.setSimTime(kStart + 3 * kDay);
  machine.handleEvent(remove);
  EXPECT_EQ(equipment_->GetDispatchRule(), "RankCR");
  machine.MakeDispatchDecision();
  EXPECT_EQ(machine.GetLastDispatchRuleCode(), 3);
}

}  // namespace

}  // namespace machine_dispatch_test
