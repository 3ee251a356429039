/*
 * Sums product figures into one set per fab and turns each set into a CSV row at period end. Fabs
 * are registered first; product inputs then add to their fab's figures, and the period end
 * formats, writes and restarts them, so a period's inputs must arrive before its end is processed.
 * The same code serves two kinds of report: a daily report carries its figures over into the next
 * period, while a fab report clears them and also sends the rows as a KPI, one value per fab under
 * each key.
 */
#include "stats/ProductStat.h"

#include <array>
#include <utility>

#include "ipc/IpcChannel.h"
#include "kernel/Console.h"
#include "platform/FilePath.h"
#include "platform/TimeText.h"
#include "stats/StatOutputFile.h"
#include "stats/StatUtil.h"

namespace {

// Enumerators are both the index into a FabRow and the column position in the file, because rows
// are written in index order. A new cell therefore needs its name at the same position in
// kFabHeader; DYNAMIC_FLOW_FACTOR, for example, is index 22 and matches the 23rd header name.
enum FabCell : std::size_t {
  PERIOD_NUMBER, PERIOD_START, PERIOD_END, FAB, STARTED_LOTS, STARTED_WAFERS, COMPLETED_LOTS,
  COMPLETED_WAFERS, SCRAPPED_LOTS, SCRAPPED_WAFERS, AVG_WIP_LOTS, AVG_WIP_WAFERS,
  TOTAL_CYCLE_TIME, AVG_CYCLE_TIME, STD_CYCLE_TIME, START_WIP_LOTS, START_WIP_WAFERS,
  END_WIP_LOTS, END_WIP_WAFERS, SPLIT_LOTS, STARTED_LAYERS, COMPLETED_LAYERS,
  DYNAMIC_FLOW_FACTOR, DYNAMIC_CYCLE_TIME, DAILY_GOING_RATE, AVG_WIP_WAFERS_HOLD, HOLD_COUNT,
  COMPLETED_WAFER_LAYERS, COMPLETED_MAIN_WAFERS, STARTED_CHAIN_LOTS, STARTED_CHAIN_WAFERS,
  COMPLETED_CHAIN_LOTS, COMPLETED_CHAIN_WAFERS, TARDY_LOTS, TARDY_WAFERS, TOTAL_TARDINESS,
  TOTAL_WAFER_TARDINESS, AVG_TARDINESS, AVG_WAFER_TARDINESS, STD_TARDINESS, STD_WAFER_TARDINESS,
  FAB_CELL_COUNT
};

// The text ends with its own newline, so the first data row can be appended directly after it.
constexpr const char* kFabHeader =
    "PeriodNumber,PeriodStartTime,PeriodEndTime,Fab,StartedLots,StartedWafers,CompletedLots,"
    "CompletedWafers,ScrappedLots,ScrappedWafers,AvgWIPLots,AvgWIPWafers,TotalCycleTime,"
    "AvgCycleTime,StdDevCycleTime,StartWIPLots,StartWIPWafers,EndWIPLots,EndWIPWafers,"
    "SplitWOMergeLots,StartedLayers,CompletedLayers,DynamicFlowFactor,DynamicCycleTime,"
    "DailyGoingRate,AvgWIPWafersHold,HoldCount,CompletedWaferLayers,"
    "CompletedMainProcessWafersNonOpt,StartedChainLots,StartedChainWafers,CompletedChainLots,"
    "CompletedChainWafers,TotalTardyLot,TotalTardyWafer,TotalTardiness,TotalWaferTardiness,"
    "AvgTardiness,AvgWaferTardiness,StdTardiness,StdWaferTardiness\n";

using FabRow = std::array<std::string, FAB_CELL_COUNT>;

// Fills every cell except the period number, the two period times and the fab name, which the
// caller sets. The caller reuses one row for all fabs, so a cell added here must be assigned on
// every path, or it would show the previous fab's value.
void FillRow(const PeriodFigures& f, int64_t length, FabRow& row) {
  row[STARTED_LOTS] = IntToString(f.started_lots);
  row[STARTED_WAFERS] = IntToString(f.started_wafers);
  row[COMPLETED_LOTS] = IntToString(f.completed_lots);
  row[COMPLETED_WAFERS] = IntToString(f.completed_wafers);
  row[SCRAPPED_LOTS] = IntToString(f.scrapped_lots);
  row[SCRAPPED_WAFERS] = IntToString(f.scrapped_wafers);
  // The WIP sums are lots or wafers multiplied by seconds, so they become averages only when
  // divided by the period length: 172800 lot-seconds over 86400 seconds is an average of 2 lots.
  row[AVG_WIP_LOTS] = PerPeriodText(f.wip_lot_seconds, length);
  row[AVG_WIP_WAFERS] = PerPeriodText(f.wip_wafer_seconds, length);
  row[TOTAL_CYCLE_TIME] = SecondsAsDaysText(static_cast<double>(f.cycle_times.Total()));
  row[AVG_CYCLE_TIME] = SecondsAsDaysText(f.cycle_times.Mean());
  row[STD_CYCLE_TIME] = SecondsAsDaysText(f.cycle_times.StdDev());
  row[START_WIP_LOTS] = IntToString(f.start_wip_lots);
  row[START_WIP_WAFERS] = IntToString(f.start_wip_wafers);
  row[END_WIP_LOTS] = IntToString(f.end_wip_lots);
  row[END_WIP_WAFERS] = IntToString(f.end_wip_wafers);
  row[SPLIT_LOTS] = IntToString(f.split_lots);
  row[STARTED_LAYERS] = Int64ToString(f.started_layers);
  row[COMPLETED_LAYERS] = Int64ToString(f.completed_layers);
  row[DYNAMIC_FLOW_FACTOR] = DoubleToString(f.DynamicFlowFactor());
  // A constant zero that keeps the column in place; no figure feeds it.
  row[DYNAMIC_CYCLE_TIME] = DoubleToString(0.0);
  row[DAILY_GOING_RATE] = DoubleToString(f.going_rate_sum);
  row[AVG_WIP_WAFERS_HOLD] = PerPeriodText(f.hold_wafer_seconds, length);
  row[HOLD_COUNT] = IntToString(f.hold_count);
  row[COMPLETED_WAFER_LAYERS] = IntToString(static_cast<int32_t>(f.completed_wafer_layers));
  row[COMPLETED_MAIN_WAFERS] = IntToString(f.completed_main_process_wafers);
  row[STARTED_CHAIN_LOTS] = IntToString(f.started_chain_lots);
  row[STARTED_CHAIN_WAFERS] = IntToString(f.started_chain_wafers);
  row[COMPLETED_CHAIN_LOTS] = IntToString(f.completed_chain_lots);
  row[COMPLETED_CHAIN_WAFERS] = IntToString(f.completed_chain_wafers);
  row[TARDY_LOTS] = IntToString(f.tardy_lots);
  row[TARDY_WAFERS] = IntToString(f.tardy_wafers);
  row[TOTAL_TARDINESS] = SecondsAsDaysText(static_cast<double>(f.tardiness.Total()));
  row[TOTAL_WAFER_TARDINESS] = SecondsAsDaysText(static_cast<double>(f.wafer_tardiness.Total()));
  row[AVG_TARDINESS] = SecondsAsDaysText(f.tardiness.Mean());
  row[AVG_WAFER_TARDINESS] = SecondsAsDaysText(f.wafer_tardiness.Mean());
  row[STD_TARDINESS] = SecondsAsDaysText(f.tardiness.StdDev());
  row[STD_WAFER_TARDINESS] = SecondsAsDaysText(f.wafer_tardiness.StdDev());
}

// The KPI keys filled from a row cell; every other key carries "-1".
struct KpiCell {
  const char* key;
  FabCell cell;
};
// One cell may serve several keys: AVG_CYCLE_TIME fills both avg_cycle_time and
// avg_fab_cycle_time. The values are the same text as in the CSV row, with no separate formatting.
constexpr KpiCell kKpiCells[] = {
    {"fab", FAB},
    {"period_number", PERIOD_NUMBER},
    {"avg_cycle_time", AVG_CYCLE_TIME},
    {"avg_fab_cycle_time", AVG_CYCLE_TIME},
    {"std_cycle_time", STD_CYCLE_TIME},
    {"std_fab_cycle_time", STD_CYCLE_TIME},
    {"completed_wafers", COMPLETED_WAFERS},
    {"completed_lot_count", COMPLETED_LOTS},
    {"start_wip_wafers", START_WIP_WAFERS},
    {"end_wip_wafers", END_WIP_WAFERS},
    {"dynamic_flow_factor", DYNAMIC_FLOW_FACTOR},
    {"started_layers", STARTED_LAYERS},
    {"completed_layers", COMPLETED_LAYERS},
    {"started_lot_count", STARTED_LOTS},
    {"avg_wip_lot_count", AVG_WIP_LOTS},
    {"daily_going_rate", DAILY_GOING_RATE},
    {"total_tardy_lot_count", TARDY_LOTS},
    {"total_tardy_wafers", TARDY_WAFERS},
    {"total_tardiness", TOTAL_TARDINESS},
    {"total_wafer_tardiness", TOTAL_WAFER_TARDINESS},
    {"avg_tardiness", AVG_TARDINESS},
    {"avg_wafer_tardiness", AVG_WAFER_TARDINESS},
    {"std_tardiness", STD_TARDINESS},
    {"std_wafer_tardiness", STD_WAFER_TARDINESS},
    {"completed_main_process_wafer_non_opt", COMPLETED_MAIN_WAFERS},
};

// Adds one fab to the KPI. The row must already be filled for that fab.
void AppendKpi(const FabRow& row, const std::string& startUtc, const std::string& endUtc,
               FabKpi& kpi) {
  // Every key gets a placeholder first, which keeps all value lists equally long, so that one
  // index means the same fab under each key. It also guarantees that back() below refers to this
  // fab's new element and not to the one before.
  for (auto& values : kpi.values) values.push_back("-1");
  for (const KpiCell& cell : kKpiCells) kpi.At(cell.key).back() = row[cell.cell];
  // The period times bypass the cell table because the KPI takes the UTC text, while the row holds
  // the TimeToString form.
  kpi.At("period_start_time").back() = startUtc;
  kpi.At("period_end_time").back() = endUtc;
}

}  // namespace

