/*
 * Writes the group-state message: the envelope gives the object, the rows are added to it, and
 * ToText serialises that same object, so a new field belongs in ToJson alone.
 */
#include "ipc/send_fixed_interval_eg_state_request_Schema.h"

#include <nlohmann/json.hpp>

#include "ipc/MessageWriter.h"

nlohmann::json send_fixed_interval_eg_state_request_Schema::ToJson(
    const send_fixed_interval_eg_state_request_Schema& message) {
  nlohmann::json object = IpcRequest::ToJson(message);
  message_writer::AppendRows(object, "eg_state", message.eg_state_);
  return object;
}

std::string send_fixed_interval_eg_state_request_Schema::ToText(
    const send_fixed_interval_eg_state_request_Schema& message) {
  return message_writer::Text(ToJson(message));
}
