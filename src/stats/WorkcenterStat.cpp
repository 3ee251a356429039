/*
 * Keeps the running WIP account of each work centre and turns it into file rows and KPI records at
 * a period end. Lot events find the centre and the lot's entry, book the stay so far with the old
 * wafer count, and then change the count, the clock start and the flow counters. ProcessPeriodEnd
 * closes open stays, writes the equipment rows, derives the end WIP from their totals, writes the
 * centre's row and, on a reset, carries the end WIP over. That order matters, because each step
 * reads what the one before it left. Entries, counters and the row buffer are shared without a
 * lock.
 */
#include "stats/WorkcenterStat.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <initializer_list>
#include <string_view>

#include "ipc/IpcChannel.h"
#include "kernel/Console.h"
#include "platform/TimeText.h"
#include "stats/FlowRowCells.h"
#include "stats/PrefetchLines.h"
#include "stats/SplitPartLists.h"
#include "stats/StatUtil.h"

namespace {

// The flow row's cells, then the work centre's own.
constexpr std::array<std::string_view, WorkcenterStat::COLUMN_COUNT - FlowRowCells::COUNT>
    kWorkcenterOwnColumns = {"CompletedMainProcessWafersNonOpt", "SplitCount", "HoldCount",
                             "AvgHoldDuration"};

// The order must match the cells ProcessEqptWorkcenter writes: five text cells, four counts, then
// total, mean and deviation for cycle, queue and process times, which makes 5 + 4 + 9 = 18.
constexpr std::array<std::string_view, WorkcenterStat::EQPT_COLUMN_COUNT> kWorkcenterEqptColumns = {
    "PeriodNumber",    "PeriodStartTime", "PeriodEndTime",    "Equipment",
    "WorkCenter",      "StartedLots",     "StartedWafers",    "CompletedLots",
    "CompletedWafers", "TotalCycleTime",  "AvgCycleTime",     "StdDevCycleTime",
    "TotalQueueTime",  "AvgQueueTime",    "StdDevQueueTime",  "TotalProcTime",
    "AvgProcTime",     "StdDevProcessTime"};

// Total, mean and standard deviation of second samples, in minutes.
// Total, mean and deviation in minutes, each as MinutesText gives it.
void AddMinuteCells(std::string& row, const SampleAggregate<int64_t>& samples) {
  // The total is cast so that the list holds one type. Each cell brings its own leading comma, so
  // the row handed in must not end with one.
  for (double seconds :
       {static_cast<double>(samples.Total()), samples.Mean(), samples.StdDev()}) {
    row += ',';
    AppendDoubleText(row, seconds / 60.0);
  }
}

template <size_t N>
std::string JoinColumnNames(const std::array<std::string_view, N>& columns) {
  std::string line;
  for (std::string_view column : columns) {
    // A comma goes in once the line holds text, so the joined names have none at either end and
    // two lists need one between them.
    if (!line.empty()) line += ',';
    line += column;
  }
  return line;
}

}  // namespace

// ---- Records

void WorkcenterEqptStatInfo::ResetPeriod() {
  // The three sums have no sample count of their own and use completed_lots_, so they must be
  // cleared together with it or the means would mix periods.
  started_lots_ = completed_lots_ = started_wafers_ = completed_wafers_ = 0;
  cycle_ = queue_ = process_ = SampleSums<int64_t>();
}

void WorkcenterStatInfo::Book(const WorkcenterLotEntry& entry, int64_t time, bool forwardOnly) {
  // Books without moving the clock start, so a caller that keeps the entry must move it or the
  // same time is booked again. With 25 wafers and 600 seconds, lot_seconds_ grows by 600 and
  // wafer_seconds_ by 15000.
  const int64_t d = TimeDiff(time, entry.clock_start);
  if (forwardOnly && d <= 0) return;
  lot_seconds_ += d;
  wafer_seconds_ += d * entry.wafers;
}

