#include "ipc/IpcChannel.h"

#include <filesystem>
#include <fstream>
#include <limits>
#include <system_error>

#include "model/ModelData.h"
#include "platform/FilePath.h"

IpcChannel& IpcChannel::Instance() {
  static IpcChannel* instance = new IpcChannel();
  return *instance;
}

bool IpcChannel::IsPipeInterfaceOn() {
  return ModelData::GetInstance()->GetOption(OPTION_PIPE);
}

bool IpcChannel::PushLotKPI(const std::vector<LotKpi>& /*rows*/) {
  if (!IsPipeInterfaceOn()) return false;
  return false;  // no pipe to send on yet
}

bool IpcChannel::PushEquipmentGroupKPI(const std::vector<EgKpi>& /*rows*/) {
  if (!IsPipeInterfaceOn()) return false;
  return false;  // no pipe to send on yet
}

bool IpcChannel::PushProductKPI(ProductKpi /*kpi*/) {
  if (!IsPipeInterfaceOn()) return false;
  return false;  // no pipe to send on yet
}

bool IpcChannel::PushFabKPI(FabKpi /*kpi*/) {
  if (!IsPipeInterfaceOn()) return false;
  return false;  // no pipe to send on yet
}

bool IpcChannel::PushWorkcenterKPI(const std::vector<WorkcenterKpi>& /*rows*/) {
  if (!IsPipeInterfaceOn()) return false;
  return false;  // no pipe to send on yet
}

void IpcChannel::Init(IpcChannel& channel, ModelData* model, FactoryState* factory,
                      ManufManager* manager) {
  channel.model_ = model;
  channel.factory_ = factory;
  channel.manager_ = manager;
  // Until the agent sets them, the step and the fixed interval reach past
  // the end of the run.
  int64_t run_length = 0;
  if (model != nullptr) {
    const int64_t start = model->GetStartTime();
    const int64_t end = model->GetEndTime();
    if (end >= start && end - start < std::numeric_limits<int64_t>::max()) run_length = end - start;
  }
  channel.step_length_ = run_length + 1;
  channel.fixed_interval_ = run_length + 1;
  channel.period_end_flag_ = 0;
  channel.stop_flag_ = 0;
}

bool IpcChannel::SendSimuEvent(SimuEventKind /*kind*/, const std::string& /*parameter*/) {
  if (!IsPipeInterfaceOn()) return false;
  return false;  // no pipe to send on yet
}

bool IpcChannel::SendRequest(const std::string& /*parameter*/, const std::string& /*commandName*/) {
  if (!IsPipeInterfaceOn()) return false;
  return false;  // no pipe to send on yet
}

bool IpcChannel::ServeRequest() {
  return false;  // no server pipe to serve yet
}

void IpcChannel::WriteLog(const std::string& text) {
  const ModelData* model = model_ != nullptr ? model_ : ModelData::GetInstance();
  std::ofstream out(platform::joinPath(model->GetModelFolder(), "ipc.log"),
                    std::ios::binary | std::ios::app);
  if (out) out << text << '\n';
}

void IpcChannel::SendFixedIntervalEgState() {}  // no event pipe to send on yet

bool IpcChannel::TakeSnapshot(const std::vector<std::string>& parameters) {
  if (parameters.empty() || parameters.front().empty()) return false;
  std::error_code error;
  std::filesystem::create_directories(parameters.front(), error);
  return !error;
}
