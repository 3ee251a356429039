#pragma once
// The request records of the agent's commands and queries whose payload is
// one list of rows under one key: the envelope, then the rows in the order of
// the request. Each record reads from a row exactly the keys of its key list,
// in that order; a row's other keys are ignored whatever they hold, and the
// row's other members keep their defaults. A missing or null payload key
// gives no rows.
//
// FromText reads the whole request before anything is done with it: a
// record comes back complete or not at all (MessageReadError naming the key,
// "change_eq_uptime_ratio[1].mttf").
#include <array>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "ipc/IpcRequest.h"
#include "ipc/MessageReader.h"
#include "ipc/MessageRows.h"
#include "ipc/SimuEvent.h"

template <class Row, const char* Key, const auto& Keys>
struct RowListRequest : IpcRequest {
  static constexpr const char* kPayloadKey = Key;

  std::vector<Row> rows_;

  static RowListRequest FromText(std::string text) {
    nlohmann::json message = message_reader::Parse(text);
    return FromJson(IpcRequest::ReadEnvelope(message), message);
  }
  // The payload of a message already parsed whose envelope is read (the
  // server reads both once).
  static RowListRequest FromJson(IpcRequest envelope, nlohmann::json& message) {
    RowListRequest request;
    static_cast<IpcRequest&>(request) = std::move(envelope);
    request.rows_ = message_reader::Rows<Row>(message, Key, [](nlohmann::json& row) {
      return message_reader::Fields<Row>(row, Keys);
    });
    return request;
  }
};

namespace request_key {
inline constexpr char kEvents[] = "events";
inline constexpr char kChangeEqUptimeRatio[] = "change_eq_uptime_ratio";
inline constexpr char kChangeEqEfficiency[] = "change_eq_efficiency";
inline constexpr char kChangeWaferStart[] = "change_wafer_start";
inline constexpr char kChangeDedi[] = "change_dedi";
inline constexpr char kEgProductGroupList[] = "eg_product_group_list";
inline constexpr char kEqDispatchRule[] = "eq_dispatch_rule";
inline constexpr char kEqDispatchParam[] = "eq_dispatch_param";
}  // namespace request_key

// The keys each record reads from a row. Keys a handler never uses are read
// all the same where listed (an efficiency row needs "eq_id"), and keys a
// handler would not use are left unread (a wafer-start row's "lot_size").
namespace row_keys {
inline constexpr std::array kSimuEvent{"simu_event_name", "params"};
inline constexpr std::array kEqUptimeRatio{"id", "eq_name", "mttf", "mttr", "down_type"};
inline constexpr std::array kEqEfficiency{"name", "eq_id", "efficiency"};
inline constexpr std::array kWaferStart{"id", "product", "start_time", "due_date"};
inline constexpr std::array kDedication{"eq_group", "product", "recipe", "dedi_type"};
inline constexpr std::array kEgProductGroup{"product_group", "eq_group"};
// change_dispatch_rule carries no rank: its rows keep rank 0.
inline constexpr std::array kRuleWithoutRank{"eq_id", "eq_name", "dispatch_rule"};
inline constexpr std::array kRule{"eq_id", "eq_name", "dispatch_rule", "rank"};
inline constexpr std::array kParam{"target_name", "target_type", "param_name", "param_value"};
// A query names its targets only.
inline constexpr std::array kParamTarget{"target_name", "target_type"};
}  // namespace row_keys

using register_simu_pause_event_request_Schema =
    RowListRequest<SimuEvent, request_key::kEvents, row_keys::kSimuEvent>;
using change_eq_uptime_ratio_request_Schema =
    RowListRequest<EqUptimeRatio, request_key::kChangeEqUptimeRatio, row_keys::kEqUptimeRatio>;
using change_eq_efficiency_request_Schema =
    RowListRequest<EqEfficiency, request_key::kChangeEqEfficiency, row_keys::kEqEfficiency>;
using change_wafer_start_request_Schema =
    RowListRequest<WaferStartRow, request_key::kChangeWaferStart, row_keys::kWaferStart>;
using change_recipe_dedication_request_Schema =
    RowListRequest<DedicationInfo, request_key::kChangeDedi, row_keys::kDedication>;
using get_eg_product_group_state_request_Schema =
    RowListRequest<EgProductGroup, request_key::kEgProductGroupList, row_keys::kEgProductGroup>;

using change_dispatch_rule_request_Schema =
    RowListRequest<EqDispatchRule, request_key::kEqDispatchRule, row_keys::kRuleWithoutRank>;
// add_eq_dispatch_rule and remove_eq_dispatch_rule read the same rows.
using add_eq_dispatch_rule_request_Schema =
    RowListRequest<EqDispatchRule, request_key::kEqDispatchRule, row_keys::kRule>;
using remove_eq_dispatch_rule_request_Schema = add_eq_dispatch_rule_request_Schema;
using set_eq_dispatch_param_request_Schema =
    RowListRequest<DispatchParam, request_key::kEqDispatchParam, row_keys::kParam>;
using get_eq_dispatch_param_request_Schema =
    RowListRequest<DispatchParam, request_key::kEqDispatchParam, row_keys::kParamTarget>;
