/*
 * Converts the request envelope between JSON text and IpcRequest. FromText and ToText go through a
 * JSON message, and the two envelope functions hold the key names, so that they can also work on a
 * message with further keys.
 */
#include "ipc/IpcRequest.h"

#include <utility>

#include <nlohmann/json.hpp>

#include "ipc/MessageReader.h"
#include "ipc/MessageWriter.h"
#include "platform/TimeText.h"

IpcRequest IpcRequest::FromText(std::string text) {
  nlohmann::json message = message_reader::Parse(text);
  return ReadEnvelope(message);
}

nlohmann::json IpcRequest::ToJson(const IpcRequest& request) {
  nlohmann::json message = nlohmann::json::object();
  WriteEnvelope(request, message);
  return message;
}

std::string IpcRequest::ToText(const IpcRequest& request) {
  return message_writer::Text(ToJson(request));
}

IpcRequest IpcRequest::ReadEnvelope(nlohmann::json& message) {
  IpcRequest request;
  // If reading any of the three keys throws, AnswerRequest has no command name yet and logs the
  // refusal without one.
  request.command_name_ = message_reader::StrictText(message, "command_name");
  const std::string stamp = message_reader::Text(message, "request_timestamp");
  request.request_timestamp_ = FormatTimeLocal(message_reader::LocalTime(stamp, "request_timestamp"));
  request.parameters_ = message_reader::TextList(message, "parameters");
  return request;
}

// Other keys already on `message` are kept.
void IpcRequest::WriteEnvelope(const IpcRequest& request, nlohmann::json& message) {
  message["command_name"] = request.command_name_;
  message["request_timestamp"] = request.request_timestamp_;
  message["parameters"] = request.parameters_;  // an empty list is []
}
