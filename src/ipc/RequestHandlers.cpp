/*
 * Answers the clock query and applies the agent's event subscription. The subscription walks its
 * rows twice: the first pass turns fixed intervals into seconds through LeadingInteger and may
 * refuse, the second changes equipment and channel and has no refusal left. A new check therefore
 * belongs in the first pass.
 */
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
  // The value is still negated here: "-5" returns as it stands, and "5" is turned round from -5
  // below.
  if (negative) return value;
  // The minimum has no positive counterpart, so "9223372036854775808" gives nothing while the same
  // digits after a minus sign are accepted.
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
  // With 24-hour periods and now 30 hours past the report start, 108000 / 86400 gives 1; an
  // earlier start time raises it to 2, because the stretch before the report start then counts as
  // period 0.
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
    // Text without a leading number reads as 0 and is refused here, while "15min" passes as 15.
    if (!minutes || *minutes <= 0 || __builtin_mul_overflow(*minutes, int64_t{60}, &seconds)) {
      return "fixed_interval_event: \"" + event.params_.front() +
             "\" is not a positive number of minutes";
    }
    // A later interval replaces an earlier one: 10 and then 5 minutes leave 300 seconds, which the
    // second pass sets for both events.
    fixed_interval = seconds;
  }

  ModelData& model = *channel.GetModelData();
  for (const SimuEvent& event : request.rows_) {
    if (event.simu_event_name_ == "wait_dispatch_decision_event") {
      for (const std::string& name : event.params_) {
        Equipment* equipment = model.FindEquipment(name);
        if (equipment != nullptr) HandToAgent(channel, *equipment, 0);
      }
    } else if (event.simu_event_name_ == "fixed_interval_event") {
      // The optional holds a value here, since the first pass stored one for any such event with
      // parameters or returned.
      if (!event.params_.empty()) channel.SetFixedInterval(*fixed_interval);
    } else if (event.simu_event_name_ == "end_report_period_event") {
      channel.SetEndReportPeriodOn();
    }
  }
  return std::nullopt;
}
