/*
 * Keeps, for each registered time window, the lots now inside it and running sums of their time,
 * and turns those into one CSV row per window at a period end. Start, end, exceed and trigger
 * records find the window by id and change its counters; a window must be added first or the
 * records are ignored. Period end books the time of lots still inside, derives the end WIP, builds
 * the row, and only then resets the window if asked. Lot entries come from a shared pool and
 * return to it when the lot leaves, so they live across period ends.
 */
#include "stats/TimeWindowStat.h"

#include <algorithm>
#include <array>
#include <string_view>
#include <utility>

#include "kernel/Console.h"
#include "stats/StatUtil.h"

namespace {

// The order must match the cells in AddRow, which are paired with these names by position alone. A
// name too many does not compile, but a missing one leaves an empty title at the end.
constexpr std::array<std::string_view, TimeWindowStat::COLUMN_COUNT> kWindowColumns = {
    "PeriodNumber",     "PeriodStartTime",   "PeriodEndTime",         "TimeWindow",
    "RouteName",        "StartStep",         "StartSubStep",          "EndStep",
    "EndSubStep",       "StartedLots",       "StartedWafers",         "CompletedLots",
    "CompletedWafers",  "ExceedTwLots",      "ExceedTwWafers",        "TotalCycleTime",
    "AvgCycleTime",     "StdDevCycleTime",   "AvgWIPLots",            "AvgWIPWafers",
    "StartWIPLots",     "StartWIPWafers",    "EndWIPLots",            "EndWIPWafers",
    "TriggerTwLots",    "TriggerTwWafers",   "TotalCycleTimeWaiting", "AvgCycleTimeWaiting",
    "RatioTWCycleTime", "RatioTWCycletimeWaiting"};

// Seconds as minutes with two decimals.
std::string TimeWindowMinutes(double seconds) { return DoubleToString(seconds / 60.0); }

// Gives 0 instead of dividing when the period has no length or the window has no limit.
double TimeWindowRatio(double part, double whole) { return whole > 0.0 ? part / whole : 0.0; }

}  // namespace

// ---- Records

TimeWindowStatInfo::TimeWindowStatInfo(std::string name, std::string routeName,
                                       std::string startStep, std::string startSubStep,
                                       std::string endStep, std::string endSubStep,
                                       int64_t limitSeconds)
    : name_(std::move(name)),
      route_name_(std::move(routeName)),
      start_step_(std::move(startStep)),
      start_sub_step_(std::move(startSubStep)),
      end_step_(std::move(endStep)),
      end_sub_step_(std::move(endSubStep)),
      limit_seconds_(limitSeconds) {}

// Needs the end WIP that ProcessPeriodEnd has just computed, and must run after the row is built.
// With 2 lots at the start, 3 started and 1 completed, the end WIP is 4 and the next period starts
// with 4. The start WIP has to be taken before the end WIP is cleared.
void TimeWindowStatInfo::ResetPeriod() {
  start_wip_lots_ = end_wip_lots_;
  start_wip_wafers_ = end_wip_wafers_;
  started_lots_ = started_wafers_ = completed_lots_ = completed_wafers_ = 0;
  exceeded_lots_ = exceeded_wafers_ = triggered_lots_ = triggered_wafers_ = 0;
  end_wip_lots_ = end_wip_wafers_ = 0;
  cycle_times_.Clear();
  wip_lot_seconds_ = wip_wafer_seconds_ = 0;
}

// ---- Collector

TimeWindowStat::TimeWindowStat(const std::string& outputFolder, bool outputOn)
    : window_file_(outputFolder, "stat_timewindow.csv") {
  window_file_.SetOutput(outputOn);
}

