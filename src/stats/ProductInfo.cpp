/*
 * Keeps throughput, WIP, cycle time, hold and tardiness figures per fab, lot type and product, and
 * turns them into the rows of two CSV files and a KPI message. Lot events find their record
 * through two small indexes in front of the key map and add to its current period. A lot has to be
 * entered by InsertLot or a split before a hold, scrap or completion can close its intervals.
 * ProcessPeriodEnd closes what is open, adds the period to the running totals and, at a report,
 * builds the lot-type rows first and then the rows summed over the lot types.
 */
#include "stats/ProductInfo.h"

#include <charconv>

#include "ipc/IpcChannel.h"
#include "platform/TimeText.h"
#include "kernel/Console.h"
#include "model/ReaderUtil.h"
#include "stats/LotStatInfo.h"
#include "stats/LotTypeStat.h"
#include "stats/ProductStat.h"
#include "stats/StatManager.h"
#include "stats/StatUtil.h"

namespace {

using Cell = ProductRow::Cell;

// Closes the open interval from start to time and returns its seconds; the
// interval then runs on from time. A start after time adds nothing and is
// kept: a start-of-run lot released after the statistics start counts from
// its release only, not at the period ends before it.
inline int64_t CloseInterval(int64_t& start, int64_t time) {
  // Moving the start is what keeps a second from being counted twice. A start of 100 closed at 160
  // returns 60 and becomes 160, and closing it again at 160 returns 0. A start of 200 closed at
  // 160 returns 0 and stays 200.
  const int64_t seconds = TimeDiff(time, start);
  if (seconds < 0) return 0;
  start = time;
  return seconds;
}

// The seconds from start to time, none when time lies before start.
inline int64_t SecondsSince(int64_t start, int64_t time) {
  // Unlike CloseInterval this leaves the start where it is, so it fits intervals that end for
  // good: the completion removes the lot record afterwards and the hold end sets its start to 0.
  const int64_t seconds = TimeDiff(time, start);
  return seconds > 0 ? seconds : 0;
}

// Column names, in record order.
constexpr std::array<const char*, ProductRow::CELL_COUNT> CELL_NAMES = {
    "PeriodNumber",
    "PeriodStartTime",
    "PeriodEndTime",
    "ProductName",
    "StartedLots",
    "StartedWafers",
    "CompletedLots",
    "CompletedWafers",
    "AvgFabCycleTime",
    "TotalFabCycleTime",
    "StdDevFabCycleTime",
    "AvgProcTime",
    "AvgQueueTime",
    "AvgWIPLots",
    "AvgWIPWafers",
    "StartWIPLots",
    "StartWIPWafers",
    "EndWIPLots",
    "EndWIPWafers",
    "ScrappedLots",
    "ScrappedWafers",
    "Fab",
    "AvgDPML",
    "SplitWOMergeLots",
    "ProductGroup",
    "StartedLayers",
    "CompletedLayers",
    "DynamicFlowFactor",
    "DynamicCycleTime",
    "IsReturnProduct",
    "DailyGoingRate",
    "RawProcessTime",
    "AvgWIPWafersHold",
    "HoldCount",
    "CompletedWaferLayers",
    "CompletedMainProcessWafersNonOpt",
    "LotType",
    "StartedChainLots",
    "StartedChainWafers",
    "CompletedChainLots",
    "CompletedChainWafers",
    "ProductGroup2",
    "TotalTardyLot",
    "TotalTardyWafer",
    "TotalTardiness",
    "AvgTardiness",
    "StdTardiness",
    "TotalWaferTardiness",
    "AvgWaferTardiness",
    "StdWaferTardiness",
};

// An initializer list that is too short leaves null pointers at the end of the array, so checking
// the last element catches a forgotten name. It does not catch two names in the wrong order; they
// must follow the Cell enumeration.
static_assert(CELL_NAMES[ProductRow::CELL_COUNT - 1] != nullptr, "a column without a name");

// The KPI arrays that this collector has no figure for carry "-1": a run
// of 38 arrays of the record.
constexpr size_t KPI_UNFILLED_BEGIN = 33;
// One past the last unfilled array: 33 + 38 = 71.
constexpr size_t KPI_UNFILLED_END = 71;
// The range goes by position in PRODUCT_KPI_ARRAYS. An array inserted or moved ahead of it would
// shift the "-1" entries onto the wrong arrays, so the keys at both ends are pinned and such a
// change stops the build.
static_assert(std::string_view(PRODUCT_KPI_ARRAYS[KPI_UNFILLED_BEGIN].key) ==
              "total_wip_remaininingdue");
static_assert(std::string_view(PRODUCT_KPI_ARRAYS[KPI_UNFILLED_END - 1].key) ==
              "total_slack_wip_op_wafer");
static_assert(KPI_UNFILLED_END - KPI_UNFILLED_BEGIN == 38);

// "<fab id>@<lot type id>" in decimal, built without allocating: the key of
// every update. The same text as IntToString of both ids joined by '@'.
class KeyText {
 public:
  // Fab 3 and lot type 12 give "3@12". The longest text is 11 + 1 + 11 = 23 characters, so
  // to_chars cannot run out of room in the 32 and its error code needs no check.
  KeyText(int32_t fabId, int32_t lotTypeId) {
    char* end = std::to_chars(text_, text_ + sizeof text_, fabId).ptr;
    *end++ = '@';
    size_ = static_cast<size_t>(std::to_chars(end, text_ + sizeof text_, lotTypeId).ptr - text_);
  }
  // The view points into this object and must not outlive it. A temporary KeyText passed straight
  // to a find call lives until the end of that full expression, which is long enough.
  std::string_view View() const { return std::string_view(text_, size_); }
  // Writes the terminator only on demand, which is why it is not const; the constructor leaves the
  // text unterminated because View carries its own length.
  const char* CStr() {
    text_[size_] = '\0';
    return text_;
  }

