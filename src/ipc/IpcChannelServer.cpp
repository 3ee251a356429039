// IpcChannel: the request server on the server socket.
#include <chrono>
#include <string_view>
#include <thread>
#include <utility>

#include <nlohmann/json.hpp>

#include "ipc/IpcChannel.h"
#include "ipc/IpcRequest.h"
#include "ipc/MessageReadError.h"
#include "ipc/MessageReader.h"
#include "ipc/ReplyRoom.h"
#include "ipc/RequestHandlers.h"
#include "ipc/ResponseHeader.h"
#include "platform/Clock.h"
#include "platform/TimeText.h"

namespace {

using Answer = IpcChannel::RequestAnswer;
// One command of the table: given the channel, the envelope and the parsed
// message (for the commands whose own record reads its payload from it).
// The envelope is read once, before the command is looked up; a command's
// record takes it over and reads only its payload.
using Serve = Answer (*)(IpcChannel&, IpcRequest&, nlohmann::json&);

template <class Reply>
Answer ReplyAnswer(const Reply& reply) {
  return Answer{Reply::ToText(reply), true};
}

// The log line of a request that could not be read, and of a command its
// handler refused.
constexpr std::string_view kUnreadableLine = "===Unreadable Request:";
// The log line of a query whose reply is too long to be sent.
constexpr std::string_view kReplyRefusedLine = "===Reply refused:";

// Every "01" answer of the server is made here and logged here, once: the
// log shows each request the agent was refused, whatever refused it.
// `context` goes to the log line only, before the reason.
std::string RefusedHeader(IpcChannel& channel, std::string_view line, const std::string& context,
                          const std::string& reason) {
  std::string logged(line);
  logged += context;
  logged += reason;
  channel.WriteLog(logged);
  return ResponseHeader::ToText(
      ResponseHeader{"01", FormatTimeLocal(platform::wallClockSeconds()), reason});
}

std::string HeaderText(IpcChannel& channel, const CommandRefusal& refusal) {
  if (!refusal) return ResponseHeader::ToText(MakeResponseHeader(""));
  return RefusedHeader(channel, kUnreadableLine, "", *refusal);
}

// The names move into the handler: the request is not read again, and a
// request of many names is not held twice.
template <auto Handler>
Answer QueryWithParams(IpcChannel& channel, IpcRequest& request, nlohmann::json&) {
  return ReplyAnswer(Handler(channel, std::move(request.parameters_)));
}

template <auto Handler>
Answer QueryWithNothing(IpcChannel& channel, IpcRequest&, nlohmann::json&) {
  return ReplyAnswer(Handler(channel));
}

template <class Record, auto Handler>
Answer QueryWithRecord(IpcChannel& channel, IpcRequest& request, nlohmann::json& message) {
  return ReplyAnswer(Handler(channel, Record::FromJson(std::move(request), message)));
}

// The record is read whole before the handler runs, and the answer follows
// the handler.
template <class Record, auto Handler>
Answer CommandWithRecord(IpcChannel& channel, IpcRequest& request, nlohmann::json& message) {
  Record record = Record::FromJson(std::move(request), message);
  CommandRefusal refusal = Handler(channel, std::move(record));
  return Answer{HeaderText(channel, refusal), true};
}

Answer RunNextStep(IpcChannel& channel, IpcRequest& request, nlohmann::json&) {
  // Without a step the run goes on with the step in force.
  if (request.parameters_.empty()) return Answer{HeaderText(channel, std::nullopt), false};
  const std::string& text = request.parameters_.front();
  const std::optional<int64_t> step = LeadingInteger(text);
  if (!step || *step <= 0) {
    // Not carried out: the run stays paused, as the agent was told, and
    // serving goes on so that it can send a step that can be taken.
    return Answer{HeaderText(channel, "run_next_step: \"" + text +
                                          "\" is not a positive number of seconds"),
                  true};
  }
  channel.SetRunStep(*step);
  return Answer{HeaderText(channel, std::nullopt), false};
}

Answer StopSimulation(IpcChannel& channel, IpcRequest&, nlohmann::json&) {
  channel.SetStopRequested();
  channel.SetRunStep(60);
  return Answer{HeaderText(channel, std::nullopt), false};
}

Answer TakeSnapshot(IpcChannel& channel, IpcRequest& request, nlohmann::json&) {
  CommandRefusal refusal = take_snapshot_request(channel, request.parameters_);
  return Answer{HeaderText(channel, refusal), true};
}

struct Command {
  std::string_view name;
  Serve serve;
};

// Compared in this order by exact, case-sensitive equality.
constexpr Command kCommands[] = {
    {"get_eq_list", QueryWithParams<get_eq_list_request>},
    {"get_all_eg_list", QueryWithNothing<get_all_eg_list_request>},
    {"get_all_workcenter_list", QueryWithNothing<get_all_workcenter_list_request>},
    {"get_workcenter_of_eg", QueryWithParams<get_workcenter_of_eg_request>},
    {"get_next_workcenter_of_eg", QueryWithParams<get_next_workcenter_of_eg_request>},
    {"get_next_workcenter_of_wc", QueryWithParams<get_next_workcenter_of_wc_request>},
    {"get_next_ready_dispatch_time", QueryWithParams<get_next_ready_dispatch_time_request>},
    {"get_all_wip", QueryWithNothing<get_all_wip_request>},
    {"get_all_product_group_list", QueryWithNothing<get_all_product_group_list_request>},
    {"get_all_product_list", QueryWithNothing<get_all_product_list_request>},
    {"get_eq_info", QueryWithParams<get_eq_info_request>},
    {"get_product_recipe_list", QueryWithParams<get_product_recipe_list_request>},
    {"get_eq_dedication", QueryWithParams<get_eq_dedication_request>},
    {"get_recipe_dedication", QueryWithParams<get_recipe_dedication_request>},
    {"get_eg_dedication", QueryWithParams<get_eg_dedication_request>},
    {"run_next_step", RunNextStep},
    {"get_current_simulation_time", QueryWithNothing<get_current_simulation_time_request>},
    {"get_eq_uptime_ratio", QueryWithParams<get_eq_uptime_ratio_request>},
    {"get_eg_state", QueryWithParams<get_eg_state_request>},
    {"get_workcenter_state", QueryWithParams<get_workcenter_state_request>},
    {"get_eg_product_group_state",
     QueryWithRecord<get_eg_product_group_state_request_Schema, get_eg_product_group_state_request>},
    {"get_eq_process_time", QueryWithParams<get_eq_process_time_request>},
    {"change_eq_efficiency",
     CommandWithRecord<change_eq_efficiency_request_Schema, change_eq_efficiency_request>},
    {"register_eq_for_dispatch",
     CommandWithRecord<register_eq_for_dispatch_request_Schema, register_eq_for_dispatch_request>},
    {"change_eq_uptime_ratio",
     CommandWithRecord<change_eq_uptime_ratio_request_Schema, change_eq_uptime_ratio_request>},
    {"change_wafer_start",
     CommandWithRecord<change_wafer_start_request_Schema, change_wafer_start_request>},
    {"change_recipe_dedication",
     CommandWithRecord<change_recipe_dedication_request_Schema, change_dedication_request>},
    {"change_dispatch_rule",
     CommandWithRecord<change_dispatch_rule_request_Schema, change_dispatch_rule_request>},
    {"get_eq_dispatch_rule", QueryWithParams<get_eq_dispatch_rule_request>},
    {"add_eq_dispatch_rule",
     CommandWithRecord<add_eq_dispatch_rule_request_Schema, add_eq_dispatch_rule_request>},
    {"remove_eq_dispatch_rule",
     CommandWithRecord<remove_eq_dispatch_rule_request_Schema, remove_eq_dispatch_rule_request>},
    {"set_eq_dispatch_param",
     CommandWithRecord<set_eq_dispatch_param_request_Schema, set_eq_dispatch_param_request>},
    {"get_eq_dispatch_param",
     QueryWithRecord<get_eq_dispatch_param_request_Schema, get_eq_dispatch_param_request>},
    {"set_eq_dispatch_decision",
     CommandWithRecord<set_eq_dispatch_decision_request_Schema, set_eq_dispatch_decision_request>},
    {"set_lot_dispatching_score",
     CommandWithRecord<set_lot_dispatching_score_request_Schema, set_lot_dispatching_score_request>},
    {"get_wafer_start", QueryWithParams<get_wafer_start_request>},
    {"get_eq_queue_lot_list", QueryWithParams<get_eq_queue_lot_list_request>},
    {"get_workcenter_queue_lot_list", QueryWithParams<get_workcenter_queue_lot_list_request>},
    {"get_eg_processed_lot_list", QueryWithParams<get_eg_processed_lot_list_request>},
    {"get_downstream_eg_list", QueryWithParams<get_downstream_eg_list_request>},
    {"get_downstream_route_step", QueryWithParams<get_downstream_route_step_request>},
    {"register_simu_pause_event",
     CommandWithRecord<register_simu_pause_event_request_Schema, register_simu_pause_event_request>},
    {"stop_simulation", StopSimulation},
    {"take_snapshot", TakeSnapshot},
};

}  // namespace