void TimeWindowStat::AddTimeWindow(int32_t windowId, const std::string& name,
                                   const std::string& routeName, const std::string& startStep,
                                   const std::string& startSubStep, const std::string& endStep,
                                   const std::string& endSubStep, int64_t limitSeconds) {
  // Creates an empty slot for a new id, which is filled below; a filled slot means the window is
  // already known.
  std::unique_ptr<TimeWindowStatInfo>& window = windows_[windowId];
  if (window) return;
  window = std::make_unique<TimeWindowStatInfo>(name, routeName, startStep, startSubStep, endStep,
                                                endSubStep, limitSeconds);
  // The index holds a bare pointer to the record owned by the map. It stays valid because the
  // record lives on the heap and is not removed.
  windows_by_id_.Set(windowId, window.get());
}

TimeWindowStatInfo* TimeWindowStat::GetTimeWindowStatInfo(int32_t windowId) const {
  // The index answers alone for the ids it can hold, so a miss there is final; other ids take the
  // slower map search.
  if (IdIndex<TimeWindowStatInfo>::Indexable(windowId)) return windows_by_id_.Find(windowId);
  const auto it = windows_.find(windowId);
  return it == windows_.end() ? nullptr : it->second.get();
}

void TimeWindowStat::WriteHeader() {
  std::string line;
  for (std::string_view column : kWindowColumns) {
    // The line is empty only before the first column, so no comma leads it.
    if (!line.empty()) line += ',';
    line += column;
  }
  window_file_.WriteHeader(line);
}

// ---- Lot records

void TimeWindowStat::SetStartTimeWindowLot(int32_t windowId, int32_t lotId, int32_t wafers,
                                           int64_t entryTime, int64_t accountingStart,
                                           bool beforeStart) {
  TimeWindowStatInfo* window = GetTimeWindowStatInfo(windowId);
  if (window == nullptr) return;
  int32_t& lots = beforeStart ? window->start_wip_lots_ : window->started_lots_;
  int32_t& waferCount = beforeStart ? window->start_wip_wafers_ : window->started_wafers_;
  // Wafers count for a new lot and for the rest of a split one alike, while the lot itself is
  // counted further down, only when it is new.
  waferCount += wafers;
  if (TimeWindowLotInfo* const* found = window->lots_.Find(lotId)) {
    // The rest of a lot already inside: the wafers a split held back leave
    // the start step after the first part. It is the same lot, so it is not
    // counted again and keeps its entry, which the cycle time runs from;
    // its wafers join the entry from now on, and it leaves with all of them.
    TimeWindowLotInfo* entry = *found;
    // Books the stretch so far with the old wafer count before the new wafers join. If 10 wafers
    // are booked from 100 and 15 more come at 160, this adds 60 lot seconds and 600 wafer seconds,
    // and 25 wafers count from 160. Without this step the late wafers would be charged for time
    // they were not inside.
    const int64_t before = TimeDiff(accountingStart, entry->accounting_start);
    if (before > 0) {
      window->wip_lot_seconds_ += before;
      window->wip_wafer_seconds_ += before * entry->wafers;
      entry->accounting_start = accountingStart;
    }
    entry->wafers += wafers;
    return;
  }
  ++lots;
  TimeWindowLotInfo* entry = entry_pool_.Acquire();
  entry->accounting_start = accountingStart;
  entry->entry_time = entryTime;
  entry->wafers = wafers;
  window->lots_.Put(lotId, entry);
}

// The WIP time runs from the accounting start, the cycle time from the real entry. A lot that
// entered at 50, is booked from 100 and leaves at 400 adds 300 lot seconds and a cycle sample of
// 350.
void TimeWindowStat::SetEndTimeWindowLot(int32_t windowId, int32_t lotId, int64_t time) {
  TimeWindowStatInfo* window = GetTimeWindowStatInfo(windowId);
  if (window == nullptr) return;
  TimeWindowLotInfo* const* found = window->lots_.Find(lotId);
  if (found == nullptr) return;
  TimeWindowLotInfo* entry = *found;
  // Nothing before the lot's window opened.
  const int64_t inWindow = std::max<int64_t>(TimeDiff(time, entry->accounting_start), 0);
  window->wip_lot_seconds_ += inWindow;
  window->wip_wafer_seconds_ += inWindow * entry->wafers;
  window->cycle_times_.Add(TimeDiff(time, entry->entry_time));
  ++window->completed_lots_;
  window->completed_wafers_ += entry->wafers;
  // The entry's figures are all used before this point, since the pool may hand it to another lot
  // afterwards.
  entry_pool_.Release(entry);
  window->lots_.Erase(lotId);
}

