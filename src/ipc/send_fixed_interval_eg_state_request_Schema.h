#pragma once
// The group-state message "send_fixed_interval_eg_state" sent on the agent's
// event socket at every fixed-interval tick: the envelope and one EgState
// per equipment group under "eg_state" (left out when there is none).
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "ipc/IpcRequest.h"
#include "ipc/MessageRows.h"

struct send_fixed_interval_eg_state_request_Schema : IpcRequest {
  std::vector<EgState> eg_state_;

  static nlohmann::json ToJson(const send_fixed_interval_eg_state_request_Schema& message);
  static std::string ToText(const send_fixed_interval_eg_state_request_Schema& message);
};