ProductStat::ProductStat(const std::string& outputFolder, const std::string& fileName)
    : output_folder_(outputFolder), file_name_(fileName) {}

// Registering an id again replaces the name and discards the figures gathered so far.
void ProductStat::AddFab(int32_t fabId, const std::string& fabName) {
  fab_names_[fabId] = fabName;
  fabs_[fabId] = FabStatInfo{fabName, PeriodFigures()};
}

// Returns null for an id that was not registered. The figures seen through the pointer are those
// of the running period, since the period end restarts them.
const FabStatInfo* ProductStat::GetFab(int32_t fabId) const {
  const auto it = fabs_.find(fabId);
  return it == fabs_.end() ? nullptr : &it->second;
}

// Assigning to the buffer, not appending, drops any pending rows, and the false flag starts the
// file afresh instead of extending it.
void ProductStat::WriteHeader() {
  buffer_ = kFabHeader;
  StatOutputFile::WriteText(platform::joinPath(output_folder_, file_name_), buffer_, false);
  buffer_.clear();
}

void ProductStat::AppendToFile() {
  // The true flag appends, so the header and the rows of earlier periods stay in the file.
  // Clearing the buffer afterwards keeps these rows from being written again at the next period
  // end.
  StatOutputFile::WriteText(platform::joinPath(output_folder_, file_name_), buffer_, true);
  buffer_.clear();
}

