// Waits for the external agent, against a scripted agent that stands in for
// the pipes; the channel's log is the real one.
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "ManufManagerServicesFixture.h"
#include "ipc/IpcChannel.h"

namespace manuf_manager_agent_test {

namespace {

// Replaces the channel's sending and serving with counters and a script. The run step, stop
// request and log still go through IpcChannel, so the tests see how the manager reacts to real
// channel state.
class ScriptedAgent : public IpcChannel {
 public:
  // Notifications refused before the first one is accepted; -1: never.
  int refusals = 0;
  // What the agent sends while served, in order: any other text is a
  // request that keeps the wait going.
  std::deque<std::string> requests;
  // Counts each attempt, refused ones included.
  int notifications = 0;
  int served = 0;
  int eg_state_sent = 0;
  std::vector<std::vector<std::string>> snapshots;
  // Starts as a kind that no test here sends, so a match can't come from the default.
  SimuEventKind last_kind = SIMU_EVENT_COMPLETE_INIT;
  std::string last_parameter;

  // With refusals at 2, attempts 1 and 2 return false and attempt 3 returns true; a negative value
  // refuses each one.
  bool SendSimuEvent(SimuEventKind kind, const std::string& parameter) override {
    ++notifications;
    last_kind = kind;
    last_parameter = parameter;
    return refusals >= 0 && notifications > refusals;
  }
  // True keeps the wait going and false ends it. An exhausted script also returns true, so a
  // script served by a wait must finish with run_next_step or stop_simulation.
  bool ServeRequest() override {
    ++served;
    if (requests.empty()) return true;
    const std::string request = requests.front();
    requests.pop_front();
    if (request.rfind("run_next_step", 0) == 0) {
      // "run_next_step " is 14 characters, so the number starts at index 14; without one the step
      // length stays as it was.
      if (request.size() > 14) SetRunStep(std::stoll(request.substr(14)));
      return false;
    }
    if (request == "stop_simulation") {
      SetRunStep(60);
      SetStopRequested();
      return false;
    }
    return true;
  }
  bool SendFixedIntervalEgState() override {
    ++eg_state_sent;
    return true;
  }
  // Records the parameters, then runs the real snapshot, so its result is still the channel's own.
  bool TakeSnapshot(const std::vector<std::string>& parameters) override {
    snapshots.push_back(parameters);
    return IpcChannel::TakeSnapshot(parameters);
  }
};

class AgentWaitTest : public ManufManagerServicesTest {
 protected:
  void SetUp() override {
    ManufManagerServicesTest::SetUp();
    IpcChannel::Init(agent_, ModelData::GetInstance(), FactoryState::Get(), nullptr);
    // The manager gets a plain pointer to a fixture member, valid only as long as this fixture
    // lives.
    Manager().SetIpcChannel(&agent_);
    LPManager::setEndTime(kStart + 30 * 86400);
  }
  // Flushes before reading, and returns the whole log so far rather than just the lines since the
  // last call.
  std::string Log() {
    agent_.FlushLog();
    return folder_.Read("ipc.log");
  }