void WorkcenterStatInfo::TakeWafers(WorkcenterLotEntry& entry, int32_t wafers, int64_t time) {
  if (wafers <= 0 || wafers == entry.wafers) return;
  // The old wafer count must be booked before it is replaced. If an entry of 25 is loaded with 20,
  // the stay counts 25 wafers, arrival_wafers_ drops by 5 and the entry goes on with 20.
  Book(entry, time, true);
  // The maximum keeps a clock start that lies ahead of time, so the stretch between the two is not
  // booked.
  entry.clock_start = std::max(entry.clock_start, time);
  arrival_wafers_ += wafers - entry.wafers;
  entry.wafers = wafers;
}

void WorkcenterStatInfo::AddPeriodEndTime(int64_t periodEnd, int32_t completedLots,
                                          int32_t completedWafers) {
  // An entry booked ahead of its arrival (a start-of-run lot arriving after
  // the run started) books nothing and keeps its arrival.
  auto close = [this, periodEnd](WorkcenterLotEntry& entry) {
    Book(entry, periodEnd, true);
    entry.clock_start = std::max(entry.clock_start, periodEnd);
  };
  // These are the lots without a place in the collector's table; those with one were closed by
  // BookLotsToPeriodEnd, so no stay is booked twice.
  for (const auto& [lotId, entry] : lots_) close(*entry);
  for (auto& [lotId, parts] : split_parts_) {
    for (WorkcenterLotEntry* part : parts) close(*part);
  }
  // A split adds a lot and a merge takes one away, but neither changes the wafer sum below. Scraps
  // after the unload are taken out of the scrap figure because the completion already removed
  // them. For example, 4 at the start + 3 arrivals + 1 split - 1 merge - 1 withdrawn - 2 completed
  // leaves 4 lots.
  end_wip_lots_ = start_wip_lots_ + arrival_lots_ + split_count_ + split_wo_merge_lots_ -
                  merge_count_ - (scrapped_lots_ - scrapped_lots_unloaded_) - withdrawn_lots_ -
                  completedLots;
  end_wip_wafers_ = start_wip_wafers_ + arrival_wafers_ -
                    (scrapped_wafers_ - scrapped_wafers_unloaded_) - withdrawn_wafers_ -
                    completedWafers;
}

void WorkcenterStatInfo::ResetPeriod() {
  // The end WIP has to be copied before the next lines clear it; it is the base of the next
  // period's balance.
  start_wip_lots_ = end_wip_lots_;
  start_wip_wafers_ = end_wip_wafers_;
  end_wip_lots_ = end_wip_wafers_ = withdrawn_lots_ = withdrawn_wafers_ = 0;
  scrapped_lots_ = scrapped_wafers_ = scrapped_count_ = 0;
  scrapped_lots_unloaded_ = scrapped_wafers_unloaded_ = 0;
  skipped_lots_ = skipped_wafers_ = arrival_lots_ = arrival_wafers_ = 0;
  split_wo_merge_lots_ = split_count_ = merge_count_ = 0;
  main_process_wafers_ = main_process_wafers_non_opt_ = hold_count_ = 0;
  hold_seconds_ = lot_seconds_ = wafer_seconds_ = 0;
}

// ---- Collector

WorkcenterStat::WorkcenterStat(const std::string& outputFolder)
    : workcenter_file_(outputFolder, "stat_workcenter"),
      eqpt_file_(outputFolder, "stat_workcenter_eqpt") {}

WorkcenterStatInfo* WorkcenterStat::FindUnindexed(int32_t workCenterId) const {
  // The ordered map holds every centre, whatever its id, so it answers for ids the index cannot
  // take.
  const auto it = workcenters_.find(workCenterId);
  return it == workcenters_.end() ? nullptr : it->second.get();
}

void WorkcenterStat::SetWorkcenterOutput(bool on) {
  workcenter_file_.SetOutput(on);
  eqpt_file_.SetOutput(on);
  if (!on) return;
  WriteHeader();
  WriteEqptHeader();
}

void WorkcenterStat::WriteHeader() {
  // The flow columns come first and the centre's own after them, in the order AddWorkcenterRow
  // fills the cells. A change to either list must be made in both places.
  workcenter_file_.WriteHeader(JoinColumnNames(FlowRowCells::COLUMNS) + ',' +
                               JoinColumnNames(kWorkcenterOwnColumns));
}

void WorkcenterStat::WriteEqptHeader() {
  eqpt_file_.WriteHeader(JoinColumnNames(kWorkcenterEqptColumns));
}

