/*
 * Follows each lot from its arrival to its exit and, at each tick, writes one row per active
 * product and one for the fab, covering a trailing time window. Lot events keep one entry per lot:
 * InsertLot makes it, UpdateLot opens a step, the process start and end time it and turn it into a
 * move, and SetCompletedLot or a full scrap removes it. An event for an unknown lot, or a process
 * event without an open step, changes nothing. ProcessPeriodEnd combines the WIP, the moves and
 * the completions, then reuses the row cells for the KPI records.
 */
#include "stats/RollingStat.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <string_view>
#include <utility>

#include "ipc/IpcChannel.h"
#include "kernel/TimeUnits.h"
#include "platform/TimeText.h"
#include "stats/DurationSeconds.h"
#include "stats/PrefetchLines.h"
#include "stats/StatManager.h"
#include "stats/StatNameKind.h"
#include "stats/StatOutputFile.h"
#include "stats/StatUtil.h"

namespace {

// ProcessPeriodEnd appends the row's cells in this order by hand, and the RP_ positions below
// count into it, so a column added or moved here has to be changed in both places.
constexpr std::array<const char*, 24> kProductLeadColumns = {
    "PeriodStartTime", "PeriodEndTime", "ProductName", "ProductGroup", "MoveLot", "MoveWafer",
    "CompletedLots", "CompletedWafers", "EndWIPLots", "EndWIPWafers", "DynamicFlowFactor",
    "DynamicCycleTime", "DailyGoingRate", "RawProcessTime", "RawProductStep",
    "CompletedMainProcessWafersNonOpt", "AvgTardiness", "AvgWaferTardiness", "TotalTardiness",
    "TotalWaferTardiness", "TotalTardyLot", "TotalTardyWafer", "TotalCycleTime", "AvgCycleTime"};
// The same lead figures as the product row without the product's own columns, so the positions
// differ: the going rate is cell 12 there and cell 10 here.
constexpr std::array<const char*, 20> kFabLeadColumns = {
    "PeriodStartTime", "PeriodEndTime", "MoveLot", "MoveWafer", "CompletedLots",
    "CompletedWafers", "EndWIPLots", "EndWIPWafers", "DynamicFlowFactor", "DynamicCycleTime",
    "DailyGoingRate", "AvgTardiness", "AvgWaferTardiness", "TotalTardiness",
    "TotalWaferTardiness", "TotalFaboutTardiness", "TotalTardyLot", "TotalTardyWafer",
    "TotalCycleTime", "AvgCycleTime"};
// The WIP statistics that end both rows, in this order.
constexpr std::array<const char*, 43> kStatColumns = {
    "TotalRemainingDue", "AvgRemainingDue", "StdRemainingDue", "MinRemainingDue",
    "MaxRemainingDue", "TotalRemainingPtime", "AvgRemainingProcessTime",
    "StdRemainingProcessTime", "MinRemainingProcessTime", "MaxRemainingProcessTime",
    "TotalWipTardy", "AvgWipTardy", "StdWipTardy", "MinWipTardy", "MaxWipTardy", "WipTardyLot",
    "WipTardyWafer", "TotalWipSlack", "AvgWipSlack", "StdWipSlack", "MinWipSlack", "MaxWipSlack",
    "WipSlackLot", "WipSlackWafer", "TotalOperationRemainingDue", "AvgOperationRemainingDue",
    "StdOperationRemainingDue", "MinOperationRemainingDue", "MaxOperationRemainingDue",
    "TotalWipOperationTardy", "AvgWipOperationTardy", "StdWipOperationTardy",
    "MinWipOperationTardy", "MaxWipOperationTardy", "WipOperationTardyLot",
    "WipOperationTardyWafer", "TotalWipOperationSlack", "AvgWipOperationSlack",
    "StdWipOperationSlack", "MinWipOperationSlack", "MaxWipOperationSlack",
    "WipOperationSlackLot", "WipOperationSlackWafer"};

// Where the statistics columns start in each row, and where the remaining
// process time sits among them.
constexpr size_t kProductStatCell = kProductLeadColumns.size();
constexpr size_t kFabStatCell = kFabLeadColumns.size();
// Columns 5 to 9 of kStatColumns, end excluded. The KPI code skips this block for products and
// moves it to the front for the fab.
constexpr size_t kRemainingPtimeStats = 5;
constexpr size_t kRemainingPtimeEnd = 10;

// Cells of the product row the KPI reads (0-based).
enum RollingProductCell : size_t {
  // Each value is the column's index in kProductLeadColumns: DailyGoingRate is the thirteenth
  // name, so it is cell 12.
  RP_NAME = 2,
  RP_GROUP = 3,
  RP_MOVE_WAFER = 5,
  RP_COMPLETED_LOTS = 6,
  RP_COMPLETED_WAFERS = 7,
  RP_FLOW_FACTOR = 10,
  RP_GOING_RATE = 12,
  RP_AVG_TARDINESS = 16,
  RP_AVG_WAFER_TARDINESS = 17,
  RP_TOTAL_TARDINESS = 18,
  RP_TOTAL_WAFER_TARDINESS = 19,
  RP_TARDY_LOTS = 20,
  RP_TARDY_WAFERS = 21,
  RP_AVG_CYCLE_TIME = 23,
};
// Cells of the fab row the KPI reads (0-based).
enum RollingFabCell : size_t {
  RF_MOVE_LOT = 2,
  RF_MOVE_WAFER = 3,
  RF_END_WIP_WAFERS = 7,
  RF_FLOW_FACTOR = 8,
  RF_CYCLE_TIME = 9,
  RF_GOING_RATE = 10,
  RF_AVG_TARDINESS = 11,
  RF_AVG_WAFER_TARDINESS = 12,
  RF_TOTAL_TARDINESS = 13,
  RF_TOTAL_WAFER_TARDINESS = 14,
  RF_TARDY_LOTS = 16,
  RF_TARDY_WAFERS = 17,
  RF_AVG_CYCLE_TIME = 19,
};

// The KPI's placeholders: the integer 0, and 0.0 printed with "%f".
const char* const kZero = "0";
const char* const kZeroFixed = "0.000000";

std::string RollingHeader(const char* const* lead, size_t leadCount) {
  std::string line;
  for (size_t i = 0; i < leadCount; ++i) {
    if (i > 0) line += ',';
    line += lead[i];
  }
  for (const char* name : kStatColumns) {
    line += ',';
    line += name;
  }
  return line;
}

double AsDays(int64_t seconds) { return static_cast<double>(seconds) / 86400.0; }

// Per lot; 0 for no lot.
double PerCount(double total, int64_t count) {
  return count > 0 ? total / static_cast<double>(count) : 0.0;
}

// The key of a lot record: the family when there is one.
int32_t RollingLotKey(const StatRecord& r) {
  // A parent id of -1 means that the lot has no family and is kept under its own id.
  return r.parent_lot_id_ != -1 ? r.parent_lot_id_ : r.lot_id_;
}

// An excluded step still counts in the moved lots and wafers, but not in the non-optional wafers
// from which the going rate is made.
bool IsExcludedStep(const StatRecord& r) { return r.optional_step_ || !r.sps_main_flag_; }

}  // namespace

