#pragma once
// The figures the fab report and the lot-type statistics sum over the
// product records of one period: counters, time integrals, the cycle-time
// and tardiness samples as running aggregates (no list grows with the run),
// and the going-rate sums behind the dynamic flow factor.
//
// The cell texts both files share are built here, so the two files always
// write a figure the same way.
#include <cstdint>
#include <string>
#include <vector>

#include "stats/SampleAggregate.h"

struct PeriodFigures {
  int32_t started_lots = 0;
  int32_t completed_lots = 0;
  int32_t started_wafers = 0;
  int32_t completed_wafers = 0;
  int32_t start_wip_lots = 0;
  int32_t start_wip_wafers = 0;
  int32_t scrapped_lots = 0;
  int32_t scrapped_wafers = 0;
  int32_t end_wip_lots = 0;
  int32_t end_wip_wafers = 0;
  int32_t split_lots = 0;
  int32_t completed_main_process_wafers = 0;
  int32_t started_chain_lots = 0;
  int32_t started_chain_wafers = 0;
  int32_t completed_chain_lots = 0;
  int32_t completed_chain_wafers = 0;
  int32_t tardy_lots = 0;
  int32_t tardy_wafers = 0;
  int32_t hold_count = 0;
  int64_t started_layers = 0;
  int64_t completed_layers = 0;
  int64_t completed_wafer_layers = 0;
  int64_t wip_lot_seconds = 0;
  int64_t wip_wafer_seconds = 0;
  int64_t hold_wafer_seconds = 0;
  SampleAggregate<int64_t> cycle_times;
  SampleAggregate<int64_t> tardiness;  // whole seconds, so the spread is exact
  SampleAggregate<int64_t> wafer_tardiness;
  double going_rate_sum = 0.0;
  double weighted_flow_factor = 0.0;

  void AddGoingRate(double goingRate, double flowFactor) {
    going_rate_sum += goingRate;
    weighted_flow_factor += flowFactor * goingRate;
  }
  // Everything back to 0, the start WIP taking the end WIP: the state a
  // period starts from when the previous one's figures are not carried.
  void StartNextPeriod() {
    const int32_t lots = end_wip_lots;
    const int32_t wafers = end_wip_wafers;
    *this = PeriodFigures();
    start_wip_lots = lots;
    start_wip_wafers = wafers;
  }
  double DynamicFlowFactor() const {
    return going_rate_sum > 0.0 ? weighted_flow_factor / going_rate_sum : 0.0;
  }
};

// value / length as a 2-decimal text; "0.00" for a period of length 0 or
// less, so an empty period never writes nan or inf.
std::string PerPeriodText(int64_t value, int64_t periodLength);
// Seconds as days with 2 decimals.
std::string SecondsAsDaysText(double seconds);
// The shown bounds of a period: a start other than the statistics start
// and an end other than the statistics end move one second on.
int64_t ShownPeriodStart(int64_t periodStart);
int64_t ShownPeriodEnd(int64_t periodEnd);
