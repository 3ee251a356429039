/*
 * Reads the agent's dispatch order for one equipment; FromText parses and reads the envelope, then
 * shares FromJson with callers that have done both.
 */
#include "ipc/set_eq_dispatch_decision_request_Schema.h"

#include <utility>

#include <nlohmann/json.hpp>

#include "ipc/MessageReader.h"

set_eq_dispatch_decision_request_Schema set_eq_dispatch_decision_request_Schema::FromText(
    std::string text) {
  nlohmann::json message = message_reader::Parse(text);
  return FromJson(IpcRequest::ReadEnvelope(message), message);
}

set_eq_dispatch_decision_request_Schema set_eq_dispatch_decision_request_Schema::FromJson(
    IpcRequest envelope, nlohmann::json& message) {
  set_eq_dispatch_decision_request_Schema request;
  static_cast<IpcRequest&>(request) = std::move(envelope);
  // The reads throw, so their order decides which key is reported: a message lacking both
  // "eq_name" and "max_callback_time" is refused for "eq_name".
  request.decision_list_ = message_reader::Rows<DispatchDecision>(
      message, "decision_list", message_reader::AllFields<DispatchDecision>);
  request.eq_name_ = message_reader::StrictText(message, "eq_name");
  request.max_callback_time_ = message_reader::StrictSeconds(message, "max_callback_time");
  return request;
}
