#include "ipc/RequestHandlers.h"

#include <cctype>
#include <limits>
#include <utility>

#include "factory/FactoryState.h"
#include "ipc/IpcChannel.h"
#include "ipc/MachineAccess.h"
#include "model/Equipment.h"
#include "model/ModelData.h"
#include "platform/TimeText.h"

namespace {

// The reply of a stand-in query: the header and no rows.
template <class Reply>
Reply EmptyReply() {
  Reply reply;
  reply.header_ = MakeResponseHeader("");
  return reply;
}

}  // namespace

// --- stand-ins --------------------------------------------------------------

get_eq_list_response_Schema get_eq_list_request(IpcChannel&, Params) {
  return EmptyReply<get_eq_list_response_Schema>();
}
get_eq_list_response_Schema get_eq_info_request(IpcChannel&, Params) {
  return EmptyReply<get_eq_list_response_Schema>();
}
get_workcenter_of_eg_response_Schema get_workcenter_of_eg_request(IpcChannel&, Params) {
  return EmptyReply<get_workcenter_of_eg_response_Schema>();
}
get_workcenter_of_eg_response_Schema get_next_workcenter_of_eg_request(IpcChannel&, Params) {
  return EmptyReply<get_workcenter_of_eg_response_Schema>();
}
get_workcenter_of_eg_response_Schema get_next_workcenter_of_wc_request(IpcChannel&, Params) {
  return EmptyReply<get_workcenter_of_eg_response_Schema>();
}
get_next_ready_dispatch_time_response_Schema get_next_ready_dispatch_time_request(IpcChannel&,
                                                                                  Params) {
  return EmptyReply<get_next_ready_dispatch_time_response_Schema>();
}
get_product_recipe_list_response_Schema get_product_recipe_list_request(IpcChannel&, Params) {
  return EmptyReply<get_product_recipe_list_response_Schema>();
}
get_eq_dedication_response_Schema get_eq_dedication_request(IpcChannel&, Params) {
  return EmptyReply<get_eq_dedication_response_Schema>();
}
get_eq_dedication_response_Schema get_recipe_dedication_request(IpcChannel&, Params) {
  return EmptyReply<get_eq_dedication_response_Schema>();
}
get_eq_dedication_response_Schema get_eg_dedication_request(IpcChannel&, Params) {
  return EmptyReply<get_eq_dedication_response_Schema>();
}
get_eq_uptime_ratio_response_Schema get_eq_uptime_ratio_request(IpcChannel&, Params) {
  return EmptyReply<get_eq_uptime_ratio_response_Schema>();
}
get_eg_state_response_Schema get_eg_state_request(IpcChannel&, Params) {
  return EmptyReply<get_eg_state_response_Schema>();
}
get_workcenter_state_response_Schema get_workcenter_state_request(IpcChannel&, Params) {
  return EmptyReply<get_workcenter_state_response_Schema>();
}
get_eq_process_time_response_Schema get_eq_process_time_request(IpcChannel&, Params) {
  return EmptyReply<get_eq_process_time_response_Schema>();
}
get_eq_dispatch_rule_response_Schema get_eq_dispatch_rule_request(IpcChannel&, Params) {
  return EmptyReply<get_eq_dispatch_rule_response_Schema>();
}
get_wafer_start_response_Schema get_wafer_start_request(IpcChannel&, Params) {
  return EmptyReply<get_wafer_start_response_Schema>();
}
get_eq_queue_lot_list_response_Schema get_eq_queue_lot_list_request(IpcChannel&, Params) {
  return EmptyReply<get_eq_queue_lot_list_response_Schema>();
}
get_workcenter_queue_lot_list_response_Schema get_workcenter_queue_lot_list_request(IpcChannel&,
                                                                                    Params) {
  return EmptyReply<get_workcenter_queue_lot_list_response_Schema>();
}
get_eg_processed_lot_list_response_Schema get_eg_processed_lot_list_request(IpcChannel&, Params) {
  return EmptyReply<get_eg_processed_lot_list_response_Schema>();
}
get_downstream_eg_list_response_Schema get_downstream_eg_list_request(IpcChannel&, Params) {
  return EmptyReply<get_downstream_eg_list_response_Schema>();
}
get_downstream_route_step_response_Schema get_downstream_route_step_request(IpcChannel&, Params) {
  return EmptyReply<get_downstream_route_step_response_Schema>();
}
get_all_eg_list_response_Schema get_all_eg_list_request(IpcChannel&) {
  return EmptyReply<get_all_eg_list_response_Schema>();
}
get_all_workcenter_list_response_Schema get_all_workcenter_list_request(IpcChannel&) {
  return EmptyReply<get_all_workcenter_list_response_Schema>();
}
get_all_wip_response_Schema get_all_wip_request(IpcChannel&) {
  return EmptyReply<get_all_wip_response_Schema>();
}
get_all_product_group_list_response_Schema get_all_product_group_list_request(IpcChannel&) {
  return EmptyReply<get_all_product_group_list_response_Schema>();
}
get_all_product_list_response_Schema get_all_product_list_request(IpcChannel&) {
  return EmptyReply<get_all_product_list_response_Schema>();
}
get_eg_product_group_state_response_Schema get_eg_product_group_state_request(
    IpcChannel&, get_eg_product_group_state_request_Schema) {
  return EmptyReply<get_eg_product_group_state_response_Schema>();
}
get_eq_dispatch_param_response_Schema get_eq_dispatch_param_request(
    IpcChannel&, get_eq_dispatch_param_request_Schema) {
  return EmptyReply<get_eq_dispatch_param_response_Schema>();
}