IpcChannel::RequestAnswer IpcChannel::Unreadable(const std::string& command,
                                                  const std::string& error) {
  return RequestAnswer{
      RefusedHeader(*this, kUnreadableLine, command.empty() ? "" : command + ": ", error), true};
}

IpcChannel::RequestAnswer IpcChannel::AnswerRequest(const std::string& text) {
  std::string command;
  try {
    // Parsed once, and the envelope read once: the command's own record
    // reads its payload from the same message.
    nlohmann::json message = message_reader::Parse(text);
    IpcRequest request = IpcRequest::ReadEnvelope(message);
    command = request.command_name_;
    WriteLog("===RequestRecevied:" + command);
    for (const Command& entry : kCommands) {
      if (entry.name != command) continue;
      RequestAnswer answer = entry.serve(*this, request, message);
      if (command == "get_eq_queue_lot_list") {
        WriteLog("=>get_eq_queue_lot_list jstr:" + std::to_string(answer.reply.size()));
      } else if (command == "get_workcenter_queue_lot_list") {
        WriteLog("=>get_workcenter_queue_lot_list_response_Schema jstr:" +
                 std::to_string(answer.reply.size()));
      }
      // A reply the socket cannot carry would reach the agent as a closed
      // connection without a word: it is refused with its size instead.
      if (answer.reply.size() > max_reply_bytes_) {
        const std::string error = command + ": reply of " + std::to_string(answer.reply.size()) +
                                  " bytes is above the limit of " +
                                  std::to_string(max_reply_bytes_);
        answer.reply = RefusedHeader(*this, kReplyRefusedLine, "", error);
      }
      return answer;
    }
    WriteLog("===Unknow Request:" + command);
    return RequestAnswer{HeaderText(*this, std::nullopt), true};
  } catch (const ReplyTooLarge& e) {
    return RequestAnswer{RefusedHeader(*this, kReplyRefusedLine, "", command + ": " + e.what()),
                         true};
  } catch (const MessageReadError& e) {
    return Unreadable(command, e.what());
  } catch (const nlohmann::json::exception& e) {
    return Unreadable(command, e.what());
  }
}

