/*
 * Reads the agent's equipment registration from text or from a parsed message; both ways end in
 * FromJson.
 */
#include "ipc/register_eq_for_dispatch_request_Schema.h"

#include <utility>

#include <nlohmann/json.hpp>

#include "ipc/MessageReader.h"

register_eq_for_dispatch_request_Schema register_eq_for_dispatch_request_Schema::FromText(
    std::string text) {
  nlohmann::json message = message_reader::Parse(text);
  // The envelope is read before FromJson's body runs, so an envelope error is reported ahead of
  // one in "eq_list".
  return FromJson(IpcRequest::ReadEnvelope(message), message);
}

register_eq_for_dispatch_request_Schema register_eq_for_dispatch_request_Schema::FromJson(
    IpcRequest envelope, nlohmann::json& message) {
  register_eq_for_dispatch_request_Schema request;
  // Assigns the base part only; the payload field is filled separately.
  static_cast<IpcRequest&>(request) = std::move(envelope);
  request.eq_list_ = message_reader::TextList(message, "eq_list");
  return request;
}