 private:
  char text_[32];  // two 11-character ids, '@' and a terminator
  size_t size_;
};

// The going rate and the two dynamic figures of a record over a period of
// the given length in days.
struct Rates {
  double daily_going_rate = 0.0;
  double dynamic_cycle_time = 0.0;
  double dynamic_flow_factor = 0.0;
};

// Example: 3000 main-process wafer passes on a route of 300 steps are 10 wafers through the whole
// route; over 5 days the going rate is 2 a day. With a dynamic WIP of 200 wafers the dynamic cycle
// time is 200 / 10 = 20, and with a raw process time of 4 the flow factor is 200 / 4 / 10 = 5.
Rates RatesOf(const ProductStatInfo& record, double days) {
  Rates rates;
  // Without non-optional steps there is nothing to divide by, and the three figures stay 0.
  if (record.nonopt_step_count_ <= 0) return rates;
  // Wafers through the whole route: main-process wafer passes per
  // non-optional step.
  const double passes = static_cast<double>(record.totals_.completed_mainprocess_wafers_nonopt_) /
                        record.nonopt_step_count_;
  if (days > 0.0) rates.daily_going_rate = passes / days;
  // The going rate is tested as well as the passes, so a period of length 0 leaves the two dynamic
  // figures at 0 too, and so does a missing raw process time.
  if (passes > 0.0 && rates.daily_going_rate > 0.0 && record.raw_process_time_ > 0.0) {
    rates.dynamic_cycle_time = record.dynamic_wip_wafers_ / passes;
    rates.dynamic_flow_factor = record.dynamic_wip_wafers_ / record.raw_process_time_ / passes;
  }
  return rates;
}

// Adds the counts and time sums of a period to the results, start and end
// WIP aside (they are states, not flows) and the samples aside.
void AddFlows(const ProductPeriodInfo& from, ProductPeriodInfo& to) {
  // Used twice: to add a closed period to a record's totals, and to add a record's totals to the
  // sum of its fab and product. A new counter in ProductPeriodInfo has to be added here as well,
  // or it stays 0 in the totals and in the rows. Adding the WIP states here would count the same
  // lots again at each period end: 10 lots present at two ends would become 20.
  to.started_lots_ += from.started_lots_;
  to.started_wafers_ += from.started_wafers_;
  to.completed_lots_ += from.completed_lots_;
  to.completed_wafers_ += from.completed_wafers_;
  to.scrapped_lots_ += from.scrapped_lots_;
  to.scrapped_wafers_ += from.scrapped_wafers_;
  to.split_lots_ += from.split_lots_;
  to.split_wafers_ += from.split_wafers_;
  to.started_layers_ += from.started_layers_;
  to.completed_layers_ += from.completed_layers_;
  to.completed_mainprocess_wafers_nonopt_ += from.completed_mainprocess_wafers_nonopt_;
  to.completed_wafer_layers_ += from.completed_wafer_layers_;
  to.started_chain_lots_ += from.started_chain_lots_;
  to.started_chain_wafers_ += from.started_chain_wafers_;
  to.completed_chain_lots_ += from.completed_chain_lots_;
  to.completed_chain_wafers_ += from.completed_chain_wafers_;
  to.tardy_lots_ += from.tardy_lots_;
  to.tardy_wafers_ += from.tardy_wafers_;
  to.hold_count_ += from.hold_count_;
  to.wip_lot_seconds_ += from.wip_lot_seconds_;
  to.wip_wafer_seconds_ += from.wip_wafer_seconds_;
  to.hold_lot_seconds_ += from.hold_lot_seconds_;
  to.hold_wafer_seconds_ += from.hold_wafer_seconds_;
}

// Goes together with AddFlows: both places that add flows merge the samples right after. The
// aggregates are merged rather than their means, so the mean and deviation of the result cover the
// samples of both sides.
void MergeSamples(const ProductPeriodInfo& from, ProductPeriodInfo& to) {
  to.cycle_times_.Merge(from.cycle_times_);
  to.tardiness_.Merge(from.tardiness_);
  to.wafer_tardiness_.Merge(from.wafer_tardiness_);
}

// Adds one fab, lot type and product entry into the sum of its fab and
// product; the first entry merged names the sum.
void Merge(const ProductStatInfo& entry, ProductStatInfo& sum, bool first) {
  // The names, step count and raw process time come from the first entry alone; differing values
  // in later lot types have no effect on the sum. The lot type name is not copied, because the sum
  // spans lot types.
  if (first) {
    sum.product_name_ = entry.product_name_;
    sum.fab_name_ = entry.fab_name_;
    sum.product_group_ = entry.product_group_;
    sum.product_group2_ = entry.product_group2_;
    sum.nonopt_step_count_ = entry.nonopt_step_count_;
    sum.raw_process_time_ = entry.raw_process_time_;
    sum.is_return_product_ = entry.is_return_product_;
  }
  AddFlows(entry.totals_, sum.totals_);
  MergeSamples(entry.totals_, sum.totals_);
  // Here the WIP states may be added, since the entries of different lot types hold different
  // lots: 4 lots of one type and 6 of another are 10 lots of the product.
  sum.totals_.start_wip_lots_ += entry.totals_.start_wip_lots_;
  sum.totals_.start_wip_wafers_ += entry.totals_.start_wip_wafers_;
  sum.totals_.end_wip_lots_ += entry.totals_.end_wip_lots_;
  sum.totals_.end_wip_wafers_ += entry.totals_.end_wip_wafers_;
  sum.dynamic_wip_wafers_ += entry.dynamic_wip_wafers_;
  // Numerators and step counts are summed apart and divided only in FillRow, so a lot type with
  // many steps weighs more than one with few.
  sum.queue_minutes_weighted_ += entry.queue_minutes_weighted_;
  sum.process_minutes_weighted_ += entry.process_minutes_weighted_;
  sum.completed_step_count_ += entry.completed_step_count_;
}

// What every row of one period end shares.
struct PeriodCells {
  // The texts and the length are filled only for an end report; other period ends build no row and
  // leave them empty.
  std::string number;
  std::string start;  // shown start and end, as row texts
  std::string end;
  double seconds = 0.0;  // the period's length
};

// Turns a time integral into an average level: 7200 lot-seconds over a period of 3600 seconds are
// 2 lots in WIP on average. A period of length 0 gives 0 instead of a division by zero.
double PerSecond(int64_t amount, double seconds) {
  return seconds > 0.0 ? static_cast<double>(amount) / seconds : 0.0;
}

// Works from the record's totals, so without a reset the row covers everything since the start.
// The caller reuses one row object, so every cell has to be set on each call; a cell skipped here
// would show the value of the row before.
void FillRow(const ProductStatInfo& record, const Rates& rates, const PeriodCells& period,
             bool withLotType, ProductRow& row) {
  const ProductPeriodInfo& t = record.totals_;
  auto& c = row.cells_;
  c[Cell::PERIOD_NUMBER] = period.number;
  c[Cell::PERIOD_START_TIME] = period.start;
  c[Cell::PERIOD_END_TIME] = period.end;
  c[Cell::PRODUCT_NAME] = record.product_name_;
  c[Cell::STARTED_LOTS] = IntToString(t.started_lots_);
  c[Cell::STARTED_WAFERS] = IntToString(t.started_wafers_);
  c[Cell::COMPLETED_LOTS] = IntToString(t.completed_lots_);
  c[Cell::COMPLETED_WAFERS] = IntToString(t.completed_wafers_);
  // Samples are kept in seconds and shown in minutes: a mean of 5400 is written as 90 minutes. The
  // tardiness cells below are converted in the same way.
  c[Cell::AVG_FAB_CYCLE_TIME] = DoubleToString(t.cycle_times_.Mean() / 60.0);
  c[Cell::TOTAL_FAB_CYCLE_TIME] =
      DoubleToString(static_cast<double>(t.cycle_times_.Total()) / 60.0);
  c[Cell::STD_DEV_FAB_CYCLE_TIME] = DoubleToString(t.cycle_times_.StdDev() / 60.0);
  // Both step averages share this divisor. A record without a completed step shows 0 for them.
  const bool steps = record.completed_step_count_ > 0.0;
  c[Cell::AVG_PROC_TIME] =
      DoubleToString(steps ? record.process_minutes_weighted_ / record.completed_step_count_ : 0.0);
  c[Cell::AVG_QUEUE_TIME] =
      DoubleToString(steps ? record.queue_minutes_weighted_ / record.completed_step_count_ : 0.0);
  c[Cell::AVG_WIP_LOTS] = DoubleToString(PerSecond(t.wip_lot_seconds_, period.seconds));
  c[Cell::AVG_WIP_WAFERS] = DoubleToString(PerSecond(t.wip_wafer_seconds_, period.seconds));
  c[Cell::START_WIP_LOTS] = IntToString(t.start_wip_lots_);
  c[Cell::START_WIP_WAFERS] = IntToString(t.start_wip_wafers_);
  c[Cell::END_WIP_LOTS] = IntToString(t.end_wip_lots_);
  c[Cell::END_WIP_WAFERS] = IntToString(t.end_wip_wafers_);
  c[Cell::SCRAPPED_LOTS] = IntToString(t.scrapped_lots_);
  c[Cell::SCRAPPED_WAFERS] = IntToString(t.scrapped_wafers_);
  c[Cell::FAB] = record.fab_name_;
  c[Cell::AVG_DPML].clear();
  c[Cell::SPLIT_WO_MERGE_LOTS] = IntToString(t.split_lots_);
  c[Cell::PRODUCT_GROUP] = record.product_group_;
  c[Cell::STARTED_LAYERS] = IntToString(t.started_layers_);
  c[Cell::COMPLETED_LAYERS] = IntToString(t.completed_layers_);
  c[Cell::DYNAMIC_FLOW_FACTOR] = DoubleToString(rates.dynamic_flow_factor);
  c[Cell::DYNAMIC_CYCLE_TIME] = DoubleToString(rates.dynamic_cycle_time);
  c[Cell::IS_RETURN_PRODUCT] = record.is_return_product_ ? "1" : "0";
  c[Cell::DAILY_GOING_RATE] = DoubleToString(rates.daily_going_rate);
  c[Cell::RAW_PROCESS_TIME] = DoubleToString(record.raw_process_time_);
  c[Cell::AVG_WIP_WAFERS_HOLD] = DoubleToString(PerSecond(t.hold_wafer_seconds_, period.seconds));
  c[Cell::HOLD_COUNT] = IntToString(t.hold_count_);
  c[Cell::COMPLETED_WAFER_LAYERS] = IntToString(t.completed_wafer_layers_);
  c[Cell::COMPLETED_MAIN_PROCESS_WAFERS_NON_OPT] =
      IntToString(t.completed_mainprocess_wafers_nonopt_);
  // A row summed over lot types has no single type, so its cell is emptied, which also removes the
  // name the reused row had from the lot-type pass. "N/A" is for a record whose lot type has no
  // name.
  if (!withLotType)
    c[Cell::LOT_TYPE].clear();
  else
    c[Cell::LOT_TYPE] = record.lot_type_name_.empty() ? "N/A" : record.lot_type_name_;
  c[Cell::STARTED_CHAIN_LOTS] = IntToString(t.started_chain_lots_);
  c[Cell::STARTED_CHAIN_WAFERS] = IntToString(t.started_chain_wafers_);
  c[Cell::COMPLETED_CHAIN_LOTS] = IntToString(t.completed_chain_lots_);
  c[Cell::COMPLETED_CHAIN_WAFERS] = IntToString(t.completed_chain_wafers_);
  c[Cell::PRODUCT_GROUP2] = record.product_group2_;
  c[Cell::TOTAL_TARDY_LOT] = IntToString(t.tardy_lots_);
  c[Cell::TOTAL_TARDY_WAFER] = IntToString(t.tardy_wafers_);
  c[Cell::TOTAL_TARDINESS] = DoubleToString(static_cast<double>(t.tardiness_.Total()) / 60.0);
  c[Cell::AVG_TARDINESS] = DoubleToString(t.tardiness_.Mean() / 60.0);
  c[Cell::STD_TARDINESS] = DoubleToString(t.tardiness_.StdDev() / 60.0);
  c[Cell::TOTAL_WAFER_TARDINESS] =
      DoubleToString(static_cast<double>(t.wafer_tardiness_.Total()) / 60.0);
  c[Cell::AVG_WAFER_TARDINESS] = DoubleToString(t.wafer_tardiness_.Mean() / 60.0);
  c[Cell::STD_WAFER_TARDINESS] = DoubleToString(t.wafer_tardiness_.StdDev() / 60.0);
}

// One entry per array: the figures from the product row, "0" where the
// figure is not kept, "-1" for the WIP due-date and slack figures.
void AppendKpi(const ProductRow& row, const std::string& startUtc, const std::string& endUtc,
               ProductKpi& kpi) {
  // The KPI arrays run in parallel: position i in each of them belongs to the same product. Every
  // call must therefore push exactly one entry to each array, since one missing push would shift
  // the later products in that array. The period times come in as UTC texts, not from the row.
  const auto& c = row.cells_;
  kpi.product_.push_back(c[Cell::PRODUCT_NAME]);
  kpi.period_number_.push_back(c[Cell::PERIOD_NUMBER]);
  kpi.period_start_time_.push_back(startUtc);
  kpi.period_end_time_.push_back(endUtc);
  kpi.started_lot_count_.push_back(c[Cell::STARTED_LOTS]);
  kpi.avg_queue_time_.push_back(c[Cell::AVG_QUEUE_TIME]);
  kpi.std_queue_time_.push_back("0");
  kpi.completed_wafers_.push_back(c[Cell::COMPLETED_WAFERS]);
  kpi.completed_lot_count_.push_back(c[Cell::COMPLETED_LOTS]);
  kpi.start_wip_wafers_.push_back(c[Cell::START_WIP_WAFERS]);
  kpi.end_wip_wafers_.push_back(c[Cell::END_WIP_WAFERS]);
  kpi.avg_dpml_.push_back("0");
  kpi.dynamic_flow_factor_.push_back(c[Cell::DYNAMIC_FLOW_FACTOR]);
  kpi.avg_fab_cycle_time_.push_back(c[Cell::AVG_FAB_CYCLE_TIME]);
  kpi.std_fab_cycle_time_.push_back(c[Cell::STD_DEV_FAB_CYCLE_TIME]);
  kpi.started_layers_.push_back(c[Cell::STARTED_LAYERS]);
  kpi.completed_layers_.push_back(c[Cell::COMPLETED_LAYERS]);
  kpi.overdue_lot_count_.push_back("0");
  kpi.avg_overdue_days_.push_back("0");
  kpi.std_due_date_gap_days_.push_back("0");
  kpi.avg_due_date_gap_days_.push_back("0");
  kpi.product_group_.push_back(c[Cell::PRODUCT_GROUP]);
  kpi.total_tardy_lot_count_.push_back(c[Cell::TOTAL_TARDY_LOT]);
  kpi.total_tardy_wafers_.push_back(c[Cell::TOTAL_TARDY_WAFER]);
  kpi.total_tardiness_.push_back(c[Cell::TOTAL_TARDINESS]);
  kpi.total_wafer_tardiness_.push_back(c[Cell::TOTAL_WAFER_TARDINESS]);
  kpi.avg_tardiness_.push_back(c[Cell::AVG_TARDINESS]);
  kpi.avg_wafer_tardiness_.push_back(c[Cell::AVG_WAFER_TARDINESS]);
  kpi.std_tardiness_.push_back(c[Cell::STD_TARDINESS]);
  kpi.std_wafer_tardiness_.push_back(c[Cell::STD_WAFER_TARDINESS]);
  kpi.avg_wip_lot_.push_back(c[Cell::AVG_WIP_LOTS]);
  kpi.avg_wip_wafers_.push_back(c[Cell::AVG_WIP_WAFERS]);
  kpi.daily_going_rate_.push_back(c[Cell::DAILY_GOING_RATE]);
  // Each table entry holds a pointer to a member of ProductKpi, so the loop reaches the 38 arrays
  // without naming them.
  for (size_t i = KPI_UNFILLED_BEGIN; i < KPI_UNFILLED_END; ++i)
    (kpi.*PRODUCT_KPI_ARRAYS[i].values).push_back("-1");
  kpi.completed_main_process_wafer_non_opt_.push_back(
      c[Cell::COMPLETED_MAIN_PROCESS_WAFERS_NON_OPT]);
}

template <size_t N>
std::string JoinCells(const ProductRow& row, const std::array<Cell, N>& columns) {
  // The comma is placed by looking whether the line is still empty, so the first column needs a
  // text that is not empty. That holds for the header row, the only one joined this way; data rows
  // go cell by cell to the output file.
  std::string line;
  for (Cell cell : columns) {
    if (!line.empty()) line += ',';
    line += row.cells_[cell];
  }
  return line;
}

}  // namespace