  ScriptedAgent agent_;
};

TEST_F(AgentWaitTest, ServesTheAgentUntilItLetsTheRunGoOn) {
  SetClock(kStart);
  agent_.refusals = 2;
  agent_.requests = {"get_eq_list", "get_lot_list", "run_next_step 3600"};
  Manager().WaitIpcDecision(SIMU_EVENT_WAIT_DISPATCH_DECISION, "EQ1");

  EXPECT_EQ(agent_.notifications, 3);
  EXPECT_EQ(agent_.last_kind, SIMU_EVENT_WAIT_DISPATCH_DECISION);
  EXPECT_EQ(agent_.last_parameter, "EQ1");
  // Two requests that keep the wait going, plus the one that ends it.
  EXPECT_EQ(agent_.served, 3);
  EXPECT_EQ(Log(),
            "==IPC : Simulator Waiting Decision, SIM_TIME:2024-01-01 00:00:00===\n"
            "==IPC : Continue Simulation, Now:2024-01-01 00:00:00,"
            "Next Callback Time:2024-01-01 01:00:00===\n");
  // Continuing leaves the end time alone; only a stop moves it.
  EXPECT_EQ(LPManager::getEndTime(), kStart + 30 * 86400);
}

TEST_F(AgentWaitTest, AStopEndsTheRunBeforeTheCurrentInstant) {
  SetClock(7200);
  agent_.requests = {"stop_simulation"};
  Manager().WaitIpcDecision(SIMU_EVENT_COMPLETE_RUN_STEP, "");
  // One second before the clock's 7200, so the current instant already lies past the end.
  EXPECT_EQ(LPManager::getEndTime(), 7199);
  const std::string log = Log();
  EXPECT_EQ(log,
            "==IPC : Simulator Waiting Decision, SIM_TIME:1970-01-01 02:00:00===\n"
            "==IPC : Stop Simulation, Now:1970-01-01 02:00:00===\n");

  // A later wait of the same instant does nothing.
  Manager().WaitIpcDecision(SIMU_EVENT_WAIT_DISPATCH_DECISION, "EQ1");
  EXPECT_EQ(agent_.notifications, 1);
  EXPECT_EQ(Log(), log);
}

// The clock equals the end time exactly, the first instant at which no wait may happen.
TEST_F(AgentWaitTest, NoWaitAtTheEndTime) {
  SetClock(kStart + 30 * 86400);
  Manager().WaitIpcDecision(SIMU_EVENT_FIXED_INTERVAL, "");
  EXPECT_EQ(agent_.notifications, 0);
  EXPECT_FALSE(folder_.Exists("ipc.log"));
}

TEST_F(AgentWaitTest, AnAgentThatNeverAnswersIsGivenUpAfterAHundredTries) {
  SetClock(kStart);
  agent_.refusals = -1;
  Manager().WaitIpcDecision(SIMU_EVENT_END_REPORT_PERIOD, "");
  EXPECT_EQ(agent_.notifications, 100);
  // Requests are served only after a notification is accepted.
  EXPECT_EQ(agent_.served, 0);
  // The step length is still the run length plus one second from Init.
  EXPECT_EQ(Manager().GetStepLength(), 30 * 86400 + 1);
  EXPECT_NE(Log().find("==IPC : Continue Simulation, Now:2024-01-01 00:00:00,"
                       "Next Callback Time:2024-01-31 00:00:01===\n"),
            std::string::npos);
}

// The step is the largest signed 64-bit value, so adding it to the clock would overflow. The
// callback time itself is left unchecked.
TEST_F(AgentWaitTest, AHugeStepLengthDoesNotOverflowTheCallbackTime) {
  SetClock(kStart);
  agent_.requests = {"run_next_step 9223372036854775807"};
  Manager().WaitIpcDecision(SIMU_EVENT_COMPLETE_RUN_STEP, "");
  EXPECT_NE(Log().find("==IPC : Continue Simulation, Now:2024-01-01 00:00:00,Next Callback Time:"),
            std::string::npos);
}

TEST_F(AgentWaitTest, ForwardersReachTheChannel) {
  ManufManager& manager = Manager();
  agent_.SetRunStep(3600);
  agent_.SetFixedInterval(900);
  agent_.SetEndReportPeriodOn();
  EXPECT_EQ(manager.GetStepLength(), 3600);
  EXPECT_EQ(manager.GetFixedInterval(), 900);
  EXPECT_TRUE(manager.IsPeriodEndCallbackOn());
  EXPECT_TRUE(manager.SendEgStateNow());
  EXPECT_EQ(agent_.eg_state_sent, 1);
}

// The offset 3723 is 1 h 2 min 3 s, which gives the 01_02_03 ending once the zone is pinned to
// UTC.
TEST_F(AgentWaitTest, BranchSnapshotGoesToAFolderNamedAfterTheLocalTime) {
  const char* old_zone = std::getenv("TZ");
  // Copied into a string because setenv may invalidate the pointer getenv returned.
  const std::optional<std::string> saved =
      old_zone ? std::optional<std::string>(old_zone) : std::nullopt;
  setenv("TZ", "UTC", 1);
  tzset();
  EXPECT_TRUE(Manager().TakeBranchSnapshot(kStart + 3723));
  // The zone is restored before the ASSERT below, which could leave the test early and let UTC
  // leak into later tests.
  if (saved) {
    setenv("TZ", saved->c_str(), 1);
  } else {
    unsetenv("TZ");
  }
  tzset();

  const std::string folder = (std::filesystem::path(folder_.Path()) / "branch_2024_01_01_01_02_03").string();
  ASSERT_EQ(agent_.snapshots.size(), 1u);
  EXPECT_EQ(agent_.snapshots[0], std::vector<std::string>{folder});
  EXPECT_TRUE(std::filesystem::is_directory(folder));
}

}  // namespace

}  // namespace manuf_manager_agent_test