WorkcenterLotEntry* WorkcenterStat::AcquireLotEntry(int32_t wafers, int64_t clockStart,
                                                    int64_t arrivalTime) {
  // Serves split parts. The entry then belongs to the centre's split_parts_ list until
  // TakeSplitPart hands it to a caller, who has to release it to the pool.
  WorkcenterLotEntry* entry = entry_pool_.Acquire();
  entry->wafers = wafers;
  entry->clock_start = clockStart;
  entry->arrival_time = arrivalTime;
  return entry;
}

const WorkcenterLotEntry* WorkcenterStat::FindLotEntry(int32_t workCenterId,
                                                       int32_t lotId) const {
  const WorkcenterStatInfo* center = GetWorkcenterStatInfo(workCenterId);
  return center != nullptr ? FindAt(*center, lotId) : nullptr;
}

void WorkcenterStat::BookLotsToPeriodEnd(int64_t periodEnd) {
  // Waiting load starts must reach their equipment records before any row is written, or they
  // would slip into a later period. A second call with the same period end adds nothing: the
  // starts are cleared and the clock starts have already moved up.
  places_.ForEachFirstPlace([periodEnd](WorkcenterStatInfo& center, WorkcenterLotEntry& entry) {
    WorkcenterEqptStatInfo::CountStart(entry);
    center.Book(entry, periodEnd, true);
    entry.clock_start = std::max(entry.clock_start, periodEnd);
  });
  // Lots a centre keeps in its own map are booked with its row; only their
  // starts are counted here, before any centre's equipment rows.
  for (auto& [id, center] : workcenters_) {
    for (const auto& [lotId, entry] : center->lots_) WorkcenterEqptStatInfo::CountStart(*entry);
  }
}

WorkcenterStatInfo& WorkcenterStat::CreateCenter(int32_t workCenterId,
                                                const std::string& workCenterName) {
  // The map owns the record, while the index, the equipment records and the lot places refer to it
  // by address. CenterOf comes here after a lookup found none; replacing an existing record would
  // leave those pointers dangling.
  std::unique_ptr<WorkcenterStatInfo>& slot = workcenters_[workCenterId];
  slot = std::make_unique<WorkcenterStatInfo>(workCenterName);
  workcenters_by_id_.Set(workCenterId, slot.get());
  return *slot;
}

WorkcenterLotEntry* WorkcenterStat::TakeSplitPart(WorkcenterStatInfo& center, int32_t lotId) {
  return TakeLastSplitPart(center.split_parts_, lotId);
}

// ---- Lot events

void WorkcenterStat::InsertLot(int32_t workCenterId, int32_t lotId, int32_t waferQty,
                               int64_t clockStart, int64_t arrivalTime, bool beforeStart,
                               const std::string& workCenterName) {
  WorkcenterStatInfo& center = CenterOf(workCenterId, workCenterName);
  if (FindAt(center, lotId) != nullptr) return;  // a lot still in WIP counts once
  WorkcenterLotEntry* entry = NewLotAt(center, lotId);
  // The clock start and the arrival can differ. With statistics starting at 1000 and a lot that
  // arrived at 400, WIP time runs from 1000, but the cycle time at the unload still runs from 400,
  // and the lot counts as start WIP.
  entry->wafers = waferQty;
  entry->clock_start = clockStart;
  entry->arrival_time = arrivalTime;
  if (beforeStart) {
    ++center.start_wip_lots_;
    center.start_wip_wafers_ += waferQty;
  } else {
    ++center.arrival_lots_;
    center.arrival_wafers_ += waferQty;
  }
}