// ---- ProductRow

const std::array<ProductRow::Cell, ProductRow::PRODUCT_COLUMN_COUNT>& ProductRow::ProductColumns() {
  // The order here is the column order of the product file. LotTypeColumns takes the first 36
  // entries by position, so a column inserted among them moves into the lot-type file as well and
  // pushes COMPLETED_MAIN_PROCESS_WAFERS_NON_OPT out of it. LOT_TYPE is the one cell left out.
  static constexpr std::array<Cell, PRODUCT_COLUMN_COUNT> columns = {
      PERIOD_NUMBER,
      PERIOD_START_TIME,
      PERIOD_END_TIME,
      PRODUCT_NAME,
      STARTED_LOTS,
      STARTED_WAFERS,
      COMPLETED_LOTS,
      COMPLETED_WAFERS,
      SCRAPPED_LOTS,
      SCRAPPED_WAFERS,
      TOTAL_FAB_CYCLE_TIME,
      AVG_FAB_CYCLE_TIME,
      STD_DEV_FAB_CYCLE_TIME,
      AVG_QUEUE_TIME,
      AVG_PROC_TIME,
      AVG_WIP_LOTS,
      AVG_WIP_WAFERS,
      START_WIP_LOTS,
      START_WIP_WAFERS,
      END_WIP_LOTS,
      END_WIP_WAFERS,
      FAB,
      AVG_DPML,
      SPLIT_WO_MERGE_LOTS,
      STARTED_LAYERS,
      COMPLETED_LAYERS,
      DYNAMIC_FLOW_FACTOR,
      DYNAMIC_CYCLE_TIME,
      PRODUCT_GROUP,
      IS_RETURN_PRODUCT,
      DAILY_GOING_RATE,
      RAW_PROCESS_TIME,
      AVG_WIP_WAFERS_HOLD,
      HOLD_COUNT,
      COMPLETED_WAFER_LAYERS,
      COMPLETED_MAIN_PROCESS_WAFERS_NON_OPT,
      STARTED_CHAIN_LOTS,
      STARTED_CHAIN_WAFERS,
      COMPLETED_CHAIN_LOTS,
      COMPLETED_CHAIN_WAFERS,
      PRODUCT_GROUP2,
      TOTAL_TARDY_LOT,
      TOTAL_TARDY_WAFER,
      TOTAL_TARDINESS,
      AVG_TARDINESS,
      STD_TARDINESS,
      TOTAL_WAFER_TARDINESS,
      AVG_WAFER_TARDINESS,
      STD_WAFER_TARDINESS,
  };
  return columns;
}

