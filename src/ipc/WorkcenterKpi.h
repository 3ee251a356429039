#pragma once
// The figures of one work centre over one report period, as the external
// agent receives them in "send_workcenter_kpi": each field is the text of the
// work centre's row cell of the same figure, the period bounds in "%FT%T".
#include <string>

struct WorkcenterKpi {
  std::string workcenter_;
  std::string period_number_;
  std::string period_start_time_;
  std::string period_end_time_;
  std::string started_lot_count_;
  std::string started_wafers_;
  std::string avg_queue_time_;
  std::string std_queue_time_;
  std::string avg_cycle_time_;
  std::string std_cycle_time_;
  std::string completed_wafers_;
  std::string completed_lot_count_;
  std::string start_wip_wafers_;
  std::string end_wip_wafers_;
  std::string avg_wip_lots_;
  std::string avg_wip_wafers_;
  std::string arrival_lots_;
  std::string arrival_wafers_;
};
