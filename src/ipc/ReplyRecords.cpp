/*
 * Writes the simulation-time reply. ToText goes through ToJson, so a key added to the JSON object
 * reaches the text with no second edit here.
 */
#include "ipc/ReplyRecords.h"

nlohmann::json get_current_simulation_time_response_Schema::ToJson(
    const get_current_simulation_time_response_Schema& reply) {
  return nlohmann::json{{"header", ResponseHeader::ToJson(reply.header_)},
                        {"current_time", reply.current_time_},
                        {"current_report_interval_period", reply.current_report_interval_period_}};
}

std::string get_current_simulation_time_response_Schema::ToText(
    const get_current_simulation_time_response_Schema& reply) {
  return message_writer::Text(ToJson(reply));
}