// The list is joined once, on the first call, and the same array is returned from then on, so the
// reference stays valid. Entries 0 to 35 come from the product list and 36 to 41 from the tail.
const std::array<ProductRow::Cell, ProductRow::LOTTYPE_COLUMN_COUNT>& ProductRow::LotTypeColumns() {
  // The product file's first 36 columns, then the lot type and the chains;
  // no tardiness.
  static const std::array<Cell, LOTTYPE_COLUMN_COUNT> columns = [] {
    std::array<Cell, LOTTYPE_COLUMN_COUNT> joined{};
    const auto& product = ProductColumns();
    for (size_t i = 0; i < 36; ++i) joined[i] = product[i];
    const Cell tail[] = {LOT_TYPE,
                         STARTED_CHAIN_LOTS,
                         STARTED_CHAIN_WAFERS,
                         COMPLETED_CHAIN_LOTS,
                         COMPLETED_CHAIN_WAFERS,
                         PRODUCT_GROUP2};
    for (size_t i = 0; i < 6; ++i) joined[36 + i] = tail[i];
    return joined;
  }();
  return columns;
}

// The names are put into an ordinary row so that the header line is picked by the same column
// lists as the data rows. A reordered list then moves the names and the figures together.
ProductRow ProductRow::Header() {
  ProductRow row;
  for (int cell = 0; cell < CELL_COUNT; ++cell) row.cells_[cell] = CELL_NAMES[cell];
  return row;
}

// ---- ProductInfo

ProductInfo::ProductInfo(const std::string& outputFolder)
    : product_file_(outputFolder, "stat_product.csv"),
      lottype_file_(outputFolder, "stat_product_lottype.csv", LOTTYPE_ROW_LIMIT) {}

void ProductInfo::WriteProductHeader() {
  product_file_.WriteHeader(JoinCells(ProductRow::Header(), ProductRow::ProductColumns()));
}

void ProductInfo::WriteProductLotTypeHeader() {
  lottype_file_.WriteHeader(JoinCells(ProductRow::Header(), ProductRow::LotTypeColumns()));
}

// The row may have been built for the KPI alone, so the switch is tested here and not by the
// caller.
void ProductInfo::AddProductRow(const ProductRow& row) {
  if (!product_file_.IsOutputOn()) return;
  for (Cell cell : ProductRow::ProductColumns()) product_file_.AddCell(row.cells_[cell]);
  product_file_.EndRow();
}

// The period end already tests this switch before it fills the row, to save the formatting; the
// test here keeps the rule for other callers.
void ProductInfo::AddProductLotTypeRow(const ProductRow& row) {
  if (!lottype_file_.IsOutputOn()) return;
  for (Cell cell : ProductRow::LotTypeColumns()) lottype_file_.AddCell(row.cells_[cell]);
  lottype_file_.EndRow();
}

// ---- Lookup and lot records

ProductInfo::ProductMap* ProductInfo::FindKey(int32_t fabId, int32_t lotTypeId) {
  // A short scan comparing two integers comes first; only a miss builds the key text and searches
  // the map. The index keeps pointers to the map's values, so product_stats_ must keep its
  // elements in place when it grows, and an entry must not be erased while the index still points
  // to it.
  for (const KeyEntry& entry : key_index_)
    if (entry.fab_id == fabId && entry.lot_type_id == lotTypeId) return entry.products;
  const auto key = product_stats_.find(KeyText(fabId, lotTypeId).View());
  // A miss is not remembered, because InsertLot may create the key later; it then adds the index
  // entry itself.
  if (key == product_stats_.end()) return nullptr;
  key_index_.push_back({fabId, lotTypeId, &key->second});
  return &key->second;
}