RollingStat::RollingStat(const StatManager* manager, const std::string& outputFolder)
    : manager_(manager),
      product_file_(outputFolder, "stat_rolling_product.csv"),
      fab_file_(outputFolder, "stat_rolling_fab.csv") {}

void RollingStat::WriteHeader() {
  product_file_.WriteHeader(RollingHeader(kProductLeadColumns.data(), kProductLeadColumns.size()));
  fab_file_.WriteHeader(RollingHeader(kFabLeadColumns.data(), kFabLeadColumns.size()));
}

void RollingStat::AddProduct(int32_t productId, int32_t productGroupId, double rawProcessTime,
                             int32_t nonOptionalSteps, bool returnProduct) {
  // A second call for the same product replaces the earlier values.
  products_[productId] = {productGroupId, rawProcessTime, nonOptionalSteps, returnProduct};
}

std::optional<RollingStat::LotRecord> RollingStat::FindLot(int32_t key) const {
  const LotEntry* entry = FindEntry(key);
  if (entry == nullptr) return std::nullopt;
  return entry->Lot(0);
}

std::optional<RollingStat::StepRecord> RollingStat::FindOpenStep(int32_t key) const {
  const LotEntry* entry = FindEntry(key);
  if (entry == nullptr || !entry->has_step) return std::nullopt;
  return entry->Step();
}

size_t RollingStat::GetOpenStepCount() const {
  size_t count = 0;
  // A lot has at most one open step, so counting the flags counts the steps.
  lots_.ForEach([&count](int32_t, const LotEntry& entry) { count += entry.has_step ? 1 : 0; });
  return count;
}

// ---- Record operations

void RollingStat::InsertLot(const StatRecord& r) {
  if (!output_on_) return;
  int32_t key = RollingLotKey(r);
  if (r.type_ == StatEventType::PERMANENT_LOT_SPLIT_EVENT) {
    // The split wafers leave the parent and return as a lot of their own: 5 split off 25 leave 20
    // and 5. The new lot goes under its own id, because the family key would lead to the parent's
    // entry.
    if (LotEntry* parent = FindEntry(r.parent_lot_id_)) parent->wafers -= r.wafer_qty_;
    key = r.lot_id_;
  }
  // A repeated insert keeps the entry as it stands, with its release time and the progress made
  // since.
  if (lots_.Contains(key)) return;
  LotEntry* entry = lots_.Insert(key);
  // The product gets its figures together with its first lot, so later moves and ticks find them
  // by id. The table holds a pointer into product_figures_, so an entry there must keep its
  // address.
  if (figures_by_product_.Find(r.product_id_) == nullptr)
    figures_by_product_.Set(r.product_id_, &product_figures_[r.product_id_]);
  LotEntry& lot = *entry;
  lot.release_time = r.time_;
  lot.due_date = r.fab_due_date_;
  lot.product_id = r.product_id_;
  lot.product_group_id = r.product_group_id_;
  lot.wafers = r.wafer_qty_;
  // The record gives this time in days and the step target in minutes. Both are kept in seconds,
  // so the tick can subtract them from event times directly.
  lot.remaining_raw_process_time = DaysToSeconds(r.total_raw_process_time_);
  lot.remaining_cycle_time = MinutesToSeconds(r.step_target_mins_);
}

