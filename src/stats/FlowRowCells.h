#pragma once
// The 33 leading cells of a flow row, shared by the statistic-variable and
// the work-centre files: the period and name, starts and completions, cycle,
// queue and process minutes, the average WIP over the period, the start and
// end WIP, scraps, the (empty) fab, arrivals, skips, permanent splits and the
// wafers completed at main steps. The work-centre file adds its own cells
// after these.
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "stats/SampleAggregate.h"
#include "stats/StatRowCells.h"

struct FlowRowFigures {
  int32_t period_number = 0;
  int64_t period_length = 0;  // seconds the average WIP is taken over
  int64_t shown_start = 0;
  int64_t shown_end = 0;
  const std::string* name = nullptr;
  int32_t started_lots = 0;
  int32_t started_wafers = 0;
  int32_t completed_lots = 0;
  int32_t completed_wafers = 0;
  const SampleAggregate<int64_t>* cycle_times = nullptr;  // seconds
  const SampleAggregate<int64_t>* queue_times = nullptr;
  const SampleAggregate<int64_t>* process_times = nullptr;
  int64_t wip_lot_seconds = 0;
  int64_t wip_wafer_seconds = 0;
  int32_t start_wip_lots = 0;
  int32_t start_wip_wafers = 0;
  int32_t end_wip_lots = 0;
  int32_t end_wip_wafers = 0;
  int32_t scrapped_lots = 0;
  int32_t scrapped_wafers = 0;
  int32_t scrap_count = 0;
  int32_t arrival_lots = 0;
  int32_t arrival_wafers = 0;
  int32_t skipped_lots = 0;
  int32_t skipped_wafers = 0;
  int32_t split_wo_merge_lots = 0;
  int32_t main_process_wafers = 0;
};

struct FlowRowCells {
  static constexpr size_t COUNT = 33;
  static const std::array<std::string_view, COUNT> COLUMNS;
  // Cells that the KPI records repeat.
  enum Cell : size_t {
    PERIOD_NUMBER = 0,
    NAME = 3,
    STARTED_LOTS = 4,
    STARTED_WAFERS = 5,
    COMPLETED_LOTS = 6,
    COMPLETED_WAFERS = 7,
    AVG_CYCLE = 9,
    STD_CYCLE = 10,
    AVG_QUEUE = 12,
    STD_QUEUE = 13,
    AVG_WIP_LOTS = 17,
    AVG_WIP_WAFERS = 18,
    START_WIP_WAFERS = 20,
    END_WIP_WAFERS = 22,
    ARRIVAL_LOTS = 27,
    ARRIVAL_WAFERS = 28,
  };

  // Appends the COUNT cells to row; the fab cell is left empty.
  template <size_t MaxCells>
  static void Fill(const FlowRowFigures& figures, StatRowCells<MaxCells>& row);

  // Copies the cells that the KPI records of both files carry from a row
  // just filled.
  template <class Kpi, size_t MaxCells>
  static void CopyKpiCells(const StatRowCells<MaxCells>& row, Kpi& kpi) {
    kpi.period_number_ = row.View(PERIOD_NUMBER);
    kpi.avg_queue_time_ = row.View(AVG_QUEUE);
    kpi.std_queue_time_ = row.View(STD_QUEUE);
    kpi.avg_cycle_time_ = row.View(AVG_CYCLE);
    kpi.std_cycle_time_ = row.View(STD_CYCLE);
    kpi.completed_wafers_ = row.View(COMPLETED_WAFERS);
    kpi.completed_lot_count_ = row.View(COMPLETED_LOTS);
    kpi.start_wip_wafers_ = row.View(START_WIP_WAFERS);
    kpi.end_wip_wafers_ = row.View(END_WIP_WAFERS);
  }
};

template <size_t MaxCells>
void FlowRowCells::Fill(const FlowRowFigures& f, StatRowCells<MaxCells>& row) {
  static_assert(MaxCells >= COUNT);
  const double length = static_cast<double>(f.period_length);
  auto perSecond = [length](int64_t total) {
    return length > 0.0 ? static_cast<double>(total) / length : 0.0;
  };
  row.Int(f.period_number);
  row.Time(f.shown_start);
  row.Time(f.shown_end);
  row.Text(*f.name);
  for (int64_t value : {f.started_lots, f.started_wafers, f.completed_lots, f.completed_wafers})
    row.Int(value);
  for (const SampleAggregate<int64_t>* samples : {f.cycle_times, f.queue_times, f.process_times}) {
    // Minutes, as MinutesText gives them.
    row.Fixed2(static_cast<double>(samples->Total()) / 60.0);
    row.Fixed2(samples->Mean() / 60.0);
    row.Fixed2(samples->StdDev() / 60.0);
  }
  row.Fixed2(perSecond(f.wip_lot_seconds));
  row.Fixed2(perSecond(f.wip_wafer_seconds));
  for (int64_t value : {f.start_wip_lots, f.start_wip_wafers, f.end_wip_lots, f.end_wip_wafers,
                        f.scrapped_lots, f.scrapped_wafers, f.scrap_count})
    row.Int(value);
  row.Next();  // the fab
  for (int64_t value : {f.arrival_lots, f.arrival_wafers, f.skipped_lots, f.skipped_wafers,
                        f.split_wo_merge_lots, f.main_process_wafers})
    row.Int(value);
}
