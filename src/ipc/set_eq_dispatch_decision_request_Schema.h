#pragma once
#include <nlohmann/json.hpp>
// The agent's dispatch order for the lots queued at one equipment: the
// envelope, the rows under "decision_list" in the order of the request (not
// sorted here), the equipment's name and the length of its next decision
// interval in seconds.
#include <string>
#include <vector>

#include "ipc/IpcRequest.h"
#include "ipc/MessageRows.h"

struct set_eq_dispatch_decision_request_Schema : IpcRequest {
  std::vector<DispatchDecision> decision_list_;
  std::string eq_name_;
  double max_callback_time_ = 0;

  // Every row needs all seven keys, also those the order does not use
  // (score, step). "eq_name" and "max_callback_time" must be present (403);
  // max_callback_time takes a number only, whose whole seconds fit 64 bits.
  // Throws MessageReadError naming the key.
  static set_eq_dispatch_decision_request_Schema FromText(std::string text);
  // The payload of a message already parsed whose envelope is read (the
  // server reads both once).
  static set_eq_dispatch_decision_request_Schema FromJson(IpcRequest envelope, nlohmann::json& message);
};