ProductInfo::Lookup ProductInfo::Find(int32_t fabId, int32_t lotTypeId, int32_t productId) {
  // The result has three forms: nothing found, the key found without the product (products set,
  // record null), or both set. Callers use the difference to choose their message. The record
  // pointers here need stable addresses just like those in FindKey.
  for (const RecordEntry& entry : record_index_) {
    if (entry.product_id == productId && entry.lot_type_id == lotTypeId && entry.fab_id == fabId)
      return {entry.products, entry.record};
  }
  Lookup found;
  found.products = FindKey(fabId, lotTypeId);
  if (found.products == nullptr) return found;
  const auto product = found.products->find(productId);
  if (product == found.products->end()) return found;
  found.record = &product->second;
  // Once the index is full, further records are found through the maps each time. That is slower
  // but gives the same result, and the entries already in the index are not replaced.
  if (record_index_.size() < RECORD_INDEX_SIZE)
    record_index_.push_back({fabId, lotTypeId, productId, found.products, found.record});
  return found;
}

ProductStatInfo* ProductInfo::FindOrSayProduct(int32_t fabId, int32_t lotTypeId, int32_t productId,
                                               const char* operation) {
  // Speaks up only when the fab and lot type are known but the product is not. An unknown key
  // returns null without a message, so callers only have to test for null.
  const Lookup found = Find(fabId, lotTypeId, productId);
  if (found.products != nullptr && found.record == nullptr) {
    consolePrintf("Trace Management [Product Info] %s : Product Id cannot be found: %d\n",
                  operation, productId);
  }
  return found.record;
}

// Searches the maps directly, because a lookup through Find may add index entries and this method
// is const. The pointer is null when no lot of this product was entered under the fab and lot
// type.
const ProductStatInfo* ProductInfo::GetProductStatInfo(int32_t fabId, int32_t lotTypeId,
                                                       int32_t productId) const {
  const auto key = product_stats_.find(KeyText(fabId, lotTypeId).View());
  if (key == product_stats_.end()) return nullptr;
  const auto product = key->second.find(productId);
  return product == key->second.end() ? nullptr : &product->second;
}

ProductLotRecord* ProductInfo::AllocLotRecord() {
  // Freed records are reused before the storage grows, so its size follows the largest number of
  // lots in use at once and not the number of lots in the run. Addresses are handed out, so
  // growing lot_records_ must not move the existing elements.
  ProductLotRecord* record;
  if (!free_lot_records_.empty()) {
    record = free_lot_records_.back();
    free_lot_records_.pop_back();
  } else {
    record = &lot_records_.emplace_back();
  }
  record->in_use_ = true;
  return record;
}

void ProductInfo::FreeLotRecord(ProductLotRecord* record) {
  if (record == nullptr) return;
  // Read before the reset below clears the flag. It keeps a record freed twice from entering the
  // free list twice, which would later hand the same record to two lots. The reset happens here,
  // so AllocLotRecord only has to set the flag.
  const bool wasInUse = record->in_use_;
  *record = ProductLotRecord();
  if (wasInUse) free_lot_records_.push_back(record);
}

void ProductInfo::PutLot(ProductStatInfo& stat, int32_t lotId, ProductLotRecord* lot) {
  // try_emplace leaves an existing entry untouched and returns its position, so one search serves
  // both the new lot and the replacement below.
  auto [at, inserted] = stat.lots_.try_emplace(lotId, lot);
  if (inserted) return;
  // A lot entered twice keeps only its newest record; the old one goes back
  // to the pool instead of staying in use for the rest of the run.
  FreeLotRecord(at->second);
  at->second = lot;
}

void ProductInfo::RemoveLot(ProductStatInfo& stat, int32_t lotId) {
  const auto at = stat.lots_.find(lotId);
  if (at == stat.lots_.end()) return;
  // Freed before the erase, since the map entry holds the pointer needed to return the record to
  // the pool.
  FreeLotRecord(at->second);
  stat.lots_.erase(at);
}

// ---- Updates

void ProductInfo::InsertLot(int32_t productId, int32_t fabId, int32_t lotTypeId,
                            std::string_view productName, std::string_view fabName,
                            std::string_view productGroupName, std::string_view productGroup2Name,
                            std::string_view lotTypeName, int32_t lotId, int32_t wafers,
                            int64_t wipStart, bool releasedBeforeStart, int32_t totalMaskLayers,
                            bool returnProduct, int32_t nonOptStepCount, double rawProcessTime,
                            bool chainStart) {
  // The record can be taken this early because no path below returns before PutLot stores it. The
  // WIP start may lie after the coming period end; CloseInterval then leaves it alone.
  ProductLotRecord* lot = AllocLotRecord();
  lot->wafers_ = wafers;
  lot->wip_start_ = wipStart;

  ProductMap* products = FindKey(fabId, lotTypeId);
  if (products == nullptr) {
    // The string is allocated only for a new pair of fab and lot type. The new map goes into the
    // index at once, so the next event for the pair is found without building a text.
    const KeyText key(fabId, lotTypeId);
    products = &product_stats_.emplace(std::string(key.View()), ProductMap()).first->second;
    key_index_.push_back({fabId, lotTypeId, products});
  }
  auto [at, created] = products->try_emplace(productId);
  ProductStatInfo& stat = at->second;
  // Names, layers, step count and raw process time are fixed by the first lot of the product; the
  // values passed with later lots are ignored.
  if (created) {
    stat.product_name_ = productName;
    stat.fab_name_ = fabName;
    stat.product_group_ = productGroupName;
    stat.product_group2_ = productGroup2Name;
    stat.lot_type_name_ = lotTypeName;
    stat.total_mask_layers_ = totalMaskLayers;
    stat.fab_id_ = fabId;
    stat.nonopt_step_count_ = nonOptStepCount;
    stat.raw_process_time_ = rawProcessTime;
    stat.is_return_product_ = returnProduct;
  }

  ProductPeriodInfo& period = stat.period_;
  // Each lot raises exactly one of three lot counters: start WIP, started chain lots or started
  // lots. The end WIP is later worked out from these counters, so a lot counted in two of them
  // would appear twice in it.
  if (releasedBeforeStart) {
    ++period.start_wip_lots_;
    period.start_wip_wafers_ += wafers;
  } else {
    if (chainStart) {
      ++period.started_chain_lots_;
      period.started_chain_wafers_ += wafers;
    } else {
      ++period.started_lots_;
      period.started_wafers_ += wafers;
    }
    // Layers are counted per wafer: 25 wafers with 30 mask layers add 750. Lots already in WIP at
    // the start add none.
    period.started_layers_ += wafers * totalMaskLayers;
  }
  PutLot(stat, lotId, lot);
}

