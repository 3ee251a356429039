#pragma once
// The handlers of the agent's queries and commands that the request server
// calls (IpcChannel::AnswerRequest), one per command of its table.
//
// A query handler is given the channel and a copy of the request's
// "parameters" (or its parsed record) and returns its reply record, whose
// header comes from MakeResponseHeader. A command handler is given the
// channel and its parsed record and returns its refusal: nothing when it
// was carried out, else the reason, which the agent receives with status
// "01" and the server logs in "ipc.log" (a handler does not log its own
// refusal, or it would be there twice).
//
// RequestHandlers.cpp holds the server's own handlers
// (get_current_simulation_time_request, register_simu_pause_event_request,
// take_snapshot_request); the others live in files of their own, one per
// concern (QueueLotHandlers.cpp, DispatchDecisionHandlers.cpp,
// EquipmentInfoHandlers.cpp, FactoryStateQueryHandlers.cpp, ...).
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "ipc/ReplyRecords.h"
#include "ipc/RequestRecords.h"
#include "ipc/register_eq_for_dispatch_request_Schema.h"
#include "ipc/set_eq_dispatch_decision_request_Schema.h"
#include "ipc/set_lot_dispatching_score_request_Schema.h"

class IpcChannel;

using Params = std::vector<std::string>;
// Empty when the command was carried out; else why it was not.
using CommandRefusal = std::optional<std::string>;

// Queries given the parameters.
get_eq_list_response_Schema get_eq_list_request(IpcChannel& channel, Params parameters);
get_eq_list_response_Schema get_eq_info_request(IpcChannel& channel, Params parameters);
get_workcenter_of_eg_response_Schema get_workcenter_of_eg_request(IpcChannel& channel,
                                                                  Params parameters);
get_workcenter_of_eg_response_Schema get_next_workcenter_of_eg_request(IpcChannel& channel,
                                                                       Params parameters);
get_workcenter_of_eg_response_Schema get_next_workcenter_of_wc_request(IpcChannel& channel,
                                                                       Params parameters);
get_next_ready_dispatch_time_response_Schema get_next_ready_dispatch_time_request(
    IpcChannel& channel, Params parameters);
get_product_recipe_list_response_Schema get_product_recipe_list_request(IpcChannel& channel,
                                                                        Params parameters);
get_eq_dedication_response_Schema get_eq_dedication_request(IpcChannel& channel, Params parameters);
get_eq_dedication_response_Schema get_recipe_dedication_request(IpcChannel& channel,
                                                                Params parameters);
get_eq_dedication_response_Schema get_eg_dedication_request(IpcChannel& channel, Params parameters);
get_eq_uptime_ratio_response_Schema get_eq_uptime_ratio_request(IpcChannel& channel,
                                                                Params parameters);
get_eg_state_response_Schema get_eg_state_request(IpcChannel& channel, Params parameters);
get_workcenter_state_response_Schema get_workcenter_state_request(IpcChannel& channel,
                                                                  Params parameters);
get_eq_process_time_response_Schema get_eq_process_time_request(IpcChannel& channel,
                                                                Params parameters);
get_eq_dispatch_rule_response_Schema get_eq_dispatch_rule_request(IpcChannel& channel,
                                                                  Params parameters);
get_wafer_start_response_Schema get_wafer_start_request(IpcChannel& channel, Params parameters);
get_eq_queue_lot_list_response_Schema get_eq_queue_lot_list_request(IpcChannel& channel,
                                                                    Params parameters);
get_workcenter_queue_lot_list_response_Schema get_workcenter_queue_lot_list_request(
    IpcChannel& channel, Params parameters);
get_eg_processed_lot_list_response_Schema get_eg_processed_lot_list_request(IpcChannel& channel,
                                                                            Params parameters);
get_downstream_eg_list_response_Schema get_downstream_eg_list_request(IpcChannel& channel,
                                                                      Params parameters);
get_downstream_route_step_response_Schema get_downstream_route_step_request(IpcChannel& channel,
                                                                            Params parameters);

