#pragma once
// One event of a pause notification or of the agent's subscription
// (register_simu_pause_event), and the name of each event kind.
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

struct SimuEvent {
  std::string simu_event_name_;
  std::vector<std::string> params_;  // a notification has at most one

  template <class Visit>
  static void ForEachKey(Visit&& visit) {
    visit("simu_event_name", &SimuEvent::simu_event_name_);
    visit("params", &SimuEvent::params_);
  }

  // {"params": [...], "simu_event_name": ...}; "params" is [] when empty,
  // never left out.
  static nlohmann::json ToJson(const SimuEvent& event);
  static std::string ToText(const SimuEvent& event);
};

// The name of a SimuEventKind ("complete_init_event" for 0 to
// "complete_run_step_event" for 6); nullptr for any other number.
const char* SimuEventName(int kind);