void RollingStat::UpdateLot(const StatRecord& r) {
  if (!output_on_) return;
  LotEntry* entry = FindEntry(RollingLotKey(r));
  if (entry == nullptr) return;
  entry->remaining_cycle_time = MinutesToSeconds(r.step_target_mins_);
  entry->step_wafers = r.wafer_qty_;
  // With a step already open, only the remaining cycle time and the wafer count are refreshed; the
  // exclusion stays as it was until the process start sets it again.
  if (entry->has_step) return;
  // The step starts as its lot: product, group and the times so far.
  entry->step_excluded = IsExcludedStep(r);
  entry->has_step = true;
}

void RollingStat::SetStartProcessLot(const StatRecord& r) {
  if (!output_on_) return;
  LotEntry* entry = FindEntry(r.lot_id_);
  if (entry == nullptr || !entry->has_step) return;
  // Together with in_process this lets a tick in the middle of the step take the time already run
  // off the remaining process time.
  entry->process_start = r.time_;
  entry->step_excluded = IsExcludedStep(r);
  entry->step_wafers = r.wafer_qty_;
  entry->in_process = true;
}

void RollingStat::SetCompleteProcessLot(const StatRecord& r) {
  if (!output_on_) return;
  LotEntry* entry = FindEntry(r.lot_id_);
  if (entry == nullptr || !entry->has_step) return;
  LotEntry& lot = *entry;
  // The run time is taken off for good below. Were the flag left set, the tick would subtract time
  // since the process start once more.
  lot.in_process = false;
  // What is left of the raw process time never goes below 0.
  const int64_t left = lot.remaining_raw_process_time - (r.time_ - lot.process_start);
  // With 7200 s left, a run of 3600 s leaves 3600, and a run of 9000 s leaves 0.
  lot.remaining_raw_process_time = left < 0 ? 0 : left;
  AddMove(lot, r.time_, LotFigures(lot.product_id));
  // Closing the step lets the next UpdateLot open a new one, and makes a second completion of the
  // same step add no second move.
  lot.has_step = false;
}

// Takes the lot out of the WIP and copies it to completed_, where it stays until its end time
// falls out of the window. An END_PRODUCT_CHAIN record drops the lot without a copy, so it counts
// in no completion figure.
void RollingStat::SetCompletedLot(const StatRecord& r) {
  if (!output_on_) return;
  const int32_t key = RollingLotKey(r);
  LotEntry* entry = FindEntry(key);
  if (entry == nullptr) return;
  // A lot that leaves mid-step (scrapped, destroyed) takes its open step
  // along: nothing is kept for lots no longer in the fab.
  if (r.type_ != StatEventType::END_PRODUCT_CHAIN) completed_.push_back(entry->Lot(r.time_));
  // The copy above has to be made before this, since entry points into the table.
  lots_.Erase(key);
}

void RollingStat::ScrapWafers(const StatRecord& r) {
  const int32_t key = RollingLotKey(r);
  LotEntry* entry = FindEntry(key);
  if (entry == nullptr) return;
  // Scrapping 3 of 25 wafers leaves 22 on the lot, and also on an open step that held 25.
  const int32_t scrapped = r.wafer_qty_;
  // The open step still to end moves only the wafers left; a step already
  // closed keeps the wafers it moved.
  if (entry->has_step) entry->step_wafers = std::max(entry->step_wafers - scrapped, 0);
  entry->wafers -= scrapped;
  // A lot scrapped to nothing leaves the fab there: it gets no completion
  // record, and would otherwise stay in the WIP to the end of the run.
  if (entry->wafers <= 0) lots_.Erase(key);
}

// Adds one finished step to the move list and to the running totals of its product and the fab.
// The list stays in ascending end time from moves_head_ on, which PruneMoves relies on to stop
// early.
void RollingStat::AddMove(const LotEntry& lot, int64_t endTime, Figures& f) {
  // Built whole and stored once: the list's tail line is seldom in the cache
  // at a process end, and neither the order check nor the store reads it.
  const Move move(endTime, lot.product_id, lot.step_wafers, lot.step_excluded);
  // With no live move left there is nothing to be out of order with, so the last end time is not
  // consulted.
  if (moves_.size() == moves_head_ || last_move_end_ <= endTime) {
    moves_.push_back(move);
    last_move_end_ = endTime;
  } else {
    // A late report goes behind moves with the same end time: 20 put into 10, 20, 20, 30 lands
    // before the 30. The last move keeps the largest end time, so last_move_end_ stays right.
    const auto at = std::upper_bound(
        moves_.begin() + static_cast<std::ptrdiff_t>(moves_head_), moves_.end(), endTime,
        [](int64_t time, const Move& other) { return time < other.end_time; });
    moves_.insert(at, move);
  }
  // Totals are kept as moves come and go, so a tick reads them without adding up the window's
  // moves again.
  for (MoveWindow* window : {&f.moves, &fab_moves_}) {
    window->lots += 1;
    window->wafers += lot.step_wafers;
    if (!lot.step_excluded) window->non_opt_wafers += lot.step_wafers;
    window->last_group = lot.product_group_id;
  }
}