void ProductInfo::InsertLotCompletedInfo(int32_t fabId, int32_t productId, int32_t lotTypeId,
                                         const LotStatInfo& lot, int64_t time, bool chainEnd) {
  const Lookup found = Find(fabId, lotTypeId, productId);
  if (found.products == nullptr) {
    consolePrintf(
        "Trace Management [Product Info] InsertLotCompletedInfo : Fab Id, LotType id, Product Id "
        "cannot be found: %d,%d,%d\n",
        fabId, lotTypeId, productId);
    return;
  }
  if (found.record == nullptr) return;
  ProductStatInfo& stat = *found.record;
  ProductPeriodInfo& period = stat.period_;
  // The quantity comes from the lot itself at completion, not from the pooled record, and is used
  // for every wafer figure below.
  const int32_t wafers = lot.curr_wafer_qty_;

  // A lot without a due date reports the unset time for both and gets 0.
  int64_t tardiness = TimeDiff(time, lot.due_date_);
  // Weighted by wafers: a lot of 25 wafers that is 7200 seconds late gives 180000.
  int64_t waferTardiness = TimeDiff(time, lot.due_date_) * wafers;
  if (chainEnd) {
    // A chain end keeps its signed difference: early shows negative.
    ++period.completed_chain_lots_;
    period.completed_chain_wafers_ += wafers;
  } else {
    ++period.completed_lots_;
    period.completed_wafers_ += wafers;
    // A lot that is on time or early still adds a sample of 0, so the average tardiness covers the
    // late and the punctual lots: one lot 3600 seconds late and one early give 1800. Chain ends
    // skip this test and are not counted as tardy.
    if (tardiness > 0) {
      ++period.tardy_lots_;
      period.tardy_wafers_ += wafers;
    } else {
      tardiness = 0;
      waferTardiness = 0;
    }
  }
  period.cycle_times_.Add(TimeDiff(time, lot.fab_start_time_));
  period.tardiness_.Add(tardiness);
  period.wafer_tardiness_.Add(waferTardiness);

  // A lot that never entered under this record (or left it already) has no
  // open WIP interval to close.
  const auto inWip = stat.lots_.find(lot.lot_id_);
  // Only the seconds since the last closing are added here; earlier ones were counted when a
  // period end, split or scrap moved the start on.
  if (inWip != stat.lots_.end()) {
    const int64_t seconds = SecondsSince(inWip->second->wip_start_, time);
    period.wip_lot_seconds_ += seconds;
    period.wip_wafer_seconds_ += seconds * wafers;
  }

  // Each lot's total queue and process minutes are weighted by its number of queue samples, and
  // FillRow divides by the sum of those numbers. A lot with 120 minutes over 2 samples and one
  // with 600 over 10 give (240 + 6000) / 12 = 520. These sums go straight to the record, not
  // through the period, and last until ResetPeriodStat.
  const double steps = static_cast<double>(lot.queue_samples_.Count());
  stat.queue_minutes_weighted_ += static_cast<double>(lot.queue_samples_.Sum()) / 60.0 * steps;
  stat.process_minutes_weighted_ += static_cast<double>(lot.process_samples_.Sum()) / 60.0 * steps;
  stat.completed_step_count_ += steps;
  period.completed_wafer_layers_ += stat.total_mask_layers_ * wafers;
  // Has to come last: it resets the pooled record, whose WIP start is read above.
  RemoveLot(stat, lot.lot_id_);
}

void ProductInfo::InsertLotParmanentSplitInfo(int32_t productId, int32_t fabId, int32_t lotTypeId,
                                              int32_t parentLotId, int32_t childLotId,
                                              int32_t childWafers, int64_t time) {
  ProductStatInfo* const found =
      FindOrSayProduct(fabId, lotTypeId, productId, "InsertLotParmanentSplitInfo");
  if (found == nullptr) return;
  ProductStatInfo& stat = *found;
  ProductPeriodInfo& period = stat.period_;
  // The child gets its own record and WIP interval even when the parent turns out to be unknown,
  // so its later events find it.
  ProductLotRecord* child = AllocLotRecord();
  child->wafers_ = childWafers;
  child->wip_start_ = time;
  PutLot(stat, childLotId, child);
  ++period.split_lots_;
  period.split_wafers_ += childWafers;

  // Searched only after the child has been put in, so that insertion cannot invalidate this
  // iterator.
  const auto parentAt = stat.lots_.find(parentLotId);
  if (parentAt == stat.lots_.end()) {
    consolePrintf(
        "Trace Management [Product Info] InsertLotParmanentSplitInfo : Parentlotid cannot be "
        "found: %d\n",
        parentLotId);
    return;
  }
  ProductLotRecord& parent = *parentAt->second;
  // The child is in WIP no earlier than its parent.
  if (parent.wip_start_ > time) child->wip_start_ = parent.wip_start_;
  // The parent's interval so far counts with its wafers before the split.
  const int64_t seconds = CloseInterval(parent.wip_start_, time);
  // Example: a parent of 25 wafers in WIP since 1000 splits off 10 at 4600. The 3600 seconds add
  // 90000 wafer-seconds with the old quantity, and the parent goes on with 15 wafers from 4600.
  // Lowering the quantity first would lose the child's share of that time.
  period.wip_lot_seconds_ += seconds;
  period.wip_wafer_seconds_ += seconds * parent.wafers_;
  const int32_t remaining = parent.wafers_ - childWafers;
  if (remaining < 0) {
    consolePrintf(
        "Trace Management [Product Info] InsertLotParmanentSplitInfo : Wafer quantity < 0 for "
        "parent lot id: %d\n",
        parentLotId);
  } else {
    parent.wafers_ = remaining;
  }
}

void ProductInfo::InsertLotCompletedStep(int32_t fabId, int32_t productId, int32_t lotTypeId,
                                         int32_t wafers, bool notMainProcess, bool lithoStep) {
  const Lookup found = Find(fabId, lotTypeId, productId);
  if (found.products == nullptr) {
    KeyText key(fabId, lotTypeId);
    consolePrintf(
        "Trace Management [Product Info] InsertLotCompletedStep : Key cannot be found: %s\n",
        key.CStr());
    return;
  }
  if (found.record == nullptr) {
    consolePrintf(
        "Trace Management [Product Info] InsertLotCompletedStep : Product Id cannot be found: "
        "%d\n",
        productId);
    return;
  }
  ProductPeriodInfo& period = found.record->period_;
  // Both figures count wafers per step: a lot of 25 wafers passing three main-process steps, one
  // of them a litho step, adds 75 here and 25 to the completed layers. RatesOf divides the first
  // by the step count to get whole routes.
  if (!notMainProcess) period.completed_mainprocess_wafers_nonopt_ += wafers;
  if (lithoStep) period.completed_layers_ += wafers;
}

void ProductInfo::InsertStartHoldInfo(int32_t fabId, int32_t productId, int32_t lotTypeId,
                                      int32_t lotId, int64_t time) {
  ProductStatInfo* const stat =
      FindOrSayProduct(fabId, lotTypeId, productId, "InsertStartHoldInfo");
  if (stat == nullptr) return;
  const auto at = stat->lots_.find(lotId);
  // A start other than 0 means the lot is already on hold. A second hold start is ignored, so the
  // first start time stays and the hold is counted once.
  if (at == stat->lots_.end() || at->second->hold_start_ != 0) return;
  at->second->hold_start_ = time;
  ++stat->period_.hold_count_;
}

void ProductInfo::InsertEndHoldInfo(int32_t fabId, int32_t productId, int32_t lotTypeId,
                                    int32_t lotId, int64_t time) {
  ProductStatInfo* const stat = FindOrSayProduct(fabId, lotTypeId, productId, "InsertEndHoldInfo");
  if (stat == nullptr) return;
  const auto at = stat->lots_.find(lotId);
  if (at == stat->lots_.end()) return;
  ProductLotRecord& lot = *at->second;
  if (lot.hold_start_ != 0) {
    ProductPeriodInfo& period = stat->period_;
    // A period end moves the hold start on, so only the rest is added here: a hold from 100 to 500
    // with a period end at 300 gives 200 seconds to each period. The hold count stays with the
    // period in which the hold began.
    const int64_t seconds = SecondsSince(lot.hold_start_, time);
    period.hold_lot_seconds_ += seconds;
    period.hold_wafer_seconds_ += seconds * lot.wafers_;
  }
  lot.hold_start_ = 0;
}