// Adds one input to the fab's running figures. Everything accumulates, so several inputs for one
// fab sum up: two calls with 10 and 15 completed lots give 25. Giving the same input twice in a
// period would count it twice.
void ProductStat::InsertProductInfo(
    int32_t fabId, int32_t startedLots, int32_t startedWafers, int32_t completedLots,
    int32_t completedWafers, int32_t startWipLots, int32_t startWipWafers, int32_t endWipLots,
    int32_t endWipWafers, int32_t scrappedLots, int32_t scrappedWafers, int32_t splitLots,
    int32_t completedMainProcessWafers, int64_t wipLotSeconds, int64_t wipWaferSeconds,
    int32_t startedLayers, int32_t completedLayers, double flowFactor, bool returnProduct,
    double goingRateWeight, const SampleAggregate<int64_t>& cycleTimes,
    int64_t /*holdLotSeconds*/, int64_t holdWaferSeconds, int32_t holdCount,
    int32_t completedWaferLayers, int32_t startedChainLots, int32_t startedChainWafers,
    int32_t completedChainLots, int32_t completedChainWafers,
    const SampleAggregate<int64_t>& tardiness, const SampleAggregate<int64_t>& waferTardiness,
    int32_t tardyLots, int32_t tardyWafers, bool wipFlag, int32_t periodNumber) {
  const auto it = fabs_.find(fabId);
  // An unregistered fab is reported on the console and its whole input is dropped; no record is
  // created for it.
  if (it == fabs_.end()) {
    consolePrintf("Trace Management [ProductStat]: InsertProductInfo: Fab ID not found: %d\n",
                  fabId);
    return;
  }
  PeriodFigures& f = it->second.figures;
  f.started_lots += startedLots;
  f.started_wafers += startedWafers;
  f.completed_lots += completedLots;
  f.completed_wafers += completedWafers;
  f.scrapped_lots += scrappedLots;
  f.scrapped_wafers += scrappedWafers;
  f.split_lots += splitLots;
  f.completed_main_process_wafers += completedMainProcessWafers;
  f.wip_lot_seconds += wipLotSeconds;
  f.wip_wafer_seconds += wipWaferSeconds;
  f.started_layers += startedLayers;
  f.completed_layers += completedLayers;
  f.hold_wafer_seconds += holdWaferSeconds;
  f.hold_count += holdCount;
  f.completed_wafer_layers += completedWaferLayers;
  f.started_chain_lots += startedChainLots;
  f.started_chain_wafers += startedChainWafers;
  f.completed_chain_lots += completedChainLots;
  f.completed_chain_wafers += completedChainWafers;
  f.tardy_lots += tardyLots;
  f.tardy_wafers += tardyWafers;
  // Merging the sample aggregates, not averaging finished means, lets the fab's mean and deviation
  // cover all the samples behind its inputs.
  f.cycle_times.Merge(cycleTimes);
  f.tardiness.Merge(tardiness);
  f.wafer_tardiness.Merge(waferTardiness);
  // Without the flag, the input still counts for starts, completions and WIP time, but leaves the
  // start and end WIP untouched.
  if (wipFlag) {
    f.end_wip_lots += endWipLots;
    f.end_wip_wafers += endWipWafers;
    // The fab report's inputs carry the start WIP of the figures they
    // total; a daily report takes it from its first input only and then
    // from the previous day's end.
    if (IsFabReport() || periodNumber == 0) {
      f.start_wip_lots += startWipLots;
      f.start_wip_wafers += startWipWafers;
    }
  }
  // Return products add to all the other figures but not to the going rate or to the flow factor
  // weighted with it.
  if (!returnProduct) f.AddGoingRate(goingRateWeight, flowFactor);
}

