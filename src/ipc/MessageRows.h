#pragma once
// The row records of the agent channel's replies, notifications and
// requests: each one JSON object of single values. ForEachKey visits every
// key with its member, in field order, so that the writer (and the readers
// of the request records) never repeat a key list; RowJson writes a row.
//
// Value types: a text is a JSON string, the 32-bit integers JSON integers,
// the 32-bit floats the JSON number of the float's exact value (0.9 held as
// a float is written 0.8999999761581421), the double a JSON number.
#include <cstdint>
#include <string>

#include <nlohmann/json.hpp>

// One equipment: a row of "eq_list" (get_eq_list, get_eq_info).
struct EqInfo {
  std::string name_;
  std::string current_status_;
  std::string current_status_type_;
  std::string location_;
  std::string equipment_type_;
  std::string fab_name_;
  std::string eq_group_;
  std::string current_setup_;
  std::string current_recipe_;
  std::string eq_id_;
  std::string efficiency_;
  std::string load_min_;
  std::string unload_min_;
  std::string max_batch_;
  std::string min_batch_;
  std::string expected_next_dispatch_time_;

  template <class Visit>
  static void ForEachKey(Visit&& visit) {
    visit("name", &EqInfo::name_);
    visit("current_status", &EqInfo::current_status_);
    visit("current_status_type", &EqInfo::current_status_type_);
    visit("location", &EqInfo::location_);
    visit("equipment_type", &EqInfo::equipment_type_);
    visit("fab_name", &EqInfo::fab_name_);
    visit("eq_group", &EqInfo::eq_group_);
    visit("current_setup", &EqInfo::current_setup_);
    visit("current_recipe", &EqInfo::current_recipe_);
    visit("eq_id", &EqInfo::eq_id_);
    visit("efficiency", &EqInfo::efficiency_);
    visit("load_min", &EqInfo::load_min_);
    visit("unload_min", &EqInfo::unload_min_);
    visit("max_batch", &EqInfo::max_batch_);
    visit("min_batch", &EqInfo::min_batch_);
    visit("expected_next_dispatch_time", &EqInfo::expected_next_dispatch_time_);
  }
  static nlohmann::json ToJson(const EqInfo& row);
};

// The queue state of one equipment group: a row of "eg_state" (get_eg_state and
// the fixed-interval message); the counts are decimal texts.
struct EgState {
  std::string eq_group_;
  std::string snapshot_time_;
  std::string queue_lot_count_;
  std::string number_of_active_tool_;
  std::string queue_wafer_count_;

  template <class Visit>
  static void ForEachKey(Visit&& visit) {
    visit("eq_group", &EgState::eq_group_);
    visit("snapshot_time", &EgState::snapshot_time_);
    visit("queue_lot_count", &EgState::queue_lot_count_);
    visit("number_of_active_tool", &EgState::number_of_active_tool_);
    visit("queue_wafer_count", &EgState::queue_wafer_count_);
  }
  static nlohmann::json ToJson(const EgState& row);
};

// One step of a route: a row of "route_step" (get_downstream_route_step).
struct RouteStepInfo {
  std::string eq_group_;
  std::string standard_lead_time_;
  std::string ODD_;
  std::string ODD_ratio_;
  std::string layer_;
  std::string operation_seq_number_;
  std::string step_position_;

  template <class Visit>
  static void ForEachKey(Visit&& visit) {
    visit("eq_group", &RouteStepInfo::eq_group_);
    visit("standard_lead_time", &RouteStepInfo::standard_lead_time_);
    visit("ODD", &RouteStepInfo::ODD_);
    visit("ODD_ratio", &RouteStepInfo::ODD_ratio_);
    visit("layer", &RouteStepInfo::layer_);
    visit("operation_seq_number", &RouteStepInfo::operation_seq_number_);
    visit("step_position", &RouteStepInfo::step_position_);
  }
  static nlohmann::json ToJson(const RouteStepInfo& row);
};