bool IpcChannel::ServeRequest() {
  if (!server_pipe_.IsListening()) return false;
  platform::LocalSocket client;
  std::string error;
  bool connected = false;
  for (int32_t failed = 0; failed < server_wait_count_ && !connected;) {
    switch (server_pipe_.Accept(1000, client, &error)) {
      case platform::LocalServer::AcceptResult::kAccepted:
        connected = true;
        break;
      case platform::LocalServer::AcceptResult::kTimedOut:
        ++failed;
        break;
      case platform::LocalServer::AcceptResult::kRefusedPeer:
        WriteLog("==IPC : " + error);
        ++failed;
        break;
      case platform::LocalServer::AcceptResult::kFailed:
        ++failed;
        std::this_thread::sleep_for(std::chrono::milliseconds(1000));
        break;
    }
    // The agent keeps the run waiting: whoever looks at the log while it
    // waits sees every line up to the wait.
    if (failed == 1 && !connected) FlushLog();
  }
  if (!connected) return false;

  // The request's buffer is kept from one request to the next, unless one
  // request grew it large: that room is given back after it.
  std::string& text = request_text_;
  bool keep_serving = true;
  if (client.ReadMessage(text, io_timeout_ms_, &error) != platform::LocalSocket::ReadResult::kMessage) {
    // Nothing is answered on a connection whose message cannot be framed.
    WriteLog("===Request not read: " + error);
  } else {
    RequestAnswer answer = AnswerRequest(text);
    if (!client.WriteMessage(answer.reply, io_timeout_ms_, &error)) {
      WriteLog("===Reply not sent: " + error);
    }
    keep_serving = answer.keep_serving;
  }
  if (text.capacity() > kKeptRequestBytes) std::string().swap(text);
  return keep_serving;
}
