#pragma once
// The fab KPI message ("send_fab_kpi"): one array of texts per key, each
// holding one entry per fab reported, in the order of FAB_KPI_KEYS. Created
// with every array empty; the sender fills each array in row order.
#include <array>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

inline constexpr std::array<const char*, 75> FAB_KPI_KEYS = {
    "fab",
    "period_number",
    "period_start_time",
    "period_end_time",
    "avg_cycle_time",
    "std_cycle_time",
    "completed_wafers",
    "completed_lot_count",
    "start_wip_wafers",
    "end_wip_wafers",
    "avg_dpml",
    "dynamic_flow_factor",
    "avg_fab_cycle_time",
    "std_fab_cycle_time",
    "started_layers",
    "completed_layers",
    "overdue_lot_count",
    "avg_overdue_days",
    "std_due_date_gap_days",
    "avg_due_date_gap_days",
    "started_lot_count",
    "avg_wip_lot_count",
    "daily_going_rate",
    "total_tardy_lot_count",
    "total_tardy_wafers",
    "total_tardiness",
    "total_wafer_tardiness",
    "avg_tardiness",
    "avg_wafer_tardiness",
    "std_tardiness",
    "std_wafer_tardiness",
    "total_remainingptime",
    "avg_remainingprocesstime",
    "std_remainingprocesstime",
    "min_remainingprocesstime",
    "max_remainingprocesstime",
    "total_wip_remaininingdue",
    "avg_wip_remaininingdue",
    "std_wip_remaininingdue",
    "min_wip_remaininingdue",
    "max_wip_remaininingdue",
    "total_wip_tardiness",
    "avg_wip_tardiness",
    "std_wip_tardiness",
    "min_wip_tardiness",
    "max_wip_tardiness",
    "total_tardy_wiplot",
    "total_tardy_wipwafer",
    "total_wip_slack",
    "avg_wip_slack",
    "std_wip_slack",
    "min_wip_slack",
    "max_wip_slack",
    "total_slack_wiplot",
    "total_slack_wipwafer",
    "total_wip_op_remaininingdue",
    "avg_wip_op_remaininingdue",
    "std_wip_op_remaininingdue",
    "min_wip_op_remaininingdue",
    "max_wip_op_remaininingdue",
    "total_wip_op_tardiness",
    "avg_wip_op_tardiness",
    "std_wip_op_tardiness",
    "min_wip_op_tardiness",
    "max_wip_op_tardiness",
    "total_tardy_op_wiplot",
    "total_tardy_op_wipwafer",
    "total_wip_op_slack",
    "avg_wip_op_slack",
    "std_wip_op_slack",
    "min_wip_op_slack",
    "max_wip_op_slack",
    "total_slack_wip_op_lot",
    "total_slack_wip_op_wafer",
    "completed_main_process_wafer_non_opt",
};

struct FabKpi {
  std::array<std::vector<std::string>, FAB_KPI_KEYS.size()> values;

  // The array of a key of FAB_KPI_KEYS; an unknown key is a programming
  // error caught by the key tests, and gives the last array.
  std::vector<std::string>& At(std::string_view key) {
    for (std::size_t i = 0; i < FAB_KPI_KEYS.size(); ++i)
      if (key == FAB_KPI_KEYS[i]) return values[i];
    return values.back();
  }
  const std::vector<std::string>& At(std::string_view key) const {
    return const_cast<FabKpi*>(this)->At(key);
  }
};