TimeWindowLotInfo* TimeWindowStat::FindLot(TimeWindowStatInfo& window, int32_t lotId,
                                           const char* operation) {
  // The map stores pointers, so a hit is a pointer to the stored pointer and is followed once.
  TimeWindowLotInfo* const* found = window.lots_.Find(lotId);
  if (found != nullptr) return *found;
  consolePrintf("Trace Management [TimeWindowStat]: %s: Lot id cannot be found: %d,%s\n",
                operation, lotId, window.GetName().c_str());
  return nullptr;
}

void TimeWindowStat::SetExceedTimeLot(int32_t windowId, int32_t lotId) {
  TimeWindowStatInfo* window = GetTimeWindowStatInfo(windowId);
  if (window == nullptr) return;
  TimeWindowLotInfo* entry = FindLot(*window, lotId, "Set Exceed Time Lot");
  // The flag keeps a second report from counting the lot again; it goes with the entry when the
  // lot leaves.
  if (entry == nullptr || entry->exceeded) return;
  entry->exceeded = true;
  ++window->exceeded_lots_;
  window->exceeded_wafers_ += entry->wafers;
}

void TimeWindowStat::SetTriggerLotTime(int32_t windowId, int32_t lotId) {
  TimeWindowStatInfo* window = GetTimeWindowStatInfo(windowId);
  if (window == nullptr) return;
  TimeWindowLotInfo* entry = FindLot(*window, lotId, "SetTriggerLotTime");
  // No mark is left on the entry here, so a repeated trigger of the same lot adds to the counts
  // again.
  if (entry == nullptr || entry->exceeded) return;
  ++window->triggered_lots_;
  window->triggered_wafers_ += entry->wafers;
}

// ---- Period end and the file

void TimeWindowStat::ProcessPeriodEnd(int64_t periodStart, int64_t periodEnd,
                                      int64_t periodLength, bool statisticsReset,
                                      int32_t periodNumber, int64_t statStart, int64_t simEnd) {
  ++period_end_count_;
  last_period_ = {periodStart, periodEnd, periodLength, statisticsReset, periodNumber};
  for (auto& [id, record] : windows_) {
    TimeWindowStatInfo& window = *record;
    // The lots still waiting book their time up to the period end and go
    // on from there.
    int64_t waitingSeconds = 0;
    // Waiting time is measured from the real entry and so can span several periods, unlike the WIP
    // time booked beside it.
    int32_t waitingLots = 0;
    for (const auto& [lotId, entry] : window.lots_) {
      const int64_t inWindow = TimeDiff(periodEnd, entry->accounting_start);
      if (inWindow > 0) {
        window.wip_lot_seconds_ += inWindow;
        window.wip_wafer_seconds_ += inWindow * entry->wafers;
      }
      // A lot whose window opens after the period end (a start-of-run lot
      // arriving after the run started) keeps its start and has not waited.
      entry->accounting_start = std::max(entry->accounting_start, periodEnd);
      waitingSeconds += std::max<int64_t>(TimeDiff(periodEnd, entry->entry_time), 0);
      ++waitingLots;
    }
    // Holds with and without a reset: the start WIP and the counts always cover the same stretch,
    // either the run so far or this period.
    window.end_wip_lots_ = window.start_wip_lots_ + window.started_lots_ - window.completed_lots_;
    window.end_wip_wafers_ =
        window.start_wip_wafers_ + window.started_wafers_ - window.completed_wafers_;
    AddRow(window, last_period_, statStart, simEnd, waitingSeconds,
           waitingLots * window.GetLimitSeconds(), waitingLots);
    if (statisticsReset) window.ResetPeriod();
  }
  AppendToFile();
}

