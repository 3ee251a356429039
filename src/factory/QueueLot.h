#pragma once
// The lot table that the agent channel answers with (queued lots, processed
// lots, all lots in the factory): one list of values per key, rows across
// the lists. A producer appends one value per row to each key it fills, so
// the filled lists have equal length; a key it does not fill stays empty.
//
// The members are declared in the table's key order; ForEachKey visits them
// in that order with the key's name, so that a writer or a merge never
// repeats the key list.
#include <cstddef>
#include <string>
#include <vector>

class QueueLot {
 public:
  using Texts = std::vector<std::string>;
  using Integers = std::vector<int>;
  using Numbers = std::vector<double>;
  using Flags = std::vector<bool>;

  Integers lot_id_;
  Texts lot_name_;
  Texts lot_type_;
  Integers wafer_qty_;
  Texts product_;
  Texts step_;
  Texts sub_step_;
  Integers priority_;
  Texts eq_group_;
  Texts arrival_time_;
  Texts start_process_time_;
  Texts current_location_;
  Flags is_hold_;
  Texts fab_start_time_;
  Texts fab_due_time_;
  Texts setup_name_;
  Flags is_in_tw_;
  Numbers remaining_cycle_time_mins_;
  Numbers setup_time_mins_;
  Texts recipe_;
  Numbers process_time_mins_;
  Numbers interval_time_mins_;
  Texts eq_name_;
  Texts complete_process_time_;
  Texts route_;
  Integers layer_;
  Texts product_group_;
  Numbers standard_lead_time_mins_;
  Numbers route_cycle_time_mins_;
  Numbers dispatching_score_;
  Integers queue_eq_count_;
  Flags exist_faster_eq_;
  Texts work_center_;
  Texts next_work_center_;
  Texts batch_setup_name_;
  Texts current_stage_;
  Texts return_route_;
  Texts return_step_;
  Texts return_sub_step_;
  Numbers hold_duration_;
  Integers parent_split_wafer_qty_;
  Integers child_split_wafer_qty_;
  Texts split_step_;
  Texts split_substep_;
  Texts merge_step_;
  Texts merge_substep_;

  static constexpr size_t kKeyCount = 46;

  // Calls visit(key name, pointer to the member) for every key, in key order.
  template <class Visit>
  static void ForEachKey(Visit&& visit) {
    visit("lot_id", &QueueLot::lot_id_);
    visit("lot_name", &QueueLot::lot_name_);
    visit("lot_type", &QueueLot::lot_type_);
    visit("wafer_qty", &QueueLot::wafer_qty_);
    visit("product", &QueueLot::product_);
    visit("step", &QueueLot::step_);
    visit("sub_step", &QueueLot::sub_step_);
    visit("priority", &QueueLot::priority_);
    visit("eq_group", &QueueLot::eq_group_);
    visit("arrival_time", &QueueLot::arrival_time_);
    visit("start_process_time", &QueueLot::start_process_time_);
    visit("current_location", &QueueLot::current_location_);
    visit("is_hold", &QueueLot::is_hold_);
    visit("fab_start_time", &QueueLot::fab_start_time_);
    visit("fab_due_time", &QueueLot::fab_due_time_);
    visit("setup_name", &QueueLot::setup_name_);
    visit("is_in_tw", &QueueLot::is_in_tw_);
    visit("remaining_cycle_time_mins", &QueueLot::remaining_cycle_time_mins_);
    visit("setup_time_mins", &QueueLot::setup_time_mins_);
    visit("recipe", &QueueLot::recipe_);
    visit("process_time_mins", &QueueLot::process_time_mins_);
    visit("interval_time_mins", &QueueLot::interval_time_mins_);
    visit("eq_name", &QueueLot::eq_name_);
    visit("complete_process_time", &QueueLot::complete_process_time_);
    visit("route", &QueueLot::route_);
    visit("layer", &QueueLot::layer_);
    visit("product_group", &QueueLot::product_group_);
    visit("standard_lead_time_mins", &QueueLot::standard_lead_time_mins_);
    visit("route_cycle_time_mins", &QueueLot::route_cycle_time_mins_);
    visit("dispatching_score", &QueueLot::dispatching_score_);
    visit("queue_eq_count", &QueueLot::queue_eq_count_);
    visit("exist_faster_eq", &QueueLot::exist_faster_eq_);
    visit("work_center", &QueueLot::work_center_);
    visit("next_work_center", &QueueLot::next_work_center_);
    visit("batch_setup_name", &QueueLot::batch_setup_name_);
    visit("current_stage", &QueueLot::current_stage_);
    visit("return_route", &QueueLot::return_route_);
    visit("return_step", &QueueLot::return_step_);
    visit("return_sub_step", &QueueLot::return_sub_step_);
    visit("hold_duration", &QueueLot::hold_duration_);
    visit("parent_split_wafer_qty", &QueueLot::parent_split_wafer_qty_);
    visit("child_split_wafer_qty", &QueueLot::child_split_wafer_qty_);
    visit("split_step", &QueueLot::split_step_);
    visit("split_substep", &QueueLot::split_substep_);
    visit("merge_step", &QueueLot::merge_step_);
    visit("merge_substep", &QueueLot::merge_substep_);
  }

  // Appends every key's values of `rows` after this table's values.
  void Append(const QueueLot& rows);
  // The length of the longest list: the number of rows of the keys filled.
  size_t CountRows() const;
};
