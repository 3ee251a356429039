// IpcChannel: the client exchange and the messages the simulator sends.
#include <chrono>
#include <thread>
#include <utility>

#include "factory/FactoryState.h"
#include "ipc/EgStateRow.h"
#include "ipc/IpcChannel.h"
#include "ipc/IpcRequest.h"
#include "ipc/MessageReadError.h"
#include "ipc/ResponseHeader.h"
#include "ipc/send_fixed_interval_eg_state_request_Schema.h"
#include "ipc/send_simu_pause_event_request_Schema.h"
#include "model/EquipmentGroup.h"
#include "model/Lot.h"
#include "model/ModelData.h"
#include "platform/Clock.h"
#include "platform/LocalSocket.h"
#include "platform/TimeText.h"

namespace {

// A listener whose backlog stays full this long counts as one failed
// attempt.
constexpr int64_t kBusyWaitMs = 20000;
// At 5 ms a pause, one full 20000 ms wait makes at most about 4000 connects.
constexpr int kBusyPollMs = 5;

}  // namespace

// True means that the agent replied and its reply header reports success. A missing listener, a
// failed send, a missing or unreadable reply and a refusal all come back as false; the log tells
// them apart.
bool IpcChannel::ExchangeMessage(const std::string& name, const std::function<std::string()>& build,
                                 ConnectionLog log) {
  return Exchange(name, build, log, kConnectAttempts, nullptr).acknowledged;
}

// `connected` and `acknowledged` are kept apart: once the socket has opened, `connected` stays
// true even if sending or the reply fails. PushKpi depends on this to tell an absent listener from
// a failed exchange. `build` is not called at all when no connection is made.
IpcChannel::ExchangeResult IpcChannel::Exchange(const std::string& name,
                                                const std::function<std::string()>& build,
                                                ConnectionLog log, int attempts,
                                                const char* read_line) {
  ExchangeResult result;
  const std::string pipe = PipeLogName(name);
  const bool log_first_two = log != ConnectionLog::kNone;
  const std::string path = platform::socketPath(GetSocketFolder(), name);

  platform::LocalSocket socket;
  std::string error;
  int failed = 0;
  // Start of the current wait on a full backlog; -1 until the first busy answer and again after a
  // wait has run out.
  int64_t busy_since = -1;
  // Busy passes leave `failed` alone, so even an exchange of one attempt can last 20 seconds here.
  while (failed < attempts) {
    // An empty name is treated as an absent listener without a connect, so it goes through the
    // same attempts, pauses and log lines.
    const auto connect = name.empty() ? platform::LocalSocket::ConnectResult::kNoListener
                                      : socket.Connect(path, &error);
    if (connect == platform::LocalSocket::ConnectResult::kConnected) break;
    if (connect == platform::LocalSocket::ConnectResult::kBusy) {
      // Tried again at once while the wait lasts; not a failed attempt.
      const int64_t now = platform::monotonicMs();
      if (busy_since < 0) busy_since = now;
      if (now - busy_since < kBusyWaitMs) {
        std::this_thread::sleep_for(std::chrono::milliseconds(kBusyPollMs));
        continue;
      }
      // Without this reset the next busy answer would count as timed out at once instead of
      // getting its own 20 seconds.
      busy_since = -1;
      if (log_first_two) WriteLog("Could not open pipe " + pipe + ", 20 second wait timed out.");
    } else if (connect == platform::LocalSocket::ConnectResult::kRefusedPeer) {
      // Another user's socket is never talked to, whatever the sender logs.
      WriteLog("==IPC : " + error);
    } else if (log_first_two) {
      // The number is the count of failures before this one, so the first line ends in -0.
      WriteLog("No pipe " + pipe + ", try second count -" + std::to_string(failed));
    }
    ++failed;
    // The run waits for the agent's socket from here on: the log shows why.
    if (failed == 1) FlushLog();
    // A shortened exchange gives up at once after its last attempt.
    if (failed < attempts || attempts >= kConnectAttempts) {
      // At the full count the pause also follows the last failure.
      std::this_thread::sleep_for(std::chrono::milliseconds(retry_pause_ms_));
    }
  }
  // The loop ends by a connection or by running out of attempts; the socket's state tells which.
  // This line is logged even under kNone.
  if (!socket.IsOpen()) {
    WriteLog("==IPC : no connection to " + pipe + ", message not sent");
    return result;
  }
  result.connected = true;

  // Built only now, so that its time stamp is the time after connecting.
  const std::string message = build();
  if (!socket.WriteMessage(message, io_timeout_ms_, &error)) {
    WriteLog("==IPC : sending on " + pipe + " failed: " + error);
    return result;
  }
  std::string reply;
  if (socket.ReadReply(reply, io_timeout_ms_, &error) !=
      platform::LocalSocket::ReadResult::kMessage) {
    WriteLog("==IPC : no reply on " + pipe + ": " + error);
    return result;
  }
  // Written as soon as a reply is in, before it is parsed, so it also appears for a refusal or an
  // unreadable reply.
  if (read_line != nullptr) WriteLog(read_line);
  socket.Close();
  try {
    result.acknowledged = ResponseHeader::FromText(std::move(reply)).IsSuccess();
  } catch (const MessageReadError& e) {
    WriteLog("==IPC : unreadable reply on " + pipe + ": " + e.what());
  }
  return result;
}

// The lambda may capture the arguments by reference because the exchange calls it before
// returning. An empty `parameter` is sent as an empty "parameters" list, not as an empty text.
bool IpcChannel::SendRequest(std::string parameter, std::string command_name) {
  return ExchangeMessage(
      stat_pipe_name_,
      [&]() {
        IpcRequest request;
        request.command_name_ = command_name;
        request.request_timestamp_ = FormatTimeLocal(platform::wallClockSeconds());
        if (!parameter.empty()) request.parameters_.push_back(parameter);
        return IpcRequest::ToText(request);
      },
      ConnectionLog::kFirstTwo);
}

bool IpcChannel::SendSimuEvent(SimuEventKind kind, const std::string& parameter) {
  return ExchangeMessage(
      callback_pipe_name_,
      [&]() {
        return send_simu_pause_event_request_Schema::ToText(send_simu_pause_event_request_Schema::ForKind(
            kind, parameter, FormatTimeLocal(platform::wallClockSeconds())));
      },
      ConnectionLog::kNone);
}

// The factory is read inside the lambda, so the rows show its state after connecting, not at the
// call.
bool IpcChannel::SendFixedIntervalEgState() {
  return ExchangeMessage(
      callback_pipe_name_,
      [&]() {
        send_fixed_interval_eg_state_request_Schema message;
        message.command_name_ = "send_fixed_interval_eg_state";
        message.request_timestamp_ = FormatTimeLocal(platform::wallClockSeconds());
        // The rows carry the factory's own time as UTC text, while the request stamp above is
        // local wall-clock time.
        const FactoryState& factory = *factory_state_;
        // One time text for every row.
        const std::string snapshot_time = FormatTimeUtc(factory.GetNow());
        for (const EquipmentGroup* group : model_data_->GetAllEquipmentGroups()) {
          message.eg_state_.push_back(MakeEgState(factory, *group, snapshot_time));
        }
        return send_fixed_interval_eg_state_request_Schema::ToText(message);
      },
      ConnectionLog::kNone);
}