void ProductStat::ProcessPeriodEnd(int64_t periodStart, int64_t periodEnd, int64_t periodLength,
                                   bool statisticsReset, int32_t periodNumber) {
  ++period_end_count_;
  // Keeps the times as passed in; only the texts below use the shown times.
  last_period_ = {periodStart, periodEnd, periodLength, statisticsReset, periodNumber};
  const bool fabReport = IsFabReport();
  const int64_t shownStart = ShownPeriodStart(periodStart);
  const int64_t shownEnd = ShownPeriodEnd(periodEnd);
  const std::string startUtc = FormatTimeUtc(shownStart);
  const std::string endUtc = FormatTimeUtc(shownEnd);
  FabRow row;
  row[PERIOD_NUMBER] = IntToString(periodNumber);
  row[PERIOD_START] = TimeToString(shownStart);
  row[PERIOD_END] = TimeToString(shownEnd);
  FabKpi kpi;
  // Each registered fab gets a row, even when no input reached it in this period.
  for (auto& [fabId, fab] : fabs_) {
    row[FAB] = fab.name;
    FillRow(fab.figures, periodLength, row);
    consoleWrite("PERIOD START TIME: " + row[PERIOD_START] + " PERIOD END TIME: " +
                 row[PERIOD_END] + " Started Wafer: " + row[STARTED_WAFERS] +
                 " Completed Wafer:" + row[COMPLETED_WAFERS] + " AvgWipLot: " +
                 row[AVG_WIP_LOTS] + " AvgWipWafer: " + row[AVG_WIP_WAFERS] + "\n\n");
    // Must come after FillRow, whose texts it copies, and before the figures are restarted below.
    if (fabReport) AppendKpi(row, startUtc, endUtc, kpi);
    for (std::size_t cell = 0; cell < row.size(); ++cell) {
      if (cell > 0) buffer_ += ',';
      buffer_ += row[cell];
    }
    buffer_ += '\n';
    if (fabReport) {
      // The next end report brings the totals again, start WIP included.
      fab.figures = PeriodFigures();
    } else {
      fab.figures.StartNextPeriod();
    }
  }
  // All fabs' rows go out in a single append once the loop is done.
  AppendToFile();
  if (!fabReport) return;
  // The observer has to run before the push, because the push moves the KPI's contents away.
  if (kpi_observer_) kpi_observer_(kpi);
  // Sends nothing while the pipe interface is off; a refused push changes
  // nothing here.
  IpcChannel::Instance().PushFabKPI(std::move(kpi));
}
