#pragma once
// One row of the lot KPI message "send_lot_kpi": the figures of one
// completed lot as texts, in the order of the message's keys.
#include <string>

struct LotKpi {
  std::string lot_name_;
  std::string product_name_;
  std::string fab_start_time_;
  std::string fab_complete_time_;
  std::string total_fab_cycle_time_;
  std::string total_cycle_time_;
  std::string total_proc_time_;
  std::string total_queue_time_;
  std::string total_travel_time_;
  std::string total_hold_time_;
  std::string total_load_unload_time_;
  std::string step_completed_;
  std::string scrapped_lot_;
  std::string step_skipped_count_;
  std::string split_count_;
  std::string rework_count_;
  std::string start_wafer_qty_;
  std::string curr_wafer_qty_;
  std::string fab_due_date_;
  std::string dpml_;
  std::string lot_type_;
  std::string product_group_;
};