// One downstream group: a row of "eg_flow_info" (get_downstream_eg_list).
struct EgFlowInfo {
  std::string eq_group_;
  std::string standard_lead_time_;
  std::string ODD_;
  std::string ODD_ratio_;
  std::string layer_;
  std::string operation_seq_number_;
  std::string step_position_;
  std::string queue_lot_count_;
  std::string number_of_active_tool_;
  std::string queue_wafer_count_;
  std::string agg_effective_wip_load_;
  std::string recipe_;
  std::string recipe_wip_lot_;
  std::string recipe_wip_wafer_;
  std::string recipe_active_tool_;

  template <class Visit>
  static void ForEachKey(Visit&& visit) {
    visit("eq_group", &EgFlowInfo::eq_group_);
    visit("standard_lead_time", &EgFlowInfo::standard_lead_time_);
    visit("ODD", &EgFlowInfo::ODD_);
    visit("ODD_ratio", &EgFlowInfo::ODD_ratio_);
    visit("layer", &EgFlowInfo::layer_);
    visit("operation_seq_number", &EgFlowInfo::operation_seq_number_);
    visit("step_position", &EgFlowInfo::step_position_);
    visit("queue_lot_count", &EgFlowInfo::queue_lot_count_);
    visit("number_of_active_tool", &EgFlowInfo::number_of_active_tool_);
    visit("queue_wafer_count", &EgFlowInfo::queue_wafer_count_);
    visit("agg_effective_wip_load", &EgFlowInfo::agg_effective_wip_load_);
    visit("recipe", &EgFlowInfo::recipe_);
    visit("recipe_wip_lot", &EgFlowInfo::recipe_wip_lot_);
    visit("recipe_wip_wafer", &EgFlowInfo::recipe_wip_wafer_);
    visit("recipe_active_tool", &EgFlowInfo::recipe_active_tool_);
  }
  static nlohmann::json ToJson(const EgFlowInfo& row);
};

// One equipment group: a row of "eg_list" (get_all_eg_list).
struct EgEntry {
  std::string fab_;
  std::string eq_group_;
  std::string location_;

  template <class Visit>
  static void ForEachKey(Visit&& visit) {
    visit("fab", &EgEntry::fab_);
    visit("eq_group", &EgEntry::eq_group_);
    visit("location", &EgEntry::location_);
  }
  static nlohmann::json ToJson(const EgEntry& row);
};

// One product group (get_all_product_group_list).
struct ProductGroupEntry {
  std::string product_group_;

  template <class Visit>
  static void ForEachKey(Visit&& visit) {
    visit("product_group", &ProductGroupEntry::product_group_);
  }
  static nlohmann::json ToJson(const ProductGroupEntry& row);
};

// One product: a row of "product_list" (get_all_product_list).
struct ProductEntry {
  std::string product_;
  std::string product_group_;

  template <class Visit>
  static void ForEachKey(Visit&& visit) {
    visit("product", &ProductEntry::product_);
    visit("product_group", &ProductEntry::product_group_);
  }
  static nlohmann::json ToJson(const ProductEntry& row);
};

// One stored dispatch parameter: a row of "eq_dispatch_param".
struct DispatchParam {
  std::string target_name_;
  std::string target_type_;
  std::string param_name_;
  std::string param_value_;

  template <class Visit>
  static void ForEachKey(Visit&& visit) {
    visit("target_name", &DispatchParam::target_name_);
    visit("target_type", &DispatchParam::target_type_);
    visit("param_name", &DispatchParam::param_name_);
    visit("param_value", &DispatchParam::param_value_);
  }
  static nlohmann::json ToJson(const DispatchParam& row);
};

// One ranked dispatch rule of an equipment: a row of "eq_dispatch_rule".
struct EqDispatchRule {
  std::string eq_id_;
  std::string eq_name_;
  std::string dispatch_rule_;
  int32_t rank_ = 0;

  template <class Visit>
  static void ForEachKey(Visit&& visit) {
    visit("eq_id", &EqDispatchRule::eq_id_);
    visit("eq_name", &EqDispatchRule::eq_name_);
    visit("dispatch_rule", &EqDispatchRule::dispatch_rule_);
    visit("rank", &EqDispatchRule::rank_);
  }
  static nlohmann::json ToJson(const EqDispatchRule& row);
};