void WorkcenterStat::SetStartLoadTime(int32_t workCenterId, int32_t eqptId, int32_t lotId,
                                      const std::string& eqptName, int64_t holdSeconds,
                                      int32_t loadedWafers, int64_t time) {
  WorkcenterStatInfo* center = GetWorkcenterStatInfo(workCenterId);
  if (center == nullptr) return;
  WorkcenterEqptStatInfo* found = FindEqpt(*center, eqptId);
  WorkcenterLotEntry* entry = FindAt(*center, lotId);
  // This return comes before a record is made, so a load of a lot that is not in WIP here adds no
  // equipment row.
  if (entry == nullptr) return;
  if (found == nullptr) {
    auto record = std::make_unique<WorkcenterEqptStatInfo>(eqptName, center);
    // The plain pointer is taken before ownership moves into the map. It stays valid when the map
    // shifts its elements, since the record itself does not move.
    found = record.get();
    center->eqpts_.Put(eqptId, std::move(record));
    if (IdIndex<WorkcenterEqptStatInfo>::Indexable(eqptId)) {
      const auto slot = static_cast<size_t>(eqptId);
      if (slot >= first_eqpt_records_.size()) first_eqpt_records_.resize(slot + 1);
      // The first centre to see the equipment keeps the slot. For any later centre the comparison
      // in FindEqpt fails and the lookup goes to that centre's own map.
      if (first_eqpt_records_[slot].center == nullptr) first_eqpt_records_[slot] = {found, center};
    }
  }
  // The start waits in the lot's entry, with the wafers it starts with:
  // the unload, which reads the equipment's record anyway, counts it there
  // (or the period end, or the lot's leaving), so that the load start
  // reads the lot's place alone.
  WorkcenterEqptStatInfo::CountStart(*entry);
  // Must run before started_wafers is set below, so that the start counts the loaded wafers. An
  // entry of 25 loaded with 20 waits as a start of 20.
  center->TakeWafers(*entry, loadedWafers, time);
  // An earlier start that was still waiting has just been counted with its own wafers, so a second
  // load before an unload does not overwrite it.
  entry->started_at = found;
  entry->started_wafers = entry->wafers;
  if (holdSeconds > 0) {
    ++center->hold_count_;
    center->hold_seconds_ += holdSeconds;
  }
}

void WorkcenterStat::SetCompletedLotInfo(int32_t workCenterId, int32_t eqptId, int32_t lotId,
                                         int64_t time, int64_t queueTime, int64_t processTime,
                                         int32_t waferQty, bool mainProcess, bool optionalStep) {
  WorkcenterStatInfo* center = GetWorkcenterStatInfo(workCenterId);
  if (center == nullptr) return;
  // The place and the equipment record were asked for by the caller
  // (PrefetchCompletion), before its other lookups.
  WorkcenterEqptStatInfo* eqpt = FindEqpt(*center, eqptId);
  WorkcenterLotEntry* entry = FindAt(*center, lotId);
  if (entry == nullptr) return;
  // Settles the wafer count first, as the booking, the completed wafers and the removal below all
  // rely on the entry.
  center->TakeWafers(*entry, waferQty, time);
  // If TakeWafers has just booked the stay and moved the clock start to time, the difference here
  // is 0 and nothing is counted twice.
  if (entry->wafers > 0) center->Book(*entry, time);
  if (mainProcess) {
    center->main_process_wafers_ += waferQty;
    if (!optionalStep) center->main_process_wafers_non_opt_ += waferQty;
  }
  if (eqpt != nullptr) {
    WorkcenterEqptStatInfo& record = *eqpt;
    ++record.completed_lots_;
    // Uses the entry's count, not waferQty: when the unload names 0 for unknown, TakeWafers leaves
    // the entry as it was and its wafers are counted.
    record.completed_wafers_ += entry->wafers;
    // Each completion must add one sample to all three sums, because completed_lots_ serves as
    // their common count. The cycle time runs from the arrival, as period ends move the clock
    // start.
    record.process_.Add(processTime);
    record.queue_.Add(queueTime);
    record.cycle_.Add(TimeDiff(time, entry->arrival_time));
  } else {
    consoleWrite("Trace Management [WorkcenterStat]: Set Completed Lot Info: Eqpt id cannot be "
                 "found: " +
                 std::to_string(eqptId) + "|" + center->GetName() + "," + TimeToString(time) +
                 "\n");
  }
  // Comes last because it gives the entry back. It also counts the load start that waits in the
  // entry, which is where an ordinary load and unload within one period gets its start counted.
  RemoveLotAt(*center, lotId, entry);
}