// Takes moves that ended before windowStart out of the totals AddMove put them in. The subtraction
// must mirror the addition there exactly, or the totals drift from tick to tick. The last group is
// not restored, as it is read only while the product has moves.
void RollingStat::PruneMoves(int64_t windowStart) {
  for (; moves_head_ < moves_.size(); ++moves_head_) {
    const Move& move = moves_[moves_head_];
    // The list is in order of end time, so the first move inside the window ends the walk.
    if (move.end_time >= windowStart) break;
    // A move's product has its figures since its lot came in.
    for (MoveWindow* window : {&LotFigures(move.product_id).moves, &fab_moves_}) {
      window->lots -= 1;
      window->wafers -= move.Wafers();
      if (!move.Excluded()) window->non_opt_wafers -= move.Wafers();
    }
  }
  // Dropped moves stay in front until they make up half the list, so an erase shifts no more moves
  // than it removes: with 10 moves and 5 dropped, 5 are shifted. Until then, readers must start at
  // moves_head_.
  if (moves_head_ * 2 >= moves_.size()) {
    moves_.erase(moves_.begin(), moves_.begin() + static_cast<std::ptrdiff_t>(moves_head_));
    moves_head_ = 0;
  }
}

// ---- Hourly tick

void RollingStat::Figures::Reset() {
  // The running totals in moves are left alone on purpose: they span ticks, and clearing them
  // would lose moves that are still inside the window.
  seen = false;
  group_id = -1;
  wip_lots = wip_wafers = move_lots = move_wafers = non_opt_wafers = 0;
  completed_lots = completed_wafers = tardy_lots = tardy_wafers = 0;
  wip_tardy_wafers = op_tardy_wafers = 0;
  total_tardiness = total_wafer_tardiness = total_cycle_time = 0.0;
  wip = WipSamples();
}

// Makes the figures when they are missing and marks them seen, which is what gives the product a
// row.
RollingStat::Figures& RollingStat::FiguresOf(int32_t productId) {
  Figures& f = product_figures_[productId];
  f.seen = true;
  return f;
}

// Turns the sums of the first pass into means and clears the squares for the second. Every lot
// must have been added by then, or the deviations would be taken from a partial mean.
void RollingStat::WipSamples::StartSpread() {
  const int64_t slackLots = lots - tardy_lots;
  const int64_t opSlackLots = lots - op_tardy_lots;
  // Lane 0 holds the remaining due time and lane 1 the remaining process time, both over all lots.
  due_mean = Lanes{PerCount(due_sum[0], lots), PerCount(due_sum[1], lots)};
  // Here lane 0 is the tardy list and lane 1 the slack list, each divided by its own number of
  // lots. An empty list gets mean 0.
  gap_mean = Lanes{PerCount(gap_sum[0], tardy_lots), PerCount(gap_sum[1], slackLots)};
  op_gap_mean = Lanes{PerCount(op_gap_sum[0], op_tardy_lots), PerCount(op_gap_sum[1], opSlackLots)};
  op_due_mean = PerCount(op_due_sum, lots);
  due_squares = gap_squares = op_gap_squares = Lanes{0.0, 0.0};
  op_due_squares = 0.0;
}

RollingStat::ListFigures RollingStat::WipSamples::RemainingDue() const {
  return {lots, due_sum[0], due_squares[0], due_min[0], due_max[0]};
}
RollingStat::ListFigures RollingStat::WipSamples::RemainingPtime() const {
  return {lots, due_sum[1], due_squares[1], due_min[1], due_max[1]};
}
RollingStat::ListFigures RollingStat::WipSamples::Tardy() const {
  // The largest tardiness belongs to the smallest due figure: with -3, -1 and 2 days the tardy
  // lots range from 1 to 3. Without a tardy lot this value means nothing, and AppendStatCells
  // prints 0 on the count.
  return {tardy_lots, gap_sum[0], gap_squares[0], gap_min[0], -due_min[0]};
}
RollingStat::ListFigures RollingStat::WipSamples::Slack() const {
  // The largest slack is simply the largest due figure, so no separate maximum is kept for it.
  return {lots - tardy_lots, gap_sum[1], gap_squares[1], gap_min[1], due_max[0]};
}
RollingStat::ListFigures RollingStat::WipSamples::OpRemainingDue() const {
  return {lots, op_due_sum, op_due_squares, op_due_min, op_due_max};
}
RollingStat::ListFigures RollingStat::WipSamples::OpTardy() const {
  return {op_tardy_lots, op_gap_sum[0], op_gap_squares[0], op_gap_min[0], -op_due_min};
}
RollingStat::ListFigures RollingStat::WipSamples::OpSlack() const {
  return {lots - op_tardy_lots, op_gap_sum[1], op_gap_squares[1], op_gap_min[1], op_due_max};
}

