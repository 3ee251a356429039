#pragma once
// The pauses of the simulation for the external agent, and the few channel
// services the simulation objects use.
#include <cstdint>
#include <string>

class FactoryState;
class IpcChannel;
class ModelData;

class AgentWait {
 public:
  AgentWait(const ModelData& model, const FactoryState& factory)
      : model_(model), factory_(factory) {}

  // One pause of the simulation: logs "==IPC : Simulator Waiting Decision,
  // SIM_TIME:<time>===", notifies the agent (up to 100 attempts) and, once
  // it accepted, serves its requests until it lets the run go on or stops
  // it. A stop sets the end time to the clock minus one second. Does
  // nothing once the clock has reached the end time.
  void WaitIpcDecision(int32_t kind, const std::string& parameter);
  // "%Y-%m-%d %H:%M:%S" in UTC.
  static std::string FormatSimTime(int64_t seconds);
  // Writes a snapshot into "branch_<local time %Y_%m_%d_%H_%M_%S>" in the
  // model folder; false when a file of it could not be written.
  bool TakeBranchSnapshot(int64_t time);
  int64_t GetStepLength() const;
  int64_t GetFixedInterval() const;
  bool IsPeriodEndCallbackOn() const;
  // Sends the state of every equipment group to the agent; true.
  bool SendEgStateNow();
  // The channel the waits go through; the process-wide one unless a test
  // stands another in (null restores the process-wide one).
  void SetIpcChannel(IpcChannel* channel) { channel_ = channel; }
  IpcChannel& GetIpcChannel() const;

 private:
  const ModelData& model_;
  const FactoryState& factory_;
  IpcChannel* channel_ = nullptr;
};
