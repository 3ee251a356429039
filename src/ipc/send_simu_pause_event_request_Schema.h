#pragma once
// The pause notification "send_simu_pause_event" that the simulator sends on
// the agent's event socket: the envelope and one list of events, written
// under "events" (left out when the list is empty).
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "ipc/IpcRequest.h"
#include "ipc/SimuEvent.h"

struct send_simu_pause_event_request_Schema : IpcRequest {
  std::vector<SimuEvent> events_;

  // The notification of one event kind: command "send_simu_pause_event",
  // the given time stamp, no parameters, and one event named after `kind`
  // whose params hold `parameter` when it is not empty. A kind outside 0 to
  // 6 gives no event.
  static send_simu_pause_event_request_Schema ForKind(int kind, const std::string& parameter,
                                                       std::string timestamp);

  static nlohmann::json ToJson(const send_simu_pause_event_request_Schema& message);
  static std::string ToText(const send_simu_pause_event_request_Schema& message);
};
