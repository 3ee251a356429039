#pragma once
// One event of a pause notification, and the name of each event kind.
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

struct SimuEvent {
  std::string simu_event_name_;
  std::vector<std::string> params_;  // empty, or one entry

  // {"params": [...], "simu_event_name": ...}; "params" is [] when empty,
  // never left out.
  static nlohmann::json ToJson(const SimuEvent& event);
  static std::string ToText(const SimuEvent& event);
};

// The name of a SimuEventKind ("complete_init_event" for 0 to
// "complete_run_step_event" for 6); nullptr for any other number.
const char* SimuEventName(int kind);