// One dedication: a row of "dedication_list", "recipe_list" and "change_dedi";
// starttime and endtime are UTC time texts.
struct DedicationInfo {
  std::string id_;
  std::string eq_group_;
  std::string product_;
  std::string eq_name_;
  std::string recipe_;
  std::string stage_;
  std::string route_;
  std::string starttime_;
  std::string endtime_;
  std::string dedi_type_;

  template <class Visit>
  static void ForEachKey(Visit&& visit) {
    visit("id", &DedicationInfo::id_);
    visit("eq_group", &DedicationInfo::eq_group_);
    visit("product", &DedicationInfo::product_);
    visit("eq_name", &DedicationInfo::eq_name_);
    visit("recipe", &DedicationInfo::recipe_);
    visit("stage", &DedicationInfo::stage_);
    visit("route", &DedicationInfo::route_);
    visit("starttime", &DedicationInfo::starttime_);
    visit("endtime", &DedicationInfo::endtime_);
    visit("dedi_type", &DedicationInfo::dedi_type_);
  }
  static nlohmann::json ToJson(const DedicationInfo& row);
};

// One unscheduled-down rule of an equipment: a row of "eq_uptime_ratio" and
// "change_eq_uptime_ratio"; mttf and mttr in minutes.
struct EqUptimeRatio {
  std::string id_;
  std::string eq_name_;
  float mttf_ = 0;
  float mttr_ = 0;
  std::string down_type_;

  template <class Visit>
  static void ForEachKey(Visit&& visit) {
    visit("id", &EqUptimeRatio::id_);
    visit("eq_name", &EqUptimeRatio::eq_name_);
    visit("mttf", &EqUptimeRatio::mttf_);
    visit("mttr", &EqUptimeRatio::mttr_);
    visit("down_type", &EqUptimeRatio::down_type_);
  }
  static nlohmann::json ToJson(const EqUptimeRatio& row);
};

// A new efficiency of an equipment: a row of "change_eq_efficiency".
struct EqEfficiency {
  std::string name_;
  std::string eq_id_;
  float efficiency_ = 0;

  template <class Visit>
  static void ForEachKey(Visit&& visit) {
    visit("name", &EqEfficiency::name_);
    visit("eq_id", &EqEfficiency::eq_id_);
    visit("efficiency", &EqEfficiency::efficiency_);
  }
  static nlohmann::json ToJson(const EqEfficiency& row);
};

// One planned release: a row of "wafer_start" and "change_wafer_start";
// start_time and due_date are UTC time texts.
struct WaferStartRow {
  std::string id_;
  std::string fab_;
  std::string lot_id_;
  std::string lot_type_;
  std::string product_;
  std::string start_time_;
  int32_t lot_size_ = 0;
  std::string due_date_;
  int32_t priority_ = 0;

  template <class Visit>
  static void ForEachKey(Visit&& visit) {
    visit("id", &WaferStartRow::id_);
    visit("fab", &WaferStartRow::fab_);
    visit("lot_id", &WaferStartRow::lot_id_);
    visit("lot_type", &WaferStartRow::lot_type_);
    visit("product", &WaferStartRow::product_);
    visit("start_time", &WaferStartRow::start_time_);
    visit("lot_size", &WaferStartRow::lot_size_);
    visit("due_date", &WaferStartRow::due_date_);
    visit("priority", &WaferStartRow::priority_);
  }
  static nlohmann::json ToJson(const WaferStartRow& row);
};

// A group and product group pair: a row of "eg_product_group_list".
struct EgProductGroup {
  std::string product_group_;
  std::string eq_group_;

  template <class Visit>
  static void ForEachKey(Visit&& visit) {
    visit("product_group", &EgProductGroup::product_group_);
    visit("eq_group", &EgProductGroup::eq_group_);
  }
  static nlohmann::json ToJson(const EgProductGroup& row);
};

// One lot of the agent's decision: a row of "decision_list".
struct DispatchDecision {
  int32_t lot_id_ = 0;
  std::string lot_name_;
  std::string step_;
  std::string sub_step_;
  int32_t sequence_ = 0;
  int32_t batch_no_ = 0;
  double score_ = 0;