CommandRefusal change_eq_efficiency_request(IpcChannel&, change_eq_efficiency_request_Schema) {
  return std::nullopt;
}
CommandRefusal register_eq_for_dispatch_request(IpcChannel&,
                                                register_eq_for_dispatch_request_Schema) {
  return std::nullopt;
}
CommandRefusal change_eq_uptime_ratio_request(IpcChannel&, change_eq_uptime_ratio_request_Schema) {
  return std::nullopt;
}
CommandRefusal change_wafer_start_request(IpcChannel&, change_wafer_start_request_Schema) {
  return std::nullopt;
}
CommandRefusal change_dedication_request(IpcChannel&, change_recipe_dedication_request_Schema) {
  return std::nullopt;
}
CommandRefusal change_dispatch_rule_request(IpcChannel&, change_dispatch_rule_request_Schema) {
  return std::nullopt;
}
CommandRefusal add_eq_dispatch_rule_request(IpcChannel&, add_eq_dispatch_rule_request_Schema) {
  return std::nullopt;
}
CommandRefusal remove_eq_dispatch_rule_request(IpcChannel&,
                                               remove_eq_dispatch_rule_request_Schema) {
  return std::nullopt;
}
CommandRefusal set_eq_dispatch_param_request(IpcChannel&, set_eq_dispatch_param_request_Schema) {
  return std::nullopt;
}
CommandRefusal set_eq_dispatch_decision_request(IpcChannel&,
                                                set_eq_dispatch_decision_request_Schema) {
  return std::nullopt;
}
CommandRefusal set_lot_dispatching_score_request(IpcChannel&,
                                                 set_lot_dispatching_score_request_Schema) {
  return std::nullopt;
}

// --- the server's own handlers ---------------------------------------------

std::optional<int64_t> LeadingInteger(const std::string& text) {
  size_t at = 0;
  while (at < text.size() && std::isspace(static_cast<unsigned char>(text[at]))) ++at;
  bool negative = false;
  if (at < text.size() && (text[at] == '+' || text[at] == '-')) negative = text[at++] == '-';
  int64_t value = 0;
  for (; at < text.size() && std::isdigit(static_cast<unsigned char>(text[at])); ++at) {
    const int digit = text[at] - '0';
    // Built on the negative side, which holds one more value.
    if (__builtin_mul_overflow(value, 10, &value) || __builtin_sub_overflow(value, digit, &value)) {
      return std::nullopt;
    }
  }
  if (negative) return value;
  if (value == std::numeric_limits<int64_t>::min()) return std::nullopt;
  return -value;
}

get_current_simulation_time_response_Schema get_current_simulation_time_request(
    IpcChannel& channel) {
  const ModelData& model = *channel.GetModelData();
  const int64_t now = channel.GetFactoryState()->GetNow();
  const int64_t start = model.GetStartTime();
  const int64_t report_start = model.GetReportStartTime();
  // The load refuses a period of zero hours or less; 1 keeps this defined.
  int64_t period = static_cast<int64_t>(model.GetReportIntervalHours()) * 3600;
  if (period <= 0) period = 1;
  int64_t index = now < report_start ? 0 : (now - report_start) / period;
  if (start < report_start && now >= report_start) ++index;

  get_current_simulation_time_response_Schema reply;
  reply.header_ = MakeResponseHeader("");
  reply.current_time_ = FormatTimeUtc(now);
  reply.current_report_interval_period_ = std::to_string(static_cast<int32_t>(index));
  return reply;
}

CommandRefusal register_simu_pause_event_request(IpcChannel& channel,
                                                 register_simu_pause_event_request_Schema request) {
  // Checked whole first, so that a refused request applies nothing.
  std::optional<int64_t> fixed_interval;
  for (const SimuEvent& event : request.rows_) {
    if (event.simu_event_name_ != "fixed_interval_event" || event.params_.empty()) continue;
    const std::optional<int64_t> minutes = LeadingInteger(event.params_.front());
    int64_t seconds = 0;
    if (!minutes || *minutes <= 0 || __builtin_mul_overflow(*minutes, int64_t{60}, &seconds)) {
      return "fixed_interval_event: \"" + event.params_.front() +
             "\" is not a positive number of minutes";
    }
    fixed_interval = seconds;
  }

  ModelData& model = *channel.GetModelData();
  FactoryState& factory = *channel.GetFactoryState();
  for (const SimuEvent& event : request.rows_) {
    if (event.simu_event_name_ == "wait_dispatch_decision_event") {
      for (const std::string& name : event.params_) {
        Equipment* equipment = model.FindEquipment(name);
        if (equipment == nullptr) continue;
        equipment->SetDispatchMode(0);
        equipment->SetHomogeneous(false);
        factory.RefreshEquipment(equipment);
        factory.SetCurrentLotQueue(equipment);
        if (channel.GetMachineAccess() != nullptr) {
          channel.GetMachineAccess()->SetDecisionDeadline(equipment->GetId(), factory.GetNow());
        }
      }
    } else if (event.simu_event_name_ == "fixed_interval_event") {
      if (!event.params_.empty()) channel.SetFixedInterval(*fixed_interval);
    } else if (event.simu_event_name_ == "end_report_period_event") {
      channel.SetEndReportPeriodOn();
    }
  }
  return std::nullopt;
}
