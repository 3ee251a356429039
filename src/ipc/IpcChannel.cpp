#include "ipc/IpcChannel.h"

#include "model/ModelData.h"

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

bool IpcChannel::PushProductKPI(ProductKpi /*kpi*/) {
  if (!IsPipeInterfaceOn()) return false;
  return false;  // no pipe to send on yet
}
