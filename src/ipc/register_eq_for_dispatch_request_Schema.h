#pragma once
#include <nlohmann/json.hpp>
// The agent puts equipment under its dispatching: the envelope and the
// names under "eq_list" (missing or null: none; each a JSON string).
#include <string>
#include <vector>

#include "ipc/IpcRequest.h"

struct register_eq_for_dispatch_request_Schema : IpcRequest {
  std::vector<std::string> eq_list_;

  // Throws MessageReadError naming the key.
  static register_eq_for_dispatch_request_Schema FromText(std::string text);
  // The payload of a message already parsed whose envelope is read (the
  // server reads both once).
  static register_eq_for_dispatch_request_Schema FromJson(IpcRequest envelope, nlohmann::json& message);
};
