// IpcChannel: the KPI pushes on the agent's statistics socket. During the
// run they come from the statistics thread while the simulation thread may
// be using the server and event sockets; the pushes of the last report
// period come from the simulation thread once the statistics thread has
// ended. Every caller ignores the result.
#include <functional>
#include <string>
#include <vector>

#include "ipc/IpcChannel.h"
#include "ipc/KpiRequest.h"
#include "platform/Clock.h"
#include "platform/TimeText.h"

namespace ipc_channel_kpi {

// The message of one push: its fixed command name, "parameters" [], the
// time stamp of the connection and the payload.
template <class Payload>
std::string KpiText(const char* command, const std::string& timestamp, const Payload& payload) {
  KpiRequest<Payload> request;
  request.command_name_ = command;
  request.request_timestamp_ = timestamp;
  request.payload_ = &payload;
  return KpiRequest<Payload>::ToText(request);
}

// What a push hands the exchange: the message, built once connected. The
// payload is the caller's, written without a copy.
template <class Payload>
std::function<std::string(const std::string&)> Message(const char* command,
                                                       const Payload& payload) {
  return [command, &payload](const std::string& stamp) { return KpiText(command, stamp, payload); };
}

}  // namespace ipc_channel_kpi

bool IpcChannel::PushKpi(ConnectionLog log, const char* read_line,
                         const std::function<std::string(const std::string& timestamp)>& text) {
  if (!IsPipeInterfaceOn()) return false;
  const bool missing = stat_socket_missing_.load();
  const ExchangeResult result = Exchange(
      stat_pipe_name_,
      [&]() { return text(FormatTimeLocal(platform::wallClockSeconds())); }, log,
      missing ? 1 : kConnectAttempts, read_line);
  if (result.connected) {
    stat_socket_missing_ = false;
  } else if (!missing) {
    stat_socket_missing_ = true;
    WriteLog("==IPC : statistics socket " + PipeLogName(stat_pipe_name_) +
             " not found, later KPI pushes try it once until one gets through");
  }
  return result.acknowledged;
}

bool IpcChannel::PushRollingFabKPI(FabKpi kpi) {
  return PushKpi(ConnectionLog::kAll, nullptr,
                 ipc_channel_kpi::Message("send_rolling_fab_kpi", kpi));
}

bool IpcChannel::PushRollingProductKPI(ProductKpi kpi) {
  return PushKpi(ConnectionLog::kFirstTwo, nullptr,
                 ipc_channel_kpi::Message("send_rolling_product_kpi", kpi));
}

bool IpcChannel::PushLotKPI(const std::vector<LotKpi>& rows) {
  return PushKpi(ConnectionLog::kAll, nullptr, ipc_channel_kpi::Message("send_lot_kpi", rows));
}

bool IpcChannel::PushEquipmentKPI(const std::vector<EqKpi>& rows) {
  // The agents know this push by the line it leaves after each reply.
  return PushKpi(ConnectionLog::kAll, "ReadFile ok PushEquipmentKPI,error,continue wait",
                 ipc_channel_kpi::Message("send_eq_kpi", rows));
}

bool IpcChannel::PushEquipmentGroupKPI(const std::vector<EgKpi>& rows) {
  return PushKpi(ConnectionLog::kAll, nullptr, ipc_channel_kpi::Message("send_eg_kpi", rows));
}

bool IpcChannel::PushProductKPI(ProductKpi kpi) {
  return PushKpi(ConnectionLog::kFirstTwo, nullptr,
                 ipc_channel_kpi::Message("send_product_kpi", kpi));
}

bool IpcChannel::PushFabKPI(FabKpi kpi) {
  return PushKpi(ConnectionLog::kAll, nullptr, ipc_channel_kpi::Message("send_fab_kpi", kpi));
}

bool IpcChannel::PushProductEquipmentGroupKPI(const std::vector<ProductEgKpi>& rows) {
  return PushKpi(ConnectionLog::kAll, nullptr,
                 ipc_channel_kpi::Message("send_product_eg_kpi", rows));
}

bool IpcChannel::PushWorkcenterKPI(const std::vector<WorkcenterKpi>& rows) {
  return PushKpi(ConnectionLog::kAll, nullptr,
                 ipc_channel_kpi::Message("send_workcenter_kpi", rows));
}

bool IpcChannel::PushStageKPI(const std::vector<StageKpi>& rows) {
  return PushKpi(ConnectionLog::kFirstTwo, nullptr,
                 ipc_channel_kpi::Message("send_stage_kpi", rows));
}