void RollingStat::AddWip(const LotEntry& lot, int64_t t, Figures& product, Figures& fab) {
  // The lot gives the same samples to its product and to the fab: they are
  // worked out once.
  TickLot& s = tick_lots_.emplace_back();
  // AddSpreads reaches the product's figures through this pointer, so they must not move between
  // the two passes.
  s.product = &product;
  // Days until the due date, negative once it has passed.
  s.due = AsDays(lot.due_date - t);
  double ptime = AsDays(lot.remaining_raw_process_time);
  // The entry is reduced only when the process ends, so a running lot's elapsed time comes off
  // here: half a day left and 6 hours run give 0.25.
  if (lot.in_process) ptime -= AsDays(t - lot.process_start);
  // A lot running longer than its planned time has nothing left rather than a negative amount.
  if (!(ptime > 0.0)) ptime = 0.0;
  s.ptime = ptime;
  const int64_t cycle = lot.remaining_cycle_time;
  // The due time once the remaining cycle time is allowed for: 5 days to the due date with 3 days
  // of cycle left give 2. A lot can be late here and still be ahead of its due date.
  s.op_due = AsDays(lot.due_date - t - cycle);
  // A gap is the distance to the due date either way: the conversion and
  // the division give -x for -x exactly, so it is the due figure or its
  // negation, with no second division.
  const LaneMask side = TickLot::Side(s.due);
  const LaneMask opSide = TickLot::Side(s.op_due);
  const Lanes due = {s.due, s.ptime};
  const Lanes gap = Lanes{std::fabs(s.due), std::fabs(s.due)};
  const Lanes opGap = Lanes{std::fabs(s.op_due), std::fabs(s.op_due)};
  // The distance sits in both lanes, but the lot belongs to just one list, tardy or slack. Keep
  // leaves the other lane nothing to add, and Beyond leaves it nothing that could become the
  // minimum.
  const Lanes gapAdd = TickLot::Keep(side, gap);
  const Lanes gapLow = TickLot::Beyond(side, gapAdd);
  const Lanes opGapAdd = TickLot::Keep(opSide, opGap);
  const Lanes opGapLow = TickLot::Beyond(opSide, opGapAdd);
  // The tardy lane's mask becomes 1 or 0, to be used as a count and, negated, as a mask again.
  const int64_t late = side[0] & 1;
  const int64_t opLate = opSide[0] & 1;
  const int64_t wafers = lot.wafers;
  const int32_t group = lot.product_group_id;
  const double opDue = s.op_due;
  auto add = [&](Figures& f) {
    f.seen = true;
    // The last lot added names the group, which is why the order of the walk matters.
    f.group_id = group;
    f.wip_wafers += wafers;
    f.wip_lots += 1;
    // Negating 1 sets every bit and keeps the wafers, negating 0 clears them: a late lot of 25
    // adds 25 and any other adds 0, without a branch.
    f.wip_tardy_wafers += wafers & -late;
    f.op_tardy_wafers += wafers & -opLate;
    WipSamples& w = f.wip;
    w.lots += 1;
    w.tardy_lots += late;
    w.op_tardy_lots += opLate;
    w.due_sum += due;
    w.due_min = due < w.due_min ? due : w.due_min;
    w.due_max = due > w.due_max ? due : w.due_max;
    w.gap_sum += gapAdd;
    w.gap_min = gapLow < w.gap_min ? gapLow : w.gap_min;
    w.op_gap_sum += opGapAdd;
    w.op_gap_min = opGapLow < w.op_gap_min ? opGapLow : w.op_gap_min;
    w.op_due_sum += opDue;
    w.op_due_min = opDue < w.op_due_min ? opDue : w.op_due_min;
    w.op_due_max = opDue > w.op_due_max ? opDue : w.op_due_max;
  };
  add(product);
  add(fab);
}

// Second pass over the tick's lots: adds each lot's squared distance from the means, to its
// product and to the fab. It reads the samples AddWip stored, so both passes see the same figures.
void RollingStat::AddSpreads(Figures& fab) {
  for (auto& [id, f] : product_figures_) f.wip.StartSpread();
  fab.wip.StartSpread();
  for (const TickLot& s : tick_lots_) {
    const LaneMask side = TickLot::Side(s.due);
    const LaneMask opSide = TickLot::Side(s.op_due);
    const Lanes due = {s.due, s.ptime};
    const Lanes gap = Lanes{std::fabs(s.due), std::fabs(s.due)};
    const Lanes opGap = Lanes{std::fabs(s.op_due), std::fabs(s.op_due)};
    auto add = [&](Figures& f) {
      WipSamples& w = f.wip;
      const Lanes d = due - w.due_mean;
      w.due_squares += d * d;
      const Lanes g = gap - w.gap_mean;
      // The mask has to come after the squaring: in the lane of the list the lot is not in, gap
      // minus mean is seldom 0 and would add a false square.
      w.gap_squares += TickLot::Keep(side, g * g);
      const Lanes o = opGap - w.op_gap_mean;
      w.op_gap_squares += TickLot::Keep(opSide, o * o);
      const double od = s.op_due - w.op_due_mean;
      w.op_due_squares += od * od;
    };
    add(*s.product);
    add(fab);
  }
}

void RollingStat::AppendStatCells(const Figures& f, RowCells& cells) const {
  static_assert(MAX_ROW_CELLS == kProductLeadColumns.size() + kStatColumns.size());
  auto five = [&cells](const ListFigures& list) {
    const int64_t n = list.count;
    // Sample deviation, dividing by n - 1: values 4 and 6 have mean 5 and squares 2, which gives
    // 1.41. Fewer than two lots give 0 and avoid a division by zero.
    const double deviation =
        n < 2 ? 0.0 : std::sqrt(list.squares / static_cast<double>(n - 1));
    // The order is total, average, deviation, minimum, maximum, as in the column names. An empty
    // list shows 0 instead of the values its extremes started from.
    for (double value : {list.sum, PerCount(list.sum, n), deviation, n > 0 ? list.min : 0.0,
                         n > 0 ? list.max : 0.0})
      cells.Fixed2(value);
  };
  auto seven = [&cells, &five](const ListFigures& list, int64_t wafers) {
    five(list);
    cells.Fixed2(static_cast<double>(list.count));
    cells.Fixed2(static_cast<double>(wafers));
  };
  const WipSamples& w = f.wip;
  // The blocks follow kStatColumns: 5 + 5 + 7 + 7 + 5 + 7 + 7 makes its 43 columns. Changing a
  // block here shifts all later cells against the header.
  five(w.RemainingDue());
  five(w.RemainingPtime());
  seven(w.Tardy(), f.wip_tardy_wafers);
  // Slack wafers are whatever is not tardy: 100 in WIP with 30 tardy leave 70.
  seven(w.Slack(), f.wip_wafers - f.wip_tardy_wafers);
  five(w.OpRemainingDue());
  seven(w.OpTardy(), f.op_tardy_wafers);
  seven(w.OpSlack(), f.wip_wafers - f.op_tardy_wafers);
}

