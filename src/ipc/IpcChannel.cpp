#include "ipc/IpcChannel.h"

#include <algorithm>
#include <filesystem>
#include <limits>
#include <mutex>
#include <system_error>

#include "model/ModelData.h"
#include "platform/FilePath.h"

namespace {

// "ipc.log" is written from the simulation and the statistics threads.
std::mutex& LogMutex() {
  static std::mutex mutex;
  return mutex;
}

}  // namespace

IpcChannel& IpcChannel::Instance() {
  static IpcChannel* instance = new IpcChannel();
  return *instance;
}

IpcChannel::~IpcChannel() = default;

bool IpcChannel::IsPipeInterfaceOn() {
  return ModelData::GetInstance()->GetOption(OPTION_PIPE);
}

std::string IpcChannel::PipeLogName(const std::string& name) { return "\\\\.\\pipe\\" + name; }

bool IpcChannel::PushLotKPI(const std::vector<LotKpi>& /*rows*/) {
  if (!IsPipeInterfaceOn()) return false;
  return false;  // the KPI pushes come later
}

bool IpcChannel::PushEquipmentKPI(const std::vector<EqKpi>& /*rows*/) {
  if (!IsPipeInterfaceOn()) return false;
  return false;  // no pipe to send on yet
}

bool IpcChannel::PushEquipmentGroupKPI(const std::vector<EgKpi>& /*rows*/) {
  if (!IsPipeInterfaceOn()) return false;
  return false;  // the KPI pushes come later
}

bool IpcChannel::PushProductKPI(ProductKpi /*kpi*/) {
  if (!IsPipeInterfaceOn()) return false;
  return false;  // the KPI pushes come later
}

bool IpcChannel::PushFabKPI(FabKpi /*kpi*/) {
  if (!IsPipeInterfaceOn()) return false;
  return false;  // the KPI pushes come later
}

bool IpcChannel::PushWorkcenterKPI(const std::vector<WorkcenterKpi>& /*rows*/) {
  if (!IsPipeInterfaceOn()) return false;
  return false;  // no pipe to send on yet
}

// ---- Rolling statistics pushes (stand-ins)

bool IpcChannel::PushRollingFabKPI(FabKpi /*kpi*/) { return false; }

bool IpcChannel::PushRollingProductKPI(ProductKpi /*kpi*/) { return false; }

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
    channel.log_path_.clear();
    if (pipe_on) {
      channel.log_path_ = platform::joinPath(model->GetModelFolder(), "ipc.log");
      channel.log_.open(channel.log_path_, std::ios::binary | std::ios::trunc);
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

void IpcChannel::CloseServer() { server_pipe_.Close(); }

std::string IpcChannel::GetSocketFolder() const {
  return socket_folder_.empty() ? platform::socketFolder() : socket_folder_;
}

void IpcChannel::WriteLog(const std::string& text) {
  const ModelData* model = model_data_ != nullptr ? model_data_ : ModelData::GetInstance();
  const std::string path = platform::joinPath(model->GetModelFolder(), "ipc.log");
  std::lock_guard<std::mutex> lock(LogMutex());
  if (!log_.is_open() || path != log_path_) {
    log_.close();
    log_.clear();
    log_path_ = path;
    log_.open(path, std::ios::binary | std::ios::app);
  }
  if (!log_) return;  // a log that cannot be written loses the line
  log_ << text << '\n';
  log_.flush();
}

bool IpcChannel::TakeSnapshot(const std::vector<std::string>& parameters) {
  if (parameters.empty() || parameters.front().empty()) return false;
  std::error_code error;
  std::filesystem::create_directories(parameters.front(), error);
  return !error;
}
