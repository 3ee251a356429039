#include "stats/FlowRowCells.h"

#include "stats/StatUtil.h"

const std::array<std::string_view, FlowRowCells::COUNT> FlowRowCells::COLUMNS = {
    "PeriodNumber",      "PeriodStartTime",
    "PeriodEndTime",     "VariableName",
    "StartedLots",       "StartedWafers",
    "CompletedLots",     "CompletedWafers",
    "TotalCycleTime",    "AvgCycleTime",
    "StdDevCycleTime",   "TotalQueueTime",
    "AvgQueueTime",      "StdDevQueueTime",
    "TotalProcTime",     "AvgProcTime",
    "StdDevProcessTime", "AvgWIPLots",
    "AvgWIPWafers",      "StartWIPLots",
    "StartWIPWafers",    "EndWIPLots",
    "EndWIPWafers",      "ScrappedLots",
    "ScrappedWafers",    "ScrappedCount",
    "Fab",               "ArrivalLots",
    "ArrivalWafers",     "SkippedLots",
    "SkippedWafers",     "SplitWOMergeLots",
    "CompletedMainProcessWafers"};

void FlowRowCells::Fill(const FlowRowFigures& f, std::string* cells) {
  const double length = static_cast<double>(f.period_length);
  auto perSecond = [length](int64_t total) {
    return DoubleToString(length > 0.0 ? static_cast<double>(total) / length : 0.0);
  };
  cells[PERIOD_NUMBER] = IntToString(f.period_number);
  cells[1] = TimeToString(f.shown_start);
  cells[2] = TimeToString(f.shown_end);
  cells[NAME] = *f.name;
  cells[STARTED_LOTS] = IntToString(f.started_lots);
  cells[STARTED_WAFERS] = IntToString(f.started_wafers);
  cells[COMPLETED_LOTS] = IntToString(f.completed_lots);
  cells[COMPLETED_WAFERS] = IntToString(f.completed_wafers);
  size_t at = 8;
  for (const SampleAggregate<int64_t>* samples : {f.cycle_times, f.queue_times, f.process_times}) {
    cells[at++] = MinutesText(static_cast<double>(samples->Total()));
    cells[at++] = MinutesText(samples->Mean());
    cells[at++] = MinutesText(samples->StdDev());
  }
  cells[AVG_WIP_LOTS] = perSecond(f.wip_lot_seconds);
  cells[AVG_WIP_WAFERS] = perSecond(f.wip_wafer_seconds);
  cells[19] = IntToString(f.start_wip_lots);
  cells[START_WIP_WAFERS] = IntToString(f.start_wip_wafers);
  cells[21] = IntToString(f.end_wip_lots);
  cells[END_WIP_WAFERS] = IntToString(f.end_wip_wafers);
  cells[23] = IntToString(f.scrapped_lots);
  cells[24] = IntToString(f.scrapped_wafers);
  cells[25] = IntToString(f.scrap_count);
  cells[26].clear();  // the fab
  cells[ARRIVAL_LOTS] = IntToString(f.arrival_lots);
  cells[ARRIVAL_WAFERS] = IntToString(f.arrival_wafers);
  cells[29] = IntToString(f.skipped_lots);
  cells[30] = IntToString(f.skipped_wafers);
  cells[31] = IntToString(f.split_wo_merge_lots);
  cells[32] = IntToString(f.main_process_wafers);
}
