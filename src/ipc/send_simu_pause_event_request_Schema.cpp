/*
 * Builds a pause notification from a kind number and writes it as the envelope's object with the
 * events added.
 */
#include "ipc/send_simu_pause_event_request_Schema.h"

#include <utility>

#include <nlohmann/json.hpp>

#include "ipc/MessageWriter.h"

send_simu_pause_event_request_Schema send_simu_pause_event_request_Schema::ForKind(
    int kind, const std::string& parameter, std::string timestamp) {
  send_simu_pause_event_request_Schema message;
  message.command_name_ = "send_simu_pause_event";
  message.request_timestamp_ = std::move(timestamp);
  // An unknown kind yields nullptr and leaves the list empty, so the message still goes out with
  // its envelope but without "events".
  if (const char* name = SimuEventName(kind)) {
    SimuEvent event;
    event.simu_event_name_ = name;
    // Kind 2 with "EQ1" gives wait_dispatch_decision_event and params ["EQ1"]; with an empty
    // parameter, params is [].
    if (!parameter.empty()) event.params_.push_back(parameter);
    message.events_.push_back(std::move(event));
  }
  return message;
}

nlohmann::json send_simu_pause_event_request_Schema::ToJson(
    const send_simu_pause_event_request_Schema& message) {
  nlohmann::json object = IpcRequest::ToJson(message);
  message_writer::AppendRows(object, "events", message.events_);
  return object;
}

std::string send_simu_pause_event_request_Schema::ToText(
    const send_simu_pause_event_request_Schema& message) {
  return message_writer::Text(ToJson(message));
}