// Closes one tick at time t. The order matters: the figures are cleared, the WIP is summed before
// its spreads are taken, moves and completions are cut to the window, and only then are rows and
// KPI made from the totals.
void RollingStat::ProcessPeriodEnd(int64_t t) {
  static_assert(offsetof(LotEntry, step_excluded) < PREFETCH_LINE,
                "the walk below and the step records read one line of each lot");
  if (!output_on_) return;
  const int64_t simStart = manager_->GetStatStartTime();
  const int64_t simEnd = manager_->GetStatEndTime();
  const int64_t window = int64_t{WINDOW_HOURS} * kSecondsPerHour;
  // The start is included and the end is one past t. For a window of 100 s, a start at 0 and t at
  // 250, the rows cover 151 to 251, again 100 s. Early ticks begin at the start of the statistics
  // and cover less.
  const int64_t windowStart = t - window >= simStart ? t - window + 1 : simStart;
  const int64_t windowEnd = t >= simEnd ? simEnd : t + 1;
  ++period_number_;

  // Products without a lot this time are cleared as well, or they would repeat the row of an
  // earlier tick.
  for (auto& [id, f] : product_figures_) f.Reset();
  Figures& fab = fab_figures_;
  fab.Reset();

  // Lots in the fab, in ascending key: the group a row names and every sum
  // come out the same on every run.
  tick_lots_.clear();
  lots_.WalkInKeyOrder([this, t, &fab](int32_t, LotEntry& lot) {
    // An entry whose release still lies ahead is not in the WIP yet.
    if (lot.release_time > t) return;
    AddWip(lot, t, LotFigures(lot.product_id), fab);
  });
  AddSpreads(fab);

  // Moves: what ended before the window is dropped for good.
  PruneMoves(windowStart);
  for (auto& [id, f] : product_figures_) {
    // Without moves in the window, the product keeps the group its WIP lots gave it. Otherwise the
    // last move's group replaces it, and a completion below replaces that in turn.
    if (f.moves.lots == 0) continue;
    f.seen = true;
    f.group_id = f.moves.last_group;
    f.move_lots = f.moves.lots;
    f.move_wafers = f.moves.wafers;
    f.non_opt_wafers = f.moves.non_opt_wafers;
  }
  fab.move_lots = fab_moves_.lots;
  fab.move_wafers = fab_moves_.wafers;

  // Lots that left the fab, likewise, in place.
  size_t kept = 0;
  // The whole list is read, since nothing keeps it in order of end time. Lots still inside the
  // window are closed up towards the front as the loop goes.
  for (size_t i = 0; i < completed_.size(); ++i) {
    const LotRecord& lot = completed_[i];
    if (lot.end_time < windowStart) continue;
    const double tardiness =
        lot.end_time > lot.due_date ? AsDays(lot.end_time - lot.due_date) : 0.0;
    const double cycle = AsDays(lot.end_time - lot.release_time);
    Figures& f = FiguresOf(lot.product_id);
    f.group_id = lot.product_group_id;
    for (Figures* sum : {&f, &fab}) {
      sum->completed_lots += 1;
      sum->completed_wafers += lot.wafers;
      sum->total_tardiness += tardiness;
      // Weighted by wafers: a lot of 25 that ends 2 days late adds 50.
      sum->total_wafer_tardiness += lot.wafers * tardiness;
      sum->total_cycle_time += cycle;
      if (lot.end_time > lot.due_date) {
        sum->tardy_lots += 1;
        sum->tardy_wafers += lot.wafers;
      }
    }
    // The write position is at or behind the one being read, so no unread record is overwritten;
    // while nothing has been dropped the two are equal and the copy is skipped.
    if (kept != i) completed_[kept] = lot;
    ++kept;
  }
  completed_.resize(kept);

  // Only the agent and an observer read the KPI: without them no text of
  // it is made.
  const bool kpiWanted = kpi_observer_ || IpcChannel::IsPipeInterfaceOn();
  const std::string periodText = kpiWanted ? IntToString(period_number_) : std::string();
  const std::string startUtc = kpiWanted ? FormatTimeUtc(windowStart) : std::string();
  const std::string endUtc = kpiWanted ? FormatTimeUtc(windowEnd) : std::string();

  // Product rows, in ascending product id.
  double rateSum = 0.0;
  double rateCycleSum = 0.0;
  double rateFlowSum = 0.0;
  ProductKpi productKpi;
  rows_.clear();
  for (const auto& [productId, f] : product_figures_) {
    // Products stay in product_figures_ after their last lot has gone, and get no row once they
    // have no WIP, move or completion in the window.
    if (!f.seen) continue;
    ProductEntry product;
    if (const auto found = products_.find(productId); found != products_.end())
      product = found->second;
    // The wafer moves divided by the steps of the flow give wafers through the whole flow: 1000
    // moves over 40 steps make 25. No counted steps give a rate of 0.
    const double rate = product.non_optional_steps > 0
                            ? static_cast<double>(f.non_opt_wafers) / product.non_optional_steps
                            : 0.0;
    double cycleTime = 0.0;
    double flowFactor = 0.0;
    if (rate > 0.0 && product.raw_process_time > 0.0) {
      // WIP divided by throughput gives the time a wafer needs: 500 wafers at a rate of 25 take
      // 20, and with a raw process time of 5 the flow factor is 4. Without a rate or a raw time
      // both stay 0.
      cycleTime = static_cast<double>(f.wip_wafers) / rate;
      flowFactor = cycleTime / product.raw_process_time;
    }
    // A return product has its own row, but its rate does not enter the fab's rate, cycle time or
    // flow factor.
    if (!product.return_product) {
      rateSum += rate;
      // Weighting by rate lets busy products count for more: rates 25 and 75 with cycle times 20
      // and 12 give the fab (500 + 900) / 100 = 14.
      rateCycleSum += rate * cycleTime;
      rateFlowSum += rate * flowFactor;
    }
    RowCells cells(rows_);
    cells.Time(windowStart);
    cells.Time(windowEnd);
    cells.Text(manager_->GetName(STAT_NAME_PRODUCT, productId));
    cells.Text(manager_->GetName(STAT_NAME_PRODUCT_GROUP, f.group_id));
    // From here to the end of the row the calls must match kProductLeadColumns one for one, as
    // nothing ties a value to its column name.
    for (int64_t value : {f.move_lots, f.move_wafers, f.completed_lots, f.completed_wafers,
                          f.wip_lots, f.wip_wafers})
      cells.Int(value);
    for (double value : {flowFactor, cycleTime, rate, product.raw_process_time,
                         static_cast<double>(product.non_optional_steps)})
      cells.Fixed2(value);
    cells.Int(f.non_opt_wafers);
    for (double value : {PerCount(f.total_tardiness, f.completed_lots),
                         PerCount(f.total_wafer_tardiness, f.completed_wafers), f.total_tardiness,
                         f.total_wafer_tardiness})
      cells.Fixed2(value);
    cells.Int(f.tardy_lots);
    cells.Int(f.tardy_wafers);
    cells.Fixed2(f.total_cycle_time);
    cells.Fixed2(PerCount(f.total_cycle_time, f.completed_lots));
    AppendStatCells(f, cells);
    cells.End();
    if (!kpiWanted) continue;

    ProductKpi& k = productKpi;
    // The KPI takes the text of the finished cells, so its figures read the same as the file's.
    // Each array gets one value per product row, which keeps the arrays aligned by index.
    k.product_.push_back(cells.Cell(RP_NAME));
    k.product_group_.push_back(cells.Cell(RP_GROUP));
    k.period_number_.push_back(periodText);
    k.period_start_time_.push_back(startUtc);
    k.period_end_time_.push_back(endUtc);
    k.completed_wafers_.push_back(cells.Cell(RP_COMPLETED_WAFERS));
    k.completed_lot_count_.push_back(cells.Cell(RP_COMPLETED_LOTS));
    k.completed_layers_.push_back(cells.Cell(RP_MOVE_WAFER));
    k.dynamic_flow_factor_.push_back(cells.Cell(RP_FLOW_FACTOR));
    k.daily_going_rate_.push_back(cells.Cell(RP_GOING_RATE));
    k.avg_fab_cycle_time_.push_back(cells.Cell(RP_AVG_CYCLE_TIME));
    k.total_tardy_lot_count_.push_back(cells.Cell(RP_TARDY_LOTS));
    k.total_tardy_wafers_.push_back(cells.Cell(RP_TARDY_WAFERS));
    k.total_tardiness_.push_back(cells.Cell(RP_TOTAL_TARDINESS));
    k.total_wafer_tardiness_.push_back(cells.Cell(RP_TOTAL_WAFER_TARDINESS));
    k.avg_tardiness_.push_back(cells.Cell(RP_AVG_TARDINESS));
    k.avg_wafer_tardiness_.push_back(cells.Cell(RP_AVG_WAFER_TARDINESS));
    for (auto values : {&ProductKpi::started_lot_count_, &ProductKpi::start_wip_wafers_,
                        &ProductKpi::end_wip_wafers_, &ProductKpi::started_layers_,
                        &ProductKpi::overdue_lot_count_,
                        &ProductKpi::completed_main_process_wafer_non_opt_})
      (k.*values).push_back(kZero);
    for (auto values :
         {&ProductKpi::avg_queue_time_, &ProductKpi::std_queue_time_, &ProductKpi::avg_dpml_,
          &ProductKpi::std_fab_cycle_time_, &ProductKpi::avg_overdue_days_,
          &ProductKpi::std_due_date_gap_days_, &ProductKpi::avg_due_date_gap_days_,
          &ProductKpi::std_tardiness_, &ProductKpi::avg_wip_lot_, &ProductKpi::avg_wip_wafers_})
      (k.*values).push_back(kZeroFixed);
    // The WIP block: remaining due, then tardiness to operation slack; the
    // product record has no remaining-process-time keys.
    size_t key = 0;
    while (PRODUCT_KPI_ARRAYS[key].values != &ProductKpi::total_wip_remaininingdue_) ++key;
    // key moves on only for columns that are taken, so the 38 entries of PRODUCT_KPI_ARRAYS from
    // total_wip_remaininingdue_ on must follow the column order with the process time block left
    // out.
    for (size_t stat = 0; stat < kStatColumns.size(); ++stat) {
      if (stat >= kRemainingPtimeStats && stat < kRemainingPtimeEnd) continue;
      (k.*PRODUCT_KPI_ARRAYS[key++].values).push_back(cells.Cell(kProductStatCell + stat));
    }
  }
  product_file_.AppendRowText(rows_, true);
  product_file_.Flush();

  // The fab row, written whether or not any product was.
  const double fabFlowFactor = rateSum > 0.0 ? rateFlowSum / rateSum : 0.0;
  // Both figures are 0 when no product that counts had a rate.
  const double fabCycleTime = rateSum > 0.0 ? rateCycleSum / rateSum : 0.0;
  rows_.clear();
  RowCells cells(rows_);
  cells.Time(windowStart);
  cells.Time(windowEnd);
  for (int64_t value : {fab.move_lots, fab.move_wafers, fab.completed_lots, fab.completed_wafers,
                        fab.wip_lots, fab.wip_wafers})
    cells.Int(value);
  for (double value : {fabFlowFactor, fabCycleTime, rateSum,
                       PerCount(fab.total_tardiness, fab.completed_lots),
                       PerCount(fab.total_wafer_tardiness, fab.completed_wafers),
                       fab.total_tardiness, fab.total_wafer_tardiness, fab.total_wafer_tardiness})
    cells.Fixed2(value);
  cells.Int(fab.tardy_lots);
  cells.Int(fab.tardy_wafers);
  cells.Fixed2(fab.total_cycle_time);
  cells.Fixed2(PerCount(fab.total_cycle_time, fab.completed_lots));
  AppendStatCells(fab, cells);
  cells.End();
  fab_file_.AppendRowText(rows_, true);
  fab_file_.Flush();
  if (!kpiWanted) return;

  FabKpi fabKpi;
  auto put = [&fabKpi](const char* key, std::string value) {
    fabKpi.At(key).push_back(std::move(value));
  };
  put("fab", manager_->GetName(STAT_NAME_FAB, fab_id_));
  put("period_number", periodText);
  put("period_start_time", startUtc);
  put("period_end_time", endUtc);
  put("completed_wafers", cells.Cell(RF_MOVE_WAFER));
  put("completed_lot_count", cells.Cell(RF_MOVE_LOT));
  put("end_wip_wafers", cells.Cell(RF_END_WIP_WAFERS));
  put("avg_cycle_time", cells.Cell(RF_AVG_CYCLE_TIME));
  put("dynamic_flow_factor", cells.Cell(RF_FLOW_FACTOR));
  put("avg_fab_cycle_time", cells.Cell(RF_CYCLE_TIME));
  put("daily_going_rate", cells.Cell(RF_GOING_RATE));
  put("total_tardy_lot_count", cells.Cell(RF_TARDY_LOTS));
  put("total_tardy_wafers", cells.Cell(RF_TARDY_WAFERS));
  put("total_tardiness", cells.Cell(RF_TOTAL_TARDINESS));
  put("total_wafer_tardiness", cells.Cell(RF_TOTAL_WAFER_TARDINESS));
  put("avg_tardiness", cells.Cell(RF_AVG_TARDINESS));
  put("avg_wafer_tardiness", cells.Cell(RF_AVG_WAFER_TARDINESS));
  for (const char* key : {"start_wip_wafers", "started_layers", "completed_layers",
                          "overdue_lot_count", "started_lot_count",
                          "completed_main_process_wafer_non_opt"})
    put(key, kZero);
  for (const char* key : {"std_cycle_time", "avg_dpml", "std_fab_cycle_time", "avg_overdue_days",
                          "std_due_date_gap_days", "avg_due_date_gap_days", "avg_wip_lot_count",
                          "std_tardiness", "std_wafer_tardiness"})
    put(key, kZeroFixed);
  // The WIP block: remaining process time first, then remaining due, then
  // tardiness to operation slack.
  size_t key = 0;
  while (std::string_view(FAB_KPI_KEYS[key]) != "total_remainingptime") ++key;
  // key runs on from this loop into the next, so the fab's keys must list these five first and the
  // other 38 behind them in column order.
  for (size_t stat = kRemainingPtimeStats; stat < kRemainingPtimeEnd; ++stat)
    fabKpi.values[key++].push_back(cells.Cell(kFabStatCell + stat));
  for (size_t stat = 0; stat < kStatColumns.size(); ++stat) {
    if (stat >= kRemainingPtimeStats && stat < kRemainingPtimeEnd) continue;
    fabKpi.values[key++].push_back(cells.Cell(kFabStatCell + stat));
  }

  // The observer has to be called before the records are moved into the channel below, after which
  // their contents are gone.
  if (kpi_observer_) kpi_observer_(fabKpi, productKpi);
  // Each sends nothing while the pipe interface is off; the result changes
  // nothing here.
  IpcChannel::Instance().PushRollingFabKPI(std::move(fabKpi));
  IpcChannel::Instance().PushRollingProductKPI(std::move(productKpi));
}
