#include "ipc/IpcChannel.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <limits>
#include <mutex>
#include <system_error>

#include "model/ModelData.h"
#include "platform/FilePath.h"
#include "platform/LocalSocket.h"

namespace {

// "ipc.log" is written from the simulation and the statistics threads.
std::mutex& LogMutex() {
  static std::mutex mutex;
  return mutex;
}

}  // namespace

IpcChannel& IpcChannel::Instance() {
  static IpcChannel* instance = [] {
    // Kept until the process ends, so its buffered log lines are written
    // out at exit; the lock is made first, so it outlives that call.
    LogMutex();
    auto* channel = new IpcChannel();
    std::atexit([] { Instance().TryFlushLog(); });
    return channel;
  }();
  return *instance;
}

IpcChannel::~IpcChannel() = default;

bool IpcChannel::IsPipeInterfaceOn() {
  return ModelData::GetInstance()->GetOption(OPTION_PIPE);
}

std::string IpcChannel::PipeLogName(const std::string& name) { return "\\\\.\\pipe\\" + name; }

void IpcChannel::Init(IpcChannel& channel, ModelData* model, FactoryState* factory,
                      MachineAccess* machines) {
  channel.model_data_ = model;
  channel.factory_state_ = factory;
  channel.machines_ = machines;
  // Until the agent sets them, the step and the fixed interval reach past
  // the end of the run.
  int64_t run_length = 0;
  if (model != nullptr) {
    const int64_t start = model->GetStartTime();
    const int64_t end = model->GetEndTime();
    if (end >= start && end - start < std::numeric_limits<int64_t>::max()) run_length = end - start;
  }
  channel.run_step_ = run_length + 1;
  channel.fixed_interval_ = run_length + 1;
  channel.end_report_period_on_ = false;
  channel.stop_requested_ = false;
  channel.stat_socket_missing_ = false;
  if (model == nullptr) return;

  const int wait_seconds = model->GetPipeTimeout();
  channel.server_wait_count_ = std::max(wait_seconds, 0);
  // A stalled agent is given the same time, and never less than 20 s.
  channel.io_timeout_ms_ =
      std::min(std::max(wait_seconds, 20), std::numeric_limits<int>::max() / 1000) * 1000;
  channel.server_pipe_name_ = model->GetPipeServerName();
  channel.stat_pipe_name_ = model->GetPipeStatName();
  channel.callback_pipe_name_ = model->GetPipeCallbackName();

  const bool pipe_on = model->GetOption(OPTION_PIPE);
  {
    // A new run writes a new file, even at the path of the last one.
    std::lock_guard<std::mutex> lock(LogMutex());
    channel.log_.close();
    channel.log_.clear();
    channel.log_folder_.clear();
    if (pipe_on) {
      channel.log_folder_ = model->GetModelFolder();
      channel.log_.open(platform::joinPath(channel.log_folder_, "ipc.log"),
                        std::ios::binary | std::ios::trunc);
    }
  }

  channel.server_pipe_.Close();
  if (channel.server_pipe_name_.empty()) return;
  const std::string folder = channel.GetSocketFolder();
  std::string error;
  if (!platform::prepareSocketFolder(folder, &error) ||
      !channel.server_pipe_.Listen(platform::socketPath(folder, channel.server_pipe_name_),
                                   &error)) {
    if (pipe_on) {
      channel.WriteLog("==IPC : server " + PipeLogName(channel.server_pipe_name_) +
                       " not created: " + error);
    }
  }
}

void IpcChannel::CloseServer() {
  server_pipe_.Close();
  FlushLog();
}

std::string IpcChannel::GetSocketFolder() const {
  return socket_folder_.empty() ? platform::socketFolder() : socket_folder_;
}

void IpcChannel::WriteLog(const std::string& text) {
  const ModelData* model = model_data_ != nullptr ? model_data_ : ModelData::GetInstance();
  const std::string& folder = model->GetModelFolder();
  std::lock_guard<std::mutex> lock(LogMutex());
  if (!log_.is_open() || folder != log_folder_) {
    log_.close();  // writes out what the last folder's file still holds
    log_.clear();
    log_folder_ = folder;
    log_.open(platform::joinPath(folder, "ipc.log"), std::ios::binary | std::ios::app);
  }
  if (!log_) return;  // a log that cannot be written loses the line
  // One line per exchange step: written out in batches, not a system call
  // per line.
  log_ << text << '\n';
}

void IpcChannel::FlushLog() {
  std::lock_guard<std::mutex> lock(LogMutex());
  if (log_.is_open()) log_.flush();
  log_flushed_ms_ = platform::monotonicMs();
}

void IpcChannel::FlushLogEverySecond() {
  const int64_t now = platform::monotonicMs();
  std::lock_guard<std::mutex> lock(LogMutex());
  if (now - log_flushed_ms_ < 1000) return;
  if (log_.is_open()) log_.flush();
  log_flushed_ms_ = now;
}

void IpcChannel::TryFlushLog() {
  std::unique_lock<std::mutex> lock(LogMutex(), std::try_to_lock);
  if (lock.owns_lock() && log_.is_open()) log_.flush();
}
