/*
 * Pins the exact JSON text of two messages: a pause event whose content depends on its kind, and a
 * snapshot of equipment group states. Each message gets a fixed timestamp, is turned into text by
 * its schema's ToText and is compared whole, so key order and spacing count as well. Keys come out
 * alphabetically; an empty list of events or states is left out, while an empty parameters list is
 * written.
 */
#include <gtest/gtest.h>

#include <string>

#include "ipc/send_fixed_interval_eg_state_request_Schema.h"
#include "ipc/send_simu_pause_event_request_Schema.h"

namespace notifications_test {

namespace {

// A constant in place of the clock lets the tests compare complete texts.
constexpr const char* kStamp = "2024-05-01T08:30:00";

std::string EventText(int kind, const std::string& parameter) {
  return send_simu_pause_event_request_Schema::ToText(
      send_simu_pause_event_request_Schema::ForKind(kind, parameter, kStamp));
}

TEST(NotificationsTest, PauseEventOfEachKind) {
  const std::string head = R"({"command_name":"send_simu_pause_event",)";
  const std::string tail = R"("parameters":[],"request_timestamp":"2024-05-01T08:30:00"})";
  EXPECT_EQ(EventText(2, "E"),
            head + R"("events":[{"params":["E"],"simu_event_name":"wait_dispatch_decision_event"}],)" + tail);
  EXPECT_EQ(EventText(3, "EQ 7"),
            head + R"("events":[{"params":["EQ 7"],"simu_event_name":"expire_dispatch_interval_event"}],)" + tail);
  // Indexed by kind. The nullptr entries hold the places of kinds 2 and 3, which are checked above
  // with a parameter; the loop must skip them, because a null pointer cannot be appended to a
  // string.
  const char* names[] = {"complete_init_event", "complete_simulation_event", nullptr, nullptr,
                         "end_report_period_event", "fixed_interval_event", "complete_run_step_event"};
  for (int kind : {0, 1, 4, 5, 6}) {
    EXPECT_EQ(EventText(kind, ""),
              head + R"("events":[{"params":[],"simu_event_name":")" + names[kind] + R"("}],)" + tail);
  }
  // A kind outside 0 to 6 yields no events member at all, even though a parameter is passed.
  for (int kind : {7, -1}) EXPECT_EQ(EventText(kind, "E"), head + tail) << kind;
}

TEST(NotificationsTest, GroupStateRowsAreFiveStrings) {
  send_fixed_interval_eg_state_request_Schema message;
  message.command_name_ = "send_fixed_interval_eg_state";
  message.request_timestamp_ = kStamp;
  const std::string head = R"({"command_name":"send_fixed_interval_eg_state",)";
  const std::string tail = R"("parameters":[],"request_timestamp":"2024-05-01T08:30:00"})";
  EXPECT_EQ(send_fixed_interval_eg_state_request_Schema::ToText(message), head + tail);
  // The values are given by position, not in the order of the text: group, snapshot time, queued
  // lots, active tools, queued wafers. For G2, "3", "1", "75" become queue_lot_count 3,
  // number_of_active_tool 1 and queue_wafer_count 75.
  message.eg_state_.push_back(EgState{"G1", "2024-01-01T00:00:00", "0", "2", "0"});
  message.eg_state_.push_back(EgState{"G2", "2024-01-01T00:00:00", "3", "1", "75"});
  EXPECT_EQ(send_fixed_interval_eg_state_request_Schema::ToText(message),
            head +
                R"("eg_state":[{"eq_group":"G1","number_of_active_tool":"2","queue_lot_count":"0",)"
                R"("queue_wafer_count":"0","snapshot_time":"2024-01-01T00:00:00"},)"
                R"({"eq_group":"G2","number_of_active_tool":"1","queue_lot_count":"3",)"
                R"("queue_wafer_count":"75","snapshot_time":"2024-01-01T00:00:00"}],)" +
                tail);
}

}  // namespace

}  // namespace notifications_test