// Queries given nothing.
get_all_eg_list_response_Schema get_all_eg_list_request(IpcChannel& channel);
get_all_workcenter_list_response_Schema get_all_workcenter_list_request(IpcChannel& channel);
get_all_wip_response_Schema get_all_wip_request(IpcChannel& channel);
get_all_product_group_list_response_Schema get_all_product_group_list_request(IpcChannel& channel);
get_all_product_list_response_Schema get_all_product_list_request(IpcChannel& channel);
// Now as a UTC time text, and the index of the report period that holds
// now: 0 before REPORT_START_TIME, else the whole periods since it, plus 1
// when START_TIME is earlier than REPORT_START_TIME.
get_current_simulation_time_response_Schema get_current_simulation_time_request(
    IpcChannel& channel);

// Queries given their parsed record.
get_eg_product_group_state_response_Schema get_eg_product_group_state_request(
    IpcChannel& channel, get_eg_product_group_state_request_Schema request);
get_eq_dispatch_param_response_Schema get_eq_dispatch_param_request(
    IpcChannel& channel, get_eq_dispatch_param_request_Schema request);

// Commands given their parsed record.
CommandRefusal change_eq_efficiency_request(IpcChannel& channel,
                                            change_eq_efficiency_request_Schema request);
CommandRefusal register_eq_for_dispatch_request(IpcChannel& channel,
                                                register_eq_for_dispatch_request_Schema request);
CommandRefusal change_eq_uptime_ratio_request(IpcChannel& channel,
                                              change_eq_uptime_ratio_request_Schema request);
CommandRefusal change_wafer_start_request(IpcChannel& channel,
                                          change_wafer_start_request_Schema request);
CommandRefusal change_dedication_request(IpcChannel& channel,
                                         change_recipe_dedication_request_Schema request);
CommandRefusal change_dispatch_rule_request(IpcChannel& channel,
                                            change_dispatch_rule_request_Schema request);
CommandRefusal add_eq_dispatch_rule_request(IpcChannel& channel,
                                            add_eq_dispatch_rule_request_Schema request);
CommandRefusal remove_eq_dispatch_rule_request(IpcChannel& channel,
                                               remove_eq_dispatch_rule_request_Schema request);
CommandRefusal set_eq_dispatch_param_request(IpcChannel& channel,
                                             set_eq_dispatch_param_request_Schema request);
CommandRefusal set_eq_dispatch_decision_request(IpcChannel& channel,
                                                set_eq_dispatch_decision_request_Schema request);
CommandRefusal set_lot_dispatching_score_request(IpcChannel& channel,
                                                 set_lot_dispatching_score_request_Schema request);
// The agent's subscription, walked in order: "wait_dispatch_decision_event"
// puts each named equipment (unknown names skipped) under the agent's
// decisions with a decision interval ending now; "fixed_interval_event"
// sets the fixed interval to its first parameter in minutes;
// "end_report_period_event" turns the period-end callbacks on; other names
// are ignored. A fixed interval that is not a positive number of minutes,
// or whose seconds do not fit 64 bits, refuses the whole request before
// anything is applied.
CommandRefusal register_simu_pause_event_request(IpcChannel& channel,
                                                 register_simu_pause_event_request_Schema request);
// The first parameter is the folder of the snapshot, which receives the
// factory's snapshot files (ipc/SnapshotCommand.h). Refused when no folder is
// given, or naming each file that could not be written (the others are).
CommandRefusal take_snapshot_request(IpcChannel& channel, Params parameters);

// Puts the equipment under the agent's decisions in the dispatch mode (0
// asked at every dispatch, 1 once the decision interval has ended): it
// dispatches from its own queue, filled from its groups, and its decision
// interval ends now.
class Equipment;
void HandToAgent(IpcChannel& channel, Equipment& equipment, int dispatch_mode);

// The leading decimal integer of a text: optional blanks and sign, then
// digits; 0 when the text does not begin with a number. Nothing when the
// number does not fit 64 bits.
std::optional<int64_t> LeadingInteger(const std::string& text);
