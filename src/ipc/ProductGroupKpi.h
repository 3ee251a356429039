#pragma once
// The figures of one product group and lot type over one report period, in
// the form the external agent reads them under "product_group_kpi". No
// message carries it yet; its JSON form is fixed all the same.
#include <string>

struct ProductGroupKpi {
  std::string product_;
  std::string period_number_;
  std::string period_start_time_;
  std::string period_end_time_;
  std::string started_lot_count_;
  std::string avg_queue_time_;
  std::string std_queue_time_;
  std::string completed_wafers_;
  std::string completed_lot_count_;
  std::string start_wip_wafers_;
  std::string end_wip_wafers_;
  std::string avg_dpml_;
  std::string dynamic_flow_factor_;
  std::string avg_fab_cycle_time_;
  std::string std_fab_cycle_time_;
  std::string started_layers_;
  std::string completed_layers_;
  std::string overdue_lot_count_;
  std::string avg_overdue_days_;
  std::string std_due_date_gap_days_;
  std::string avg_due_date_gap_days_;
  std::string product_group_1_;
  std::string product_group_2_;
  std::string lot_type_;
};