  template <class Visit>
  static void ForEachKey(Visit&& visit) {
    visit("lot_id", &DispatchDecision::lot_id_);
    visit("lot_name", &DispatchDecision::lot_name_);
    visit("step", &DispatchDecision::step_);
    visit("sub_step", &DispatchDecision::sub_step_);
    visit("sequence", &DispatchDecision::sequence_);
    visit("batch_no", &DispatchDecision::batch_no_);
    visit("score", &DispatchDecision::score_);
  }
  static nlohmann::json ToJson(const DispatchDecision& row);
};

// One value per equipment: a row of "value" (get_next_ready_dispatch_time).
struct EqValueEntry {
  std::string eq_name_;
  std::string value_;

  template <class Visit>
  static void ForEachKey(Visit&& visit) {
    visit("eq_name", &EqValueEntry::eq_name_);
    visit("value", &EqValueEntry::value_);
  }
  static nlohmann::json ToJson(const EqValueEntry& row);
};

// One process time: a row of "eq_process_time".
struct EqProcessTime {
  std::string eq_group_;
  std::string product_;
  std::string eq_name_;
  std::string recipe_;
  std::string stage_;
  std::string process_time_mins_;
  std::string interval_time_mins_;

  template <class Visit>
  static void ForEachKey(Visit&& visit) {
    visit("eq_group", &EqProcessTime::eq_group_);
    visit("product", &EqProcessTime::product_);
    visit("eq_name", &EqProcessTime::eq_name_);
    visit("recipe", &EqProcessTime::recipe_);
    visit("stage", &EqProcessTime::stage_);
    visit("process_time_mins", &EqProcessTime::process_time_mins_);
    visit("interval_time_mins", &EqProcessTime::interval_time_mins_);
  }
  static nlohmann::json ToJson(const EqProcessTime& row);
};

// The queue state of one work centre: a row of "workcenter_list"
// (get_workcenter_state).
struct WorkcenterState {
  std::string workcenter_;
  std::string snapshot_time_;
  std::string queue_lot_count_;
  std::string queue_wafer_count_;
  std::string target_lot_level_;

  template <class Visit>
  static void ForEachKey(Visit&& visit) {
    visit("workcenter", &WorkcenterState::workcenter_);
    visit("snapshot_time", &WorkcenterState::snapshot_time_);
    visit("queue_lot_count", &WorkcenterState::queue_lot_count_);
    visit("queue_wafer_count", &WorkcenterState::queue_wafer_count_);
    visit("target_lot_level", &WorkcenterState::target_lot_level_);
  }
  static nlohmann::json ToJson(const WorkcenterState& row);
};

// A work centre and group pair: a row of "workcenter_list" (get_workcenter_of_eg
// and the two next-work-centre queries).
struct WorkcenterEgEntry {
  std::string workcenter_;
  std::string eg_name_;

  template <class Visit>
  static void ForEachKey(Visit&& visit) {
    visit("workcenter", &WorkcenterEgEntry::workcenter_);
    visit("eg_name", &WorkcenterEgEntry::eg_name_);
  }
  static nlohmann::json ToJson(const WorkcenterEgEntry& row);
};

// The queue of one product group at one group: a row of "eg_product_group_state".
struct EgProductGroupState {
  std::string eq_group_;
  std::string product_group_;
  std::string snapshot_time_;
  std::string queue_lot_count_;
  std::string queue_wafer_count_;

  template <class Visit>
  static void ForEachKey(Visit&& visit) {
    visit("eq_group", &EgProductGroupState::eq_group_);
    visit("product_group", &EgProductGroupState::product_group_);
    visit("snapshot_time", &EgProductGroupState::snapshot_time_);
    visit("queue_lot_count", &EgProductGroupState::queue_lot_count_);
    visit("queue_wafer_count", &EgProductGroupState::queue_wafer_count_);
  }
  static nlohmann::json ToJson(const EgProductGroupState& row);
};

// The object of any row record above: every key of ForEachKey.
template <class Row>
nlohmann::json RowObject(const Row& row) {
  nlohmann::json object = nlohmann::json::object();
  Row::ForEachKey([&](const char* key, auto member) { object[key] = row.*member; });
  return object;
}
