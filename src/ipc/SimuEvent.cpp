/*
 * Turns an event into a JSON object and that object into text, so both forms carry the same keys,
 * and maps kind numbers to the names sent to the agent.
 */
#include "ipc/SimuEvent.h"

#include <nlohmann/json.hpp>

#include "ipc/MessageRows.h"
#include "ipc/MessageWriter.h"
#include "ipc/SimuEventKind.h"

nlohmann::json SimuEvent::ToJson(const SimuEvent& event) {
  return RowObject(event);
}

std::string SimuEvent::ToText(const SimuEvent& event) { return message_writer::Text(ToJson(event)); }

// Takes a plain int, so any number may arrive. The results are string literals, which live for the
// whole run and must not be freed.
const char* SimuEventName(int kind) {
  switch (kind) {
    case SIMU_EVENT_COMPLETE_INIT: return "complete_init_event";
    case SIMU_EVENT_COMPLETE_SIMULATION: return "complete_simulation_event";
    case SIMU_EVENT_WAIT_DISPATCH_DECISION: return "wait_dispatch_decision_event";
    case SIMU_EVENT_EXPIRE_DISPATCH_INTERVAL: return "expire_dispatch_interval_event";
    case SIMU_EVENT_END_REPORT_PERIOD: return "end_report_period_event";
    case SIMU_EVENT_FIXED_INTERVAL: return "fixed_interval_event";
    case SIMU_EVENT_COMPLETE_RUN_STEP: return "complete_run_step_event";
  }
  // Callers must test for this before building a string from the result.
  return nullptr;
}