void ProductInfo::SetScrappedLotInfo(int32_t fabId, int32_t productId, int32_t lotTypeId,
                                     int32_t lotId, int32_t scrappedWafers, int64_t time) {
  const Lookup found = Find(fabId, lotTypeId, productId);
  if (found.record == nullptr) return;
  ProductStatInfo& stat = *found.record;
  const auto at = stat.lots_.find(lotId);
  if (at == stat.lots_.end()) {
    consolePrintf(
        "Trace Management [Product Info] SetScrappedLotInfo : lot id cannot be found: %d\n", lotId);
    return;
  }
  ProductLotRecord& lot = *at->second;
  // Tested before anything changes, so a refused scrap leaves the lot, its interval and the
  // counters as they were.
  if (lot.wafers_ - scrappedWafers < 0) {
    consolePrintf(
        "Trace Management [Product Info] SetScrappedLotInfo : Quantity is less than 0 for lot "
        "id: %d\n",
        lotId);
    return;
  }
  ProductPeriodInfo& period = stat.period_;
  // The time so far is counted with the wafers the lot had before the scrap: 25 wafers over 100
  // seconds add 2500, even if 5 of them are scrapped now.
  const int64_t seconds = CloseInterval(lot.wip_start_, time);
  period.wip_lot_seconds_ += seconds;
  period.wip_wafer_seconds_ += seconds * lot.wafers_;
  period.scrapped_wafers_ += scrappedWafers;
  // Only a lot that loses its last wafers counts as a scrapped lot and leaves WIP; a partial scrap
  // changes the wafer figures alone. RemoveLot resets the record behind the reference, so nothing
  // may read the lot after it.
  if (scrappedWafers == lot.wafers_) {
    ++period.scrapped_lots_;
    RemoveLot(stat, lotId);
  } else {
    lot.wafers_ -= scrappedWafers;
  }
}

// ---- Period end

void ProductInfo::AccumulateWipTime(ProductStatInfo& record, int64_t time) {
  // Gives each period its share of the lots that stay in WIP across its end. A lot of 25 wafers
  // released at 0 adds 86400 lot-seconds and 2160000 wafer-seconds at a period end at 86400, and
  // its interval goes on from there. Time on hold is also WIP time, so it is counted in both sums.
  ProductPeriodInfo& period = record.period_;
  for (auto& [lotId, lot] : record.lots_) {
    const int64_t seconds = CloseInterval(lot->wip_start_, time);
    period.wip_lot_seconds_ += seconds;
    period.wip_wafer_seconds_ += seconds * lot->wafers_;
    if (lot->hold_start_ != 0) {
      const int64_t held = CloseInterval(lot->hold_start_, time);
      period.hold_lot_seconds_ += held;
      period.hold_wafer_seconds_ += held * lot->wafers_;
    }
  }
}

// End WIP is worked out from the counters, not from the lots held: 10 lots at the start, 5
// started, 1 split off, 4 completed and 1 scrapped leave 11. That end becomes the next period's
// start, so a counter missed by one event shifts the WIP of every later period.
ProductPeriodInfo ProductInfo::TakePeriodCounts(ProductStatInfo& record) {
  ProductPeriodInfo& period = record.period_;
  // Split children are lots of their own; their wafers come out of the parent.
  period.end_wip_lots_ = period.started_lots_ + period.split_lots_ + period.start_wip_lots_ +
                         period.started_chain_lots_ - period.completed_lots_ -
                         period.scrapped_lots_ - period.completed_chain_lots_;
  period.end_wip_wafers_ = period.started_wafers_ + period.start_wip_wafers_ +
                           period.started_chain_wafers_ - period.completed_wafers_ -
                           period.scrapped_wafers_ - period.completed_chain_wafers_;
  // The figures are moved out, so the period is assigned afresh before use, and the carried WIP is
  // read from the moved copy.
  ProductPeriodInfo taken = std::move(period);
  period = ProductPeriodInfo();
  period.start_wip_lots_ = taken.end_wip_lots_;
  period.start_wip_wafers_ = taken.end_wip_wafers_;
  return taken;
}

// Restarts the totals and the sums behind the averages, while the open lots and the current period
// stay. The end WIP is saved first because the assignment clears it; it becomes the start WIP of
// the next report.
void ProductInfo::ResetPeriodStat(ProductStatInfo& record) {
  const int32_t wipLots = record.totals_.end_wip_lots_;
  const int32_t wipWafers = record.totals_.end_wip_wafers_;
  record.totals_ = ProductPeriodInfo();
  record.totals_.start_wip_lots_ = wipLots;
  record.totals_.start_wip_wafers_ = wipWafers;
  record.dynamic_wip_wafers_ = 0;
  record.queue_minutes_weighted_ = 0.0;
  record.process_minutes_weighted_ = 0.0;
  record.completed_step_count_ = 0.0;
}