void WorkcenterStat::SetSplitLot(int32_t workCenterId, int32_t lotId, int32_t keptWafers,
                                 int64_t time) {
  WorkcenterStatInfo* center = GetWorkcenterStatInfo(workCenterId);
  if (center == nullptr) return;
  WorkcenterLotEntry* found = FindAt(*center, lotId);
  if (found == nullptr) return;
  WorkcenterLotEntry& entry = *found;
  // Booked with the full count, before the wafers are divided. A time before the clock start gives
  // a negative amount here, as forwardOnly is not set.
  if (time != entry.clock_start) center->Book(entry, time);
  // A lot of 25 that keeps 10 parks a part of 15. The part inherits the lot's arrival time, so its
  // later cycle time covers the stay before the split.
  const int32_t splitOff = entry.wafers - keptWafers;
  if (splitOff > 0)
    center->split_parts_[lotId].push_back(AcquireLotEntry(splitOff, time, entry.arrival_time));
  entry.clock_start = time;
  entry.wafers = keptWafers;
  // The split changes no wafer total, so no arrival is booked; this counter alone adds the extra
  // lot to the end WIP.
  ++center->split_count_;
}

void WorkcenterStat::SetMergeLot(int32_t workCenterId, int32_t lotId, int32_t mergedWafers,
                                 int64_t time) {
  WorkcenterStatInfo* center = GetWorkcenterStatInfo(workCenterId);
  if (center == nullptr) return;
  WorkcenterLotEntry* part = TakeSplitPart(*center, lotId);
  if (part == nullptr) return;
  // What the merge brings beyond the wafers the part was parked with
  // arrives now.
  const int32_t merged = mergedWafers > 0 ? mergedWafers : part->wafers;
  // The parked wafers are in the WIP already, so only the difference arrives: a part parked with 5
  // that merges with 8 adds 3.
  center->arrival_wafers_ += merged - part->wafers;
  if (WorkcenterLotEntry* found = FindAt(*center, lotId)) {
    // The lot takes the part's wafers and, as the part may be older than
    // the lot's own stay, its arrival.
    WorkcenterLotEntry& entry = *found;
    // The lot's stay is booked with its own wafers before the merged ones join, so these weigh in
    // from now on.
    center->Book(entry, time);
    entry.wafers += merged;
    entry.arrival_time = part->arrival_time;
    entry.clock_start = time;
    ++center->merge_count_;
    entry_pool_.Release(part);
  } else {
    // The lot left meanwhile: the part stays on as the lot, its stay so far
    // booked with the wafers it was parked with.
    center->Book(*part, time, true);
    // The new entry may sit in the lot's place instead of the pool, so the part is copied over and
    // released afterwards rather than handed on.
    WorkcenterLotEntry* entry = NewLotAt(*center, lotId);
    entry->wafers = merged;
    entry->clock_start = std::max(part->clock_start, time);
    entry->arrival_time = part->arrival_time;
    entry_pool_.Release(part);
  }
}

void WorkcenterStat::SendSplitPart(int32_t splitWorkCenterId, int32_t workCenterId,
                                   int32_t lotId, int32_t mergedWafers, int64_t time,
                                   const std::string& workCenterName) {
  if (splitWorkCenterId == workCenterId) {
    SetMergeLot(workCenterId, lotId, mergedWafers, time);
    return;
  }
  WorkcenterStatInfo* from = GetWorkcenterStatInfo(splitWorkCenterId);
  if (from == nullptr) return;
  WorkcenterLotEntry* part = TakeSplitPart(*from, lotId);
  if (part == nullptr) return;
  // The split counted the part as one more lot here; it leaves with its
  // stay so far, as a lot taken elsewhere does.
  from->Book(*part, time, true);
  // Takes back the lot the split added here. A part parked with 5 and sent on with 8 withdraws 5
  // wafers from this centre and arrives with 8 at the other.
  ++from->withdrawn_lots_;
  from->withdrawn_wafers_ += part->wafers;

  WorkcenterStatInfo& center = CenterOf(workCenterId, workCenterName);
  const int32_t merged = mergedWafers > 0 ? mergedWafers : part->wafers;
  // The wafers arrive whether or not the lot is here already; arrival_lots_ grows just in the
  // branch where it is not, so the lot counts once.
  center.arrival_wafers_ += merged;
  if (WorkcenterLotEntry* found = FindAt(center, lotId)) {
    // The lot is counted here already: it books its stay so far and takes
    // the wafers.
    WorkcenterLotEntry& entry = *found;
    center.Book(entry, time);
    entry.wafers += merged;
    entry.clock_start = time;
  } else {
    // An arrival here: its cycle time runs from now.
    ++center.arrival_lots_;
    WorkcenterLotEntry* entry = NewLotAt(center, lotId);
    entry->wafers = merged;
    entry->clock_start = time;
    entry->arrival_time = time;
  }
  // Released at the end because the part's wafer count is still read when the merged count is
  // chosen.
  entry_pool_.Release(part);
}

