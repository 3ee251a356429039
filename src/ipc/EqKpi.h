#pragma once
// The figures of one equipment over one report period, as the external agent
// receives them in "send_eq_kpi": each field is the text of the equipment's
// row cell of the same figure.
#include <string>

struct EqKpi {
  std::string eq_name_;
  std::string period_number_;
  std::string period_start_time_;
  std::string period_end_time_;
  std::string started_lot_count_;
  std::string prod_percentage_;
  std::string idle_percentage_;
  std::string total_setup_time_;
  std::string avg_batch_size_;
  std::string std_batch_size_;
  std::string max_batch_size_;
  std::string number_of_batch_formed_;
  std::string avg_batch_efficiency_;
  std::string avg_queue_time_;
  std::string std_queue_time_;
  std::string avg_cycle_time_;
  std::string std_cycle_time_;
  std::string completed_wafers_;
  std::string completed_lot_count_;
  std::string start_wip_wafers_;
  std::string end_wip_wafers_;
  std::string total_idle_time_;
  std::string total_production_time_;
  std::string total_down_time_;
};