void TimeWindowStat::AddRow(const TimeWindowStatInfo& w, const StatPeriod& period,
                            int64_t statStart, int64_t simEnd, int64_t waitingSeconds,
                            int64_t waitingLimit, int32_t waitingLots) {
  // Neighbouring periods share a bound, and the shift moves it alike in both rows. For a run from
  // 0 to 7200 with periods of 3600, the rows show 0 to 3601 and 3601 to 7200.
  const int64_t shownStart = period.start == statStart ? period.start : period.start + 1;
  const int64_t shownEnd = period.end == simEnd ? period.end : period.end + 1;
  // Divides the summed WIP seconds into a time-weighted average: 7200 lot seconds over a length of
  // 3600 give 2 lots.
  const double length = static_cast<double>(period.length);
  const SampleAggregate<int64_t>& cycles = w.cycle_times_;
  const double cycleTotal = static_cast<double>(cycles.Total());
  double waitingRatio = 0.0;
  double waitingMinutes = 0.0;
  double avgWaitingMinutes = 0.0;
  if (waitingLots > 0) {
    // Two lots that have waited 600 and 1200 seconds under a limit of 3600 give 1800 / 7200 =
    // 0.25, and an average wait of 15 minutes.
    waitingRatio = TimeWindowRatio(static_cast<double>(waitingSeconds),
                                   static_cast<double>(waitingLimit));
    waitingMinutes = static_cast<double>(waitingSeconds) / 60.0;
    avgWaitingMinutes = waitingMinutes / waitingLots;
  }
  double cycleRatio = 0.0;
  // The mean cycle time as a share of the limit; it stays 0 without a limit or before a lot has
  // left.
  if (w.GetLimitSeconds() > 0 && !cycles.Empty()) {
    cycleRatio = cycleTotal / (static_cast<double>(cycles.Count()) *
                               static_cast<double>(w.GetLimitSeconds()));
  }

  const std::array<std::string, COLUMN_COUNT> cells = {
      IntToString(period.number),
      TimeToString(shownStart),
      TimeToString(shownEnd),
      w.GetName(),
      w.GetRouteName(),
      w.GetStartStep(),
      w.GetStartSubStep(),
      w.GetEndStep(),
      w.GetEndSubStep(),
      IntToString(w.started_lots_),
      IntToString(w.started_wafers_),
      IntToString(w.completed_lots_),
      IntToString(w.completed_wafers_),
      IntToString(w.exceeded_lots_),
      IntToString(w.exceeded_wafers_),
      TimeWindowMinutes(cycleTotal),
      TimeWindowMinutes(cycles.Mean()),
      TimeWindowMinutes(cycles.StdDev()),
      DoubleToString(TimeWindowRatio(static_cast<double>(w.wip_lot_seconds_), length)),
      DoubleToString(TimeWindowRatio(static_cast<double>(w.wip_wafer_seconds_), length)),
      IntToString(w.start_wip_lots_),
      IntToString(w.start_wip_wafers_),
      IntToString(w.end_wip_lots_),
      IntToString(w.end_wip_wafers_),
      IntToString(w.triggered_lots_),
      IntToString(w.triggered_wafers_),
      DoubleToString(waitingMinutes),
      DoubleToString(avgWaitingMinutes),
      DoubleToString(cycleRatio),
      DoubleToString(waitingRatio)};
  row_.clear();
  for (const std::string& cell : cells) {
    // Compares addresses, not contents, because a cell such as the sub-step may be empty and still
    // needs its comma.
    if (&cell != &cells[0]) row_ += ',';
    row_ += cell;
  }
  window_file_.AppendRow(row_);
}

void TimeWindowStat::AppendToFile() { window_file_.Flush(); }