void WorkcenterStat::SplitOffWafers(int32_t workCenterId, int32_t lotId, int32_t wafers,
                                    int64_t time, bool beforeStart) {
  WorkcenterStatInfo* center = GetWorkcenterStatInfo(workCenterId);
  if (center == nullptr) return;
  WorkcenterLotEntry* found = FindAt(*center, lotId);
  // A request for more wafers than the lot holds is refused whole. Taking all of them is allowed
  // and leaves the entry with 0 wafers.
  if (found == nullptr || wafers <= 0 || wafers > found->wafers) return;
  WorkcenterLotEntry& entry = *found;
  if (time != entry.clock_start) center->Book(entry, time);
  entry.clock_start = time;
  entry.wafers -= wafers;
  // The wafers come off the figure they entered with. If 10 of 25 start wafers are split off, 15
  // remain as start WIP, and the new lot's own arrival brings the 10 back into the balance.
  if (beforeStart)
    center->start_wip_wafers_ -= wafers;
  else
    center->arrival_wafers_ -= wafers;
}

void WorkcenterStat::SetScrappedLot(int32_t workCenterId, int32_t lotId, int32_t scrappedWafers,
                                    int64_t time, bool lotEmptied) {
  WorkcenterStatInfo* center = GetWorkcenterStatInfo(workCenterId);
  if (center == nullptr) return;
  WorkcenterLotEntry* found = FindAt(*center, lotId);
  if (found == nullptr) {
    // The scrap of the step the lot was just unloaded from: the completion
    // took the wafers out of the WIP here, so it is counted here and kept
    // out of the WIP balance.
    center->scrapped_wafers_ += scrappedWafers;
    // Raising both figures keeps the WIP balance unchanged, since AddPeriodEndTime subtracts their
    // difference.
    center->scrapped_wafers_unloaded_ += scrappedWafers;
    ++center->scrapped_count_;
    // lotEmptied is needed here because there is no entry to tell. With an entry, its remaining
    // count decides instead.
    if (lotEmptied) {
      ++center->scrapped_lots_;
      ++center->scrapped_lots_unloaded_;
    }
    return;
  }
  WorkcenterLotEntry& entry = *found;
  const int32_t remaining = entry.wafers - scrappedWafers;
  // A scrap larger than the entry is dropped before any counter or clock has moved, so the wafer
  // count cannot fall below 0.
  if (remaining < 0) return;
  center->Book(entry, time);
  center->scrapped_wafers_ += scrappedWafers;
  entry.wafers = remaining;
  entry.clock_start = time;
  ++center->scrapped_count_;
  if (remaining == 0) ++center->scrapped_lots_;  // the entry stays, with no wafer
}

void WorkcenterStat::RemoveLot(int32_t workCenterId, int32_t lotId, int64_t time) {
  WorkcenterStatInfo* center = GetWorkcenterStatInfo(workCenterId);
  if (center == nullptr) return;
  WorkcenterLotEntry* entry = FindAt(*center, lotId);
  if (entry == nullptr) return;
  center->Book(*entry, time, true);
  ++center->withdrawn_lots_;
  // The wafers must be read before RemoveLotAt gives the entry back.
  center->withdrawn_wafers_ += entry->wafers;
  RemoveLotAt(*center, lotId, entry);
}

// ---- Period end and the files

struct WorkcenterStat::Totals {
  // These are copies, so they outlive the reset of the equipment records and can still feed the
  // centre's end WIP and row.
  int32_t started_lots = 0;
  int32_t completed_lots = 0;
  int32_t started_wafers = 0;
  int32_t completed_wafers = 0;
  // The samples of all the work centre's equipment put together.
  SampleAggregate<int64_t> cycle_times;
  SampleAggregate<int64_t> queue_times;
  SampleAggregate<int64_t> process_times;
};

