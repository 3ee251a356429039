#pragma once
// The tardiness of one product's WIP in one stage over one report period,
// as the external agent receives it in "send_stage_kpi".
#include <string>

struct StageKpi {
  std::string period_number_;
  std::string period_start_time_;
  std::string period_end_time_;
  std::string product_name_;
  std::string stage_id_;
  std::string total_stage_tardiness_;
  std::string avg_stage_tardiness_;
  std::string std_stage_tardiness_;
};
