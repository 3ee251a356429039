#include "ipc/register_eq_for_dispatch_request_Schema.h"

#include <nlohmann/json.hpp>

#include "ipc/MessageReader.h"

register_eq_for_dispatch_request_Schema register_eq_for_dispatch_request_Schema::FromText(
    std::string text) {
  nlohmann::json message = message_reader::Parse(text);
  return FromJson(message);
}

register_eq_for_dispatch_request_Schema register_eq_for_dispatch_request_Schema::FromJson(
    nlohmann::json& message) {
  register_eq_for_dispatch_request_Schema request;
  static_cast<IpcRequest&>(request) = IpcRequest::ReadEnvelope(message);
  request.eq_list_ = message_reader::TextList(message, "eq_list");
  return request;
}
