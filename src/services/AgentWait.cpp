#include "services/AgentWait.h"

#include <cstdint>
#include <limits>
#include <string>

#include "factory/FactoryState.h"
#include "ipc/IpcChannel.h"
#include "kernel/LPManager.h"
#include "model/ModelData.h"
#include "platform/FilePath.h"
#include "platform/SystemStatus.h"

namespace {

// The notification is tried this often before the pause is given up.
constexpr int kNotifyAttempts = 100;

// a + b, held at the int64 bounds; a step length comes from the agent.
int64_t SaturatingAdd(int64_t a, int64_t b) {
  int64_t sum = 0;
  if (__builtin_add_overflow(a, b, &sum)) {
    return b > 0 ? std::numeric_limits<int64_t>::max() : std::numeric_limits<int64_t>::min();
  }
  return sum;
}

}  // namespace

IpcChannel& AgentWait::GetIpcChannel() const {
  return channel_ != nullptr ? *channel_ : IpcChannel::Instance();
}

std::string AgentWait::FormatSimTime(int64_t seconds) {
  return FactoryState::FormatSimTime(seconds);
}

void AgentWait::WaitIpcDecision(int32_t kind, const std::string& parameter) {
  const int64_t now = factory_.GetNow();
  if (now >= LPManager::getEndTime()) return;
  IpcChannel& channel = GetIpcChannel();
  const std::string time = FormatSimTime(now);
  channel.WriteLog("==IPC : Simulator Waiting Decision, SIM_TIME:" + time + "===");

  bool notified = false;
  for (int attempt = 0; attempt < kNotifyAttempts && !notified; ++attempt) {
    notified = channel.SendSimuEvent(static_cast<SimuEventKind>(kind), parameter);
  }
  // The clock stands still while the agent reads and changes the factory.
  if (notified) {
    while (channel.ServeRequest()) {
    }
  }

  if (channel.IsStopRequested()) {
    channel.WriteLog("==IPC : Stop Simulation, Now:" + time + "===");
    // Before now, so that the run loop takes no further event, not even one
    // of this instant, and later waits of this instant do nothing.
    LPManager::setEndTime(now - 1);
    channel.FlushLog();
    return;
  }
  channel.WriteLog("==IPC : Continue Simulation, Now:" + time + ",Next Callback Time:" +
                   FormatSimTime(SaturatingAdd(now, channel.GetRunStep())) + "===");
  channel.FlushLogEverySecond();
}

bool AgentWait::TakeBranchSnapshot(int64_t time) {
  const std::string folder =
      platform::joinPath(model_.GetModelFolder(),
                         "branch_" + platform::localTimeTextAt(time, "%Y_%m_%d_%H_%M_%S"));
  return GetIpcChannel().TakeSnapshot({folder});
}

int64_t AgentWait::GetStepLength() const { return GetIpcChannel().GetRunStep(); }

int64_t AgentWait::GetFixedInterval() const { return GetIpcChannel().GetFixedInterval(); }

bool AgentWait::IsPeriodEndCallbackOn() const { return GetIpcChannel().IsEndReportPeriodOn(); }

bool AgentWait::SendEgStateNow() {
  GetIpcChannel().SendFixedIntervalEgState();
  return true;
}