void WorkcenterStat::ProcessPeriodEnd(int64_t periodStart, int64_t periodEnd,
                                      int64_t periodLength, bool statisticsReset,
                                      int32_t periodNumber, int64_t statStart, int64_t simEnd) {
  ++period_end_count_;
  last_period_ = {periodStart, periodEnd, periodLength, statisticsReset, periodNumber};
  // AddWorkcenterRow appends one record per centre, so the list must start empty for each period
  // end.
  kpis_.clear();
  // Whole seconds per work centre: booking these first cannot show.
  BookLotsToPeriodEnd(periodEnd);
  for (auto& [id, center] : workcenters_) {
    // The equipment goes first because the end WIP needs its completed totals, and the row in turn
    // needs the end WIP.
    const Totals totals = ProcessEqptWorkcenter(*center, last_period_, statisticsReset);
    center->AddPeriodEndTime(periodEnd, totals.completed_lots, totals.completed_wafers);
    AddWorkcenterRow(*center, totals, last_period_, statStart, simEnd);
    // Must follow the row, which reads the counters. Without a reset they run on, and the next end
    // WIP is worked out again from the same start WIP and the longer flow.
    if (statisticsReset) center->ResetPeriod();
  }
  // Each file is written once per period end, the equipment rows of every
  // work centre together: where a row lands does not depend on when the
  // buffer is written.
  eqpt_file_.Flush();
  workcenter_file_.Flush();
  IpcChannel::Instance().PushWorkcenterKPI(kpis_);
}

WorkcenterStat::Totals WorkcenterStat::ProcessEqptWorkcenter(const WorkcenterStatInfo& center,
                                                             const StatPeriod& period,
                                                             bool reset) {
  Totals totals;
  const std::string number = IntToString(period.number);
  const std::string shownStart = TimeToString(period.start + 1);
  const std::string shownEnd = TimeToString(period.end + 1);
  for (const auto& [eqptId, record] : center.eqpts_) {
    // The centre is const, but its pointers lead to records that can be changed, which lets the
    // reset below clear them.
    WorkcenterEqptStatInfo& e = *record;
    totals.started_lots += e.started_lots_;
    totals.completed_lots += e.completed_lots_;
    totals.started_wafers += e.started_wafers_;
    totals.completed_wafers += e.completed_wafers_;
    const SampleAggregate<int64_t> cycleTimes = e.CycleTimes();
    const SampleAggregate<int64_t> queueTimes = e.QueueTimes();
    const SampleAggregate<int64_t> processTimes = e.ProcessTimes();
    // Samples are merged rather than means averaged, so equipment with more completions weighs
    // more in the centre's figures.
    totals.cycle_times.Merge(cycleTimes);
    totals.queue_times.Merge(queueTimes);
    totals.process_times.Merge(processTimes);

    row_.clear();
    for (const std::string* cell : std::initializer_list<const std::string*>{
             &number, &shownStart, &shownEnd, &e.name, &center.GetName()}) {
      row_ += *cell;
      row_ += ',';
    }
    for (int32_t value :
         {e.started_lots_, e.started_wafers_, e.completed_lots_, e.completed_wafers_}) {
      // Twelve characters hold any int32_t, whose longest text is 11 with the sign; to_chars adds
      // no terminator.
      char digits[12];
      row_.append(digits, std::to_chars(digits, digits + sizeof digits, value).ptr);
      row_ += ',';
    }
    // Drops the last comma, because AddMinuteCells starts each cell with one of its own.
    row_.pop_back();
    AddMinuteCells(row_, cycleTimes);
    AddMinuteCells(row_, queueTimes);
    AddMinuteCells(row_, processTimes);
    eqpt_file_.AppendRow(row_);
    // Runs after the totals and the row have read the record.
    if (reset) e.ResetPeriod();
  }
  return totals;
}

