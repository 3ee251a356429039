#pragma once
#include <nlohmann/json.hpp>
// The agent's dispatching scores for lots anywhere in the factory: the
// envelope, one row per score under "decision_list" in the order of the
// request, and "max_callback_time", which nothing uses but which must be
// there.
#include <string>
#include <vector>

#include "ipc/IpcRequest.h"
#include "ipc/MessageRows.h"

struct set_lot_dispatching_score_request_Schema : IpcRequest {
  std::vector<DispatchDecision> decision_list_;
  double max_callback_time_ = 0;

  // Every row needs all seven keys, also those a score does not use
  // (sequence, batch_no); "max_callback_time" is read as for
  // set_eq_dispatch_decision. Throws MessageReadError naming the key.
  static set_lot_dispatching_score_request_Schema FromText(std::string text);
  // The payload of a message already parsed whose envelope is read (the
  // server reads both once).
  static set_lot_dispatching_score_request_Schema FromJson(IpcRequest envelope, nlohmann::json& message);
};
