#pragma once
// The reply records of the agent's queries: the header, then one payload
// under one key. Three forms:
// - RowListReply: a list of rows (or of plain texts), appended to an array
//   that its first row creates, so an empty list leaves the key out and the
//   reply is {"header":{...}} alone;
// - QueueLotReply: one lot table, always written, also with no lots;
// - get_current_simulation_time_response_Schema: two texts.
// The keys come out in ascending byte order ("eg_state" before "header",
// "header" before "queue_lot_list").
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "factory/QueueLot.h"
#include "ipc/MessageRows.h"
#include "ipc/MessageWriter.h"
#include "ipc/QueueLotJson.h"
#include "ipc/ResponseHeader.h"

template <class Row, const char* Key>
struct RowListReply {
  static constexpr const char* kPayloadKey = Key;

  ResponseHeader header_;
  std::vector<Row> rows_;

  static nlohmann::json ToJson(const RowListReply& reply) {
    nlohmann::json object = nlohmann::json::object();
    object["header"] = ResponseHeader::ToJson(reply.header_);
    message_writer::AppendRows(object, Key, reply.rows_);
    return object;
  }
  static std::string ToText(const RowListReply& reply) { return message_writer::Text(ToJson(reply)); }
};

template <const char* Key>
struct QueueLotReply {
  static constexpr const char* kPayloadKey = Key;

  ResponseHeader header_;
  QueueLot lots_;

  static nlohmann::json ToJson(const QueueLotReply& reply) {
    nlohmann::json object = nlohmann::json::object();
    object["header"] = ResponseHeader::ToJson(reply.header_);
    object[Key] = QueueLotJson(reply.lots_);
    return object;
  }
  // Written straight, as ToJson would be written: the header first (its key
  // sorts before every payload key of these replies), then the table.
  static std::string ToText(const QueueLotReply& reply) {
    static_assert(Key[0] > 'h', "the payload key sorts after \"header\"");
    std::string text = "{\"header\":";
    text += ResponseHeader::ToText(reply.header_);
    text += ",\"";
    text += Key;
    text += "\":";
    // About the size of a lot's row, so that the text grows a few times only.
    text.reserve(text.size() + 1024 + reply.lots_.lot_id_.size() * 700);
    AppendQueueLotText(text, reply.lots_);
    text += '}';
    return text;
  }
};

struct get_current_simulation_time_response_Schema {
  ResponseHeader header_;
  std::string current_time_;                    // UTC time text of now
  std::string current_report_interval_period_;  // decimal index of the period

  static nlohmann::json ToJson(const get_current_simulation_time_response_Schema& reply);
  static std::string ToText(const get_current_simulation_time_response_Schema& reply);
};

namespace reply_key {
inline constexpr char kEqList[] = "eq_list";
inline constexpr char kEgList[] = "eg_list";
inline constexpr char kWorkcenterList[] = "workcenter_list";
inline constexpr char kValue[] = "value";
inline constexpr char kLotList[] = "lot_list";
inline constexpr char kProductGroupList[] = "product_group_list";
inline constexpr char kProductList[] = "product_list";
inline constexpr char kRecipeList[] = "recipe_list";
inline constexpr char kDedicationList[] = "dedication_list";
inline constexpr char kEqUptimeRatio[] = "eq_uptime_ratio";
inline constexpr char kEgState[] = "eg_state";
inline constexpr char kEgProductGroupState[] = "eg_product_group_state";
inline constexpr char kEqProcessTime[] = "eq_process_time";
inline constexpr char kWaferStart[] = "wafer_start";
inline constexpr char kQueueLotList[] = "queue_lot_list";
inline constexpr char kProcessedLotList[] = "processed_lot_list";
inline constexpr char kEgFlowInfo[] = "eg_flow_info";
inline constexpr char kRouteStep[] = "route_step";
inline constexpr char kEqDispatchRule[] = "eq_dispatch_rule";
inline constexpr char kEqDispatchParam[] = "eq_dispatch_param";
}  // namespace reply_key

// get_eq_list and get_eq_info
using get_eq_list_response_Schema = RowListReply<EqInfo, reply_key::kEqList>;
using get_all_eg_list_response_Schema = RowListReply<EgEntry, reply_key::kEgList>;
// Plain work-centre names under the same key that the two records below
// fill with objects.
using get_all_workcenter_list_response_Schema =
    RowListReply<std::string, reply_key::kWorkcenterList>;
// get_workcenter_of_eg, get_next_workcenter_of_eg, get_next_workcenter_of_wc
using get_workcenter_of_eg_response_Schema =
    RowListReply<WorkcenterEgEntry, reply_key::kWorkcenterList>;
using get_workcenter_state_response_Schema =
    RowListReply<WorkcenterState, reply_key::kWorkcenterList>;
using get_next_ready_dispatch_time_response_Schema =
    RowListReply<EqValueEntry, reply_key::kValue>;
using get_all_product_group_list_response_Schema =
    RowListReply<ProductGroupEntry, reply_key::kProductGroupList>;
using get_all_product_list_response_Schema = RowListReply<ProductEntry, reply_key::kProductList>;
using get_product_recipe_list_response_Schema =
    RowListReply<DedicationInfo, reply_key::kRecipeList>;
// get_eq_dedication, get_recipe_dedication, get_eg_dedication
using get_eq_dedication_response_Schema =
    RowListReply<DedicationInfo, reply_key::kDedicationList>;
using get_eq_uptime_ratio_response_Schema =
    RowListReply<EqUptimeRatio, reply_key::kEqUptimeRatio>;
using get_eg_state_response_Schema = RowListReply<EgState, reply_key::kEgState>;
using get_eg_product_group_state_response_Schema =
    RowListReply<EgProductGroupState, reply_key::kEgProductGroupState>;
using get_eq_process_time_response_Schema =
    RowListReply<EqProcessTime, reply_key::kEqProcessTime>;
using get_wafer_start_response_Schema = RowListReply<WaferStartRow, reply_key::kWaferStart>;
using get_downstream_eg_list_response_Schema = RowListReply<EgFlowInfo, reply_key::kEgFlowInfo>;
using get_downstream_route_step_response_Schema =
    RowListReply<RouteStepInfo, reply_key::kRouteStep>;

// "rank" is written as a JSON integer, every other value as a string.
using get_eq_dispatch_rule_response_Schema =
    RowListReply<EqDispatchRule, reply_key::kEqDispatchRule>;
using get_eq_dispatch_param_response_Schema =
    RowListReply<DispatchParam, reply_key::kEqDispatchParam>;

using get_all_wip_response_Schema = QueueLotReply<reply_key::kLotList>;
// get_eq_queue_lot_list and get_workcenter_queue_lot_list share the layout.
using get_eq_queue_lot_list_response_Schema = QueueLotReply<reply_key::kQueueLotList>;
using get_workcenter_queue_lot_list_response_Schema = QueueLotReply<reply_key::kQueueLotList>;
using get_eg_processed_lot_list_response_Schema = QueueLotReply<reply_key::kProcessedLotList>;