void WorkcenterStat::AddWorkcenterRow(const WorkcenterStatInfo& c, const Totals& t,
                                      const StatPeriod& period, int64_t statStart,
                                      int64_t simEnd) {
  // With statistics from 0, a run ending at 7200 and a period end at 3600, the first row shows 0
  // to 3601 and the second 3601 to 7200.
  const int64_t shownStart = period.start == statStart ? period.start : period.start + 1;
  const int64_t shownEnd = period.end == simEnd ? period.end : period.end + 1;
  const double avgHold =
      c.hold_count_ >= 1 ? static_cast<double>(c.hold_seconds_) / c.hold_count_ : 0.0;

  FlowRowFigures f;
  f.period_number = period.number;
  f.period_length = period.length;
  f.shown_start = shownStart;
  f.shown_end = shownEnd;
  // The name and the three sample sets are passed by address, so the centre and the totals must
  // outlive the Fill call.
  f.name = &c.GetName();
  f.started_lots = t.started_lots;
  f.started_wafers = t.started_wafers;
  f.completed_lots = t.completed_lots;
  f.completed_wafers = t.completed_wafers;
  f.cycle_times = &t.cycle_times;
  f.queue_times = &t.queue_times;
  f.process_times = &t.process_times;
  f.wip_lot_seconds = c.lot_seconds_;
  f.wip_wafer_seconds = c.wafer_seconds_;
  f.start_wip_lots = c.start_wip_lots_;
  f.start_wip_wafers = c.start_wip_wafers_;
  f.end_wip_lots = c.end_wip_lots_;
  f.end_wip_wafers = c.end_wip_wafers_;
  f.scrapped_lots = c.scrapped_lots_;
  f.scrapped_wafers = c.scrapped_wafers_;
  f.scrap_count = c.scrapped_count_;
  f.arrival_lots = c.arrival_lots_;
  f.arrival_wafers = c.arrival_wafers_;
  f.skipped_lots = c.skipped_lots_;
  f.skipped_wafers = c.skipped_wafers_;
  f.split_wo_merge_lots = c.split_wo_merge_lots_;
  f.main_process_wafers = c.main_process_wafers_;
  row_.clear();
  StatRowCells<COLUMN_COUNT> cells(row_);
  // Fill writes the shared flow cells first; the four cells after it must stay in the order of
  // kWorkcenterOwnColumns.
  FlowRowCells::Fill(f, cells);
  cells.Int(c.main_process_wafers_non_opt_);
  // One operand is widened first so that the sum is formed in 64 bits and cannot overflow an
  // int32_t.
  cells.Int(int64_t{c.split_count_} + c.split_wo_merge_lots_);
  cells.Int(c.hold_count_);
  // Holds are kept in seconds and shown in minutes: two holds of 300 seconds in total average 150,
  // shown as 2.5 minutes.
  cells.Fixed2(avgHold / 60.0);
  cells.Close();
  workcenter_file_.AppendRow(row_);

  WorkcenterKpi& kpi = kpis_.emplace_back();
  // The KPI takes its values from the cells just written, so the agent and the file agree. row_
  // must stay untouched until the last View below.
  kpi.workcenter_ = cells.View(FlowRowCells::NAME);
  kpi.period_start_time_ = FormatTimeUtc(shownStart);
  kpi.period_end_time_ = FormatTimeUtc(shownEnd);
  kpi.started_lot_count_ = cells.View(FlowRowCells::STARTED_LOTS);
  kpi.started_wafers_ = cells.View(FlowRowCells::STARTED_WAFERS);
  FlowRowCells::CopyKpiCells(cells, kpi);
  kpi.avg_wip_lots_ = cells.View(FlowRowCells::AVG_WIP_LOTS);
  kpi.avg_wip_wafers_ = cells.View(FlowRowCells::AVG_WIP_WAFERS);
  kpi.arrival_lots_ = cells.View(FlowRowCells::ARRIVAL_LOTS);
  kpi.arrival_wafers_ = cells.View(FlowRowCells::ARRIVAL_WAFERS);
}

void WorkcenterStat::AppendToFile() {
  ++append_count_;
  // ProcessPeriodEnd flushes its own rows, so this writes whatever was added since; the call is
  // counted even when no row waits.
  workcenter_file_.Flush();
}

void WorkcenterStat::AppendEqptToFile() {
  ++eqpt_append_count_;
  eqpt_file_.Flush();
}
