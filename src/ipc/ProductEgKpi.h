#pragma once
// The figures of one product at one equipment group over one report period,
// as the external agent receives them in "send_product_eg_kpi": each field
// is the text of the cell of the same figure in the product x group row of
// the statistic-variable file, the period bounds in "%FT%T".
#include <string>

struct ProductEgKpi {
  std::string stat_var_name_;
  std::string product_;
  std::string eq_group_;
  std::string period_number_;
  std::string period_start_time_;
  std::string period_end_time_;
  std::string avg_queue_time_;
  std::string std_queue_time_;
  std::string avg_cycle_time_;
  std::string std_cycle_time_;
  std::string completed_wafers_;
  std::string completed_lot_count_;
  std::string start_wip_wafers_;
  std::string end_wip_wafers_;
};