void ProductInfo::ProcessPeriodEnd(int64_t periodStart, int64_t periodEnd, int64_t periodLength,
                                   bool statisticsReset, int32_t periodNumber,
                                   ProductStat* interFabStat, ProductStat* fabStat,
                                   LotTypeStat* lotTypeStat, bool endReport, bool fabReport,
                                   bool fabPeriodSeen) {
  // Counts every call, interim period ends included; only end reports raise the second counter.
  ++period_end_count_;
  if (endReport) ++end_report_count_;
  last_period_ = {periodStart, periodEnd, periodLength, statisticsReset, periodNumber};

  // The shown bounds: a period that does not start at the statistics start
  // begins a second after the previous end, and one that ends before the
  // run's end shows its end a second later.
  const StatManager& manager = StatManager::GetInstance();
  // With a statistics start of 0 and daily periods, the second one runs from 86400 to 172800 and
  // is shown as 86401 to 172801, unless the run ends there. Only the texts use the shown bounds;
  // the sums and averages use the real end and length.
  const int64_t shownStart =
      periodStart == manager.GetStatStartTime() ? periodStart : periodStart + 1;
  const int64_t shownEnd = periodEnd == manager.GetStatEndTime() ? periodEnd : periodEnd + 1;
  PeriodCells cells;
  if (endReport) {
    cells.number = IntToString(periodNumber);
    cells.start = TimeToString(shownStart);
    cells.end = TimeToString(shownEnd);
    cells.seconds = static_cast<double>(periodLength);
  }
  const double days = static_cast<double>(periodLength) / 86400.0;

  // Fab id -> product id -> the entries of that fab and product summed over
  // their lot types.
  std::map<int32_t, std::map<int32_t, ProductStatInfo>> sums;
  // Shared by the rows of both passes below, so its strings can be reused; FillRow sets every cell
  // again.
  ProductRow row;

  for (auto& [key, products] : product_stats_) {
    // The ids are read back from the key text, so "3@12" gives fab 3 and lot type 12. A part that
    // is missing leaves its id at 0.
    const std::vector<std::string> ids = SplitString(key);
    int32_t fabId = 0;
    int32_t lotTypeId = 0;
    if (!ids.empty()) ParseIntCell(ids[0], fabId);
    if (ids.size() > 1) ParseIntCell(ids[1], lotTypeId);

    for (auto& [productId, stat] : products) {
      // The open intervals must be closed before the counts are taken. The other way round, the
      // time since each lot's last event would fall into the next period.
      AccumulateWipTime(stat, periodEnd);
      const ProductPeriodInfo period = TakePeriodCounts(stat);
      AddFlows(period, stat.totals_);
      MergeSamples(period, stat.totals_);

      // This collector gets the figures of the single period at each call where fabPeriodSeen is
      // set, interim ends included. The lot-type and fab collectors further down get the running
      // totals, and only at an end report.
      if (fabPeriodSeen && interFabStat != nullptr) {
        const bool steps = stat.nonopt_step_count_ > 0;
        const double passes =
            steps ? static_cast<double>(period.completed_mainprocess_wafers_nonopt_) /
                        stat.nonopt_step_count_
                  : 0.0;
        // Uses this period's end WIP alone, not the sum over several period ends that RatesOf
        // works with: 40 wafers, 10 passes and a raw process time of 2 give 40 / 10 / 2 = 2.
        const double flowFactor = steps && passes > 0.0 && stat.raw_process_time_ > 0.0
                                      ? period.end_wip_wafers_ / passes / stat.raw_process_time_
                                      : 0.0;
        interFabStat->InsertProductInfo(
            stat.fab_id_, period.started_lots_, period.started_wafers_, period.completed_lots_,
            period.completed_wafers_, period.start_wip_lots_, period.start_wip_wafers_,
            period.end_wip_lots_, period.end_wip_wafers_, period.scrapped_lots_,
            period.scrapped_wafers_, period.split_lots_,
            period.completed_mainprocess_wafers_nonopt_, period.wip_lot_seconds_,
            period.wip_wafer_seconds_, period.started_layers_, period.completed_layers_, flowFactor,
            stat.is_return_product_, passes, period.cycle_times_, period.hold_lot_seconds_,
            period.hold_wafer_seconds_, period.hold_count_, period.completed_wafer_layers_,
            period.started_chain_lots_, period.started_chain_wafers_, period.completed_chain_lots_,
            period.completed_chain_wafers_, period.tardiness_, period.wafer_tardiness_,
            period.tardy_lots_, period.tardy_wafers_, fabReport, periodNumber);
      }

      // The results keep the start WIP of the first period ever closed (or,
      // after a reset, the end WIP before it) and the latest end WIP.
      ProductPeriodInfo& totals = stat.totals_;
      // The flag is set only at the end of the whole call, so each record present at the first
      // period end takes its start WIP. A record created later had no lots at the start and does
      // not take one here.
      if (!start_wip_taken_) {
        totals.start_wip_lots_ = period.start_wip_lots_;
        totals.start_wip_wafers_ = period.start_wip_wafers_;
      }
      totals.end_wip_lots_ = period.end_wip_lots_;
      totals.end_wip_wafers_ = period.end_wip_wafers_;

      // Interim ends only gather the end WIP: five of them with 40 wafers each leave a dynamic WIP
      // of 200 for the report. Nothing is written and no totals are reset for them.
      if (!endReport) {
        stat.dynamic_wip_wafers_ += period.end_wip_wafers_;
        continue;
      }
      // When no interim end has added WIP since the last reset, the report's own end WIP stands
      // in, so the dynamic figures do not drop to 0 while wafers are in the fab.
      if (stat.dynamic_wip_wafers_ < 1) stat.dynamic_wip_wafers_ = period.end_wip_wafers_;
      const Rates rates = RatesOf(stat, days);
      if (lotTypeStat != nullptr) {
        lotTypeStat->InsertProductInfo(
            lotTypeId, totals.started_lots_, totals.started_wafers_, totals.completed_lots_,
            totals.completed_wafers_, totals.start_wip_lots_, totals.start_wip_wafers_,
            totals.end_wip_lots_, totals.end_wip_wafers_, totals.scrapped_lots_,
            totals.scrapped_wafers_, totals.split_lots_, totals.wip_lot_seconds_,
            totals.wip_wafer_seconds_, totals.started_layers_, totals.completed_layers_,
            rates.dynamic_flow_factor, stat.is_return_product_, rates.daily_going_rate,
            totals.cycle_times_, totals.hold_lot_seconds_, totals.hold_wafer_seconds_,
            totals.hold_count_, totals.completed_wafer_layers_,
            totals.completed_mainprocess_wafers_nonopt_, totals.started_chain_lots_,
            totals.started_chain_wafers_, totals.completed_chain_lots_,
            totals.completed_chain_wafers_);
      }
      std::map<int32_t, ProductStatInfo>& fabSums = sums[fabId];
      // The second value is true only when the entry is new, which tells Merge to take the names
      // from this record.
      const auto [sum, first] = fabSums.try_emplace(productId);
      Merge(stat, sum->second, first);
      if (IsLotTypeOutputOn()) {
        FillRow(stat, rates, cells, true, row);
        AddProductLotTypeRow(row);
      }
      // Must follow the lot-type collector, the merge and the row, which all read the totals. The
      // sums used in the second pass are copies and keep their values.
      if (statisticsReset) ResetPeriodStat(stat);
    }
  }

  if (endReport) {
    const std::string startUtc = FormatTimeUtc(shownStart);
    const std::string endUtc = FormatTimeUtc(shownEnd);
    ProductKpi kpi;
    // A pass of its own, because a product's sum is complete only when all lot types have been
    // visited. The ordered maps give the rows by fab id and then by product id.
    for (const auto& [fabId, products] : sums) {
      for (const auto& [productId, sum] : products) {
        // Worked out again from the summed figures, since quotients cannot be averaged: a WIP of
        // 40 with 10 passes (4) and one of 60 with 30 passes (2) give 100 / 40 = 2.5, not 3.
        const Rates rates = RatesOf(sum, days);
        const ProductPeriodInfo& t = sum.totals_;
        if (fabStat != nullptr) {
          fabStat->InsertProductInfo(
              fabId, t.started_lots_, t.started_wafers_, t.completed_lots_, t.completed_wafers_,
              t.start_wip_lots_, t.start_wip_wafers_, t.end_wip_lots_, t.end_wip_wafers_,
              t.scrapped_lots_, t.scrapped_wafers_, t.split_lots_,
              t.completed_mainprocess_wafers_nonopt_, t.wip_lot_seconds_, t.wip_wafer_seconds_,
              t.started_layers_, t.completed_layers_, rates.dynamic_flow_factor,
              sum.is_return_product_, rates.daily_going_rate, t.cycle_times_, t.hold_lot_seconds_,
              t.hold_wafer_seconds_, t.hold_count_, t.completed_wafer_layers_,
              t.started_chain_lots_, t.started_chain_wafers_, t.completed_chain_lots_,
              t.completed_chain_wafers_, t.tardiness_, t.wafer_tardiness_, t.tardy_lots_,
              t.tardy_wafers_, true, periodNumber);
        }
        // The KPI takes its texts from the row, so the row is built even
        // while the product file is off.
        FillRow(sum, rates, cells, false, row);
        AddProductRow(row);
        AppendKpi(row, startUtc, endUtc, kpi);
      }
    }
    // The observer comes before the push, because the push moves the KPI away.
    if (kpi_observer_) kpi_observer_(kpi);
    // Sends nothing while the pipe interface is off; a refused push changes
    // nothing here.
    IpcChannel::Instance().PushProductKPI(std::move(kpi));
  }

  // Set by any period end, interim ones included, so the totals keep the start WIP of the very
  // first period closed.
  start_wip_taken_ = true;
  // Both files are flushed once per call, after the last row, and not row by row.
  FlushProduct();
  FlushProductLotType();
}
