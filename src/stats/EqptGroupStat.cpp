/*
 * Turns lot events and equipment state minutes into counters and samples per group, and at a
 * period end into one CSV row and one KPI record for each group. An event finds its group, then
 * the lot's record, which lies in a place shared by all groups or in the group's own map. Handlers
 * that split, merge or remove a lot first book the time since interval_start, so that lot- and
 * wafer-seconds use the wafer count that held during it. A period end closes the open intervals of
 * all groups, then writes each row and, if asked, resets that group.
 */
#include "stats/EqptGroupStat.h"

#include <array>
#include <string_view>

#include "ipc/IpcChannel.h"
#include "kernel/Console.h"
#include "platform/TimeText.h"
#include "stats/SplitPartLists.h"
#include "stats/StatUtil.h"

namespace {

// The position of a name is the index of its cell in AppendRow, so a column that is added or moved
// has to change in both places. "AvgWIPLots", for example, stands at index 20 and is filled by
// c[20].
constexpr std::array<std::string_view, EqptGroupStat::COLUMN_COUNT> kEqptGroupColumns = {
    "PeriodNumber",       "PeriodStartTime",        "PeriodEndTime",
    "EquipmentGroup",     "StartedLots",            "StartedWafers",
    "CompletedLots",      "CompletedWafers",        "ScrappedCount",
    "ScrappedWafers",     "TotalCycleTime",         "AvgCycleTime",
    "StdDevCycleTime",    "TotalQueueTime",         "AvgQueueTime",
    "StdDevQueueTime",    "AvgProcTime",            "StdDevProcessTime",
    "NoOperatorIdleTime", "NoReticleIdleTime",      "AvgWIPLots",
    "AvgWIPWafers",       "TotalEqptGroupProdTime", "TotalProdTime",
    "PROD(%)",            "TotalSDTime",            "SD(%)",
    "TotalUDTime",        "UD(%)",                  "TotalEngrTime",
    "ENGR(%)",            "TotalIdleTime",          "IDLE(%)",
    "TotalSetupTime",     "TotalLoad/UnloadTime",   "AvgBatchSize",
    "StdDevBatchSize",    "MaxBatchSize",           "NoOfBatchFormed",
    "AvgTrainSize",       "MaxTrainSize",           "PartialCompleteLot",
    "StartWIPLots",       "StartWIPWafers",         "EndWIPLots",
    "EndWIPWafers",       "ArrivalLots",            "ArrivalWafers",
    "EqptQty",            "Fab",                    "VALID_STAT",
    "TotalOperationTime", "TotalAvailProdLossTime", "AvgBatchEfficiency",
    "TotalTravelTime",    "AvgTravelTime",          "TotalNSTime",
    "NST(%)",             "AvgIntervalTime",        "UTIL(%)",
    "StdDevEqptUtil",     "TotalCRTime",            "CR(%)",
    "TotalProcTime"};

constexpr std::string_view kEqptGroupTrace = "Trace Management [EqptGroupStat]: ";

}  // namespace

// ---- A group's lots

EqptGroupLotRecord* const* EqptGroupLots::Find(int32_t lotId) const {
  return places_->FindEntry(*group_, lotId);
}

// The shared place is asked first. The wider lookup runs only when outside_ says that the group's
// own map holds something, so the usual miss of an arriving lot costs a single lookup.
bool EqptGroupLots::Contains(int32_t lotId) const {
  if (places_->FindInPlace(*group_, lotId) != nullptr) return true;
  return outside_ != 0 && places_->FindEntry(*group_, lotId) != nullptr;
}

// The second half of EqptGroupStat::FindLot, for a lot that was not in its place. This lookup can
// move the lot into a place that has become free, so it changes the table as well as reading it.
EqptGroupLotRecord* EqptGroupLots::FindOutsidePlace(int32_t lotId) {
  if (outside_ == 0) return nullptr;
  EqptGroupLotRecord* record = places_->FindSettling(*group_, lotId);
  // Found outside the place, and in the place now: it moved there.
  if (record != nullptr && places_->FindInPlace(*group_, lotId) != nullptr) --outside_;
  return record;
}

EqptGroupLotRecord* EqptGroupLots::Claim(int32_t lotId) {
  EqptGroupLotRecord* record = places_->Claim(*group_, lotId);
  // Counted on success only. After a null the caller goes on to Put, which counts the lot itself.
  if (record != nullptr) ++size_;
  return record;
}

void EqptGroupLots::Put(int32_t lotId, EqptGroupLotRecord* record) {
  places_->Put(*group_, lotId, record);
  // Asked after storing, because the table decides where the record goes and only one outside the
  // place belongs in outside_.
  if (places_->FindInPlace(*group_, lotId) == nullptr) ++outside_;
  ++size_;
}

// The lot must be held: both counts drop without a lookup that could fail.
bool EqptGroupLots::Erase(int32_t lotId) {
  --size_;
  // Has to run before the table erases the lot. Afterwards no lot would be found in its place, and
  // one that had been there would lower outside_ by mistake.
  if (outside_ != 0 && places_->FindInPlace(*group_, lotId) == nullptr) --outside_;
  return places_->Erase(*group_, lotId);
}

// ---- Group record

void EqptGroupStatInfo::BookInterval(EqptGroupLotRecord& record, int64_t time) {
  const int64_t d = TimeDiff(time, record.interval_start);
  // A lot booked ahead of its arrival (a start-of-run lot arriving after the
  // run started) books nothing and keeps its arrival.
  if (d < 0) return;
  // The wafers weigh the interval: 25 wafers over 60 seconds add 60 lot-seconds and 1500
  // wafer-seconds. An interval of zero adds no sample.
  if (d > 0) {
    lot_seconds_.Add(d);
    wafer_seconds_.Add(d * record.wafers);
  }
  record.interval_start = time;
}

void EqptGroupStatInfo::TakeWafers(EqptGroupLotRecord& record, int32_t wafers, int64_t time) {
  if (wafers <= 0 || wafers == record.wafers) return;
  BookInterval(record, time);
  // A record of 25 wafers whose load names 20 adds -5 to the arrivals, and the end WIP falls by 5.
  arrived_wafers_ += wafers - record.wafers;
  record.wafers = wafers;
}

void EqptGroupStatInfo::CloseWipIntervals(int64_t time) {
  for (const auto& [lotId, record] : other_lots_) BookInterval(*record, time);
  // Parked parts lie in neither the shared places nor other_lots_, so without this walk their
  // wafers would drop out of the WIP time while they wait for the merge.
  for (auto& [lotId, parts] : split_offs_) {
    for (EqptGroupLotRecord* part : parts) BookInterval(*part, time);
  }
  // What was there or came in, less what left. With 3 lots at the start, 5 arrived, 1 split off, 4
  // completed and 1 merged back, 1 + 3 + 5 - 0 - 4 - 1 leaves 4.
  end_wip_lots_ =
      split_lots_ + start_lots_ + arrived_lots_ - removed_lots_ - completed_lots_ - merged_lots_;
  // Splits need no term here, since the parked wafers still belong to the group. Where a merge
  // brings back another number than was parked, SetMergeLot corrects the arrivals instead.
  end_wip_wafers_ = start_wafers_ + arrived_wafers_ - removed_wafers_ - completed_wafers_;
}

void EqptGroupStatInfo::ResetPeriod() {
  // The carry-over comes first because the end WIP fields are zeroed below. The lot records are
  // left alone: closing the intervals has moved their interval_start to the period end, and the
  // new period books from there.
  start_lots_ = end_wip_lots_;
  start_wafers_ = end_wip_wafers_;
  started_lots_ = completed_lots_ = started_wafers_ = completed_wafers_ = 0;
  scrapped_lots_ = scrapped_wafers_ = partial_lots_ = partial_wafers_ = 0;
  arrived_lots_ = arrived_wafers_ = removed_lots_ = removed_wafers_ = 0;
  split_lots_ = merged_lots_ = end_wip_lots_ = end_wip_wafers_ = 0;
  for (SampleAggregate<int64_t>* samples :
       {&lot_seconds_, &wafer_seconds_, &cycle_times_, &queue_times_, &process_times_,
        &travel_times_, &interval_times_})
    samples->Clear();
  batch_sizes_.Clear();
  batch_efficiencies_.Clear();
  utilisations_.Clear();
  sd_minutes_ = ud_minutes_ = eng_minutes_ = idle_minutes_ = nst_minutes_ = cr_minutes_ = 0.0;
  production_minutes_ = handling_minutes_ = prod_loss_minutes_ = 0.0;
}

// ---- Registration and the record pool

EqptGroupStat::EqptGroupStat(const std::string& outputFolder)
    : group_file_(outputFolder, "stat_eqptgroup.csv") {}

void EqptGroupStat::AddEqptGroup(int32_t groupId, const std::string& groupName,
                                 const std::string& fabName) {
  if (groups_.count(groupId) != 0) return;
  // groups_ owns the record and the index keeps a bare pointer to it. The pointer stays good
  // because the record sits behind a unique_ptr and groups are not erased.
  auto group = std::make_unique<EqptGroupStatInfo>(groupId, groupName, fabName, places_);
  groups_by_id_.Set(groupId, group.get());
  // One id that the index cannot hold is enough to make GetEqptGroupStatInfo search the map after
  // a miss in the index.
  if (!IdIndex<EqptGroupStatInfo>::Indexable(groupId)) has_unindexed_ = true;
  groups_.emplace(groupId, std::move(group));
}

EqptGroupStatInfo* EqptGroupStat::FindUnindexed(int32_t groupId) const {
  // An id that the index could hold but did not find was never registered, so the map need not be
  // searched.
  if (IdIndex<EqptGroupStatInfo>::Indexable(groupId)) return nullptr;
  const auto it = groups_.find(groupId);
  return it == groups_.end() ? nullptr : it->second.get();
}

EqptGroupLotRecord* EqptGroupStat::GetLotRecord() {
  EqptGroupLotRecord* record;
  if (free_lot_records_.empty()) {
    record = &lot_records_.emplace_back();
  } else {
    record = free_lot_records_.back();
    free_lot_records_.pop_back();
    *record = EqptGroupLotRecord{};
  }
  // The mark by which ReleaseLotRecord tells a first return from a second one. Records kept in a
  // lot's place do not pass through here and are counted by the table.
  record->in_use = true;
  ++records_in_use_;
  return record;
}

void EqptGroupStat::ReleaseLotRecord(EqptGroupLotRecord* record) {
  if (record == nullptr) return;
  // Read before the wipe below, which clears in_use too.
  const bool inUse = record->in_use;
  *record = EqptGroupLotRecord{};
  if (!inUse) {
    // Stacking it again would hand one record to two lots.
    consoleWrite("reset: " + std::to_string(records_in_use_) + "\n");
    return;
  }
  --records_in_use_;
  free_lot_records_.push_back(record);
}

EqptGroupLotRecord* EqptGroupStat::NewLot(EqptGroupStatInfo& group, int32_t lotId) {
  // A record claimed here belongs to the lot's place. Only when the place is not to be had does
  // the pool supply one, and DropLot has to tell the two apart again.
  EqptGroupLotRecord* record = group.lots_.Claim(lotId);
  if (record == nullptr) {
    record = GetLotRecord();
    group.lots_.Put(lotId, record);
  }
  return record;
}

void EqptGroupStat::DropLot(EqptGroupStatInfo& group, int32_t lotId,
                            EqptGroupLotRecord* record) {
  // Erase answers true when the record lay in the lot's place and went with it, so only a pooled
  // record is handed back. Either way the caller must not use the record after this call.
  if (!group.lots_.Erase(lotId)) ReleaseLotRecord(record);
}

// ---- Lot events

void EqptGroupStat::AddLot(int32_t groupId, int32_t key, int32_t wafers, int64_t time,
                           int64_t clamped, bool beforeStart) {
  EqptGroupStatInfo* group = GetEqptGroupStatInfo(groupId);
  if (group == nullptr || group->lots_.Contains(key)) return;  // counted once per stay
  EqptGroupLotRecord* record = NewLot(*group, key);
  // WIP time runs from the clamped time, queue and cycle time from the real arrival. A lot that
  // arrived at 900 with statistics starting at 1000 gets interval_start 1000 and queue_start 900.
  record->interval_start = clamped;
  record->queue_start = time;
  record->wafers = wafers;
  // The lot enters the flow on exactly one side, start WIP or arrivals; CloseWipIntervals adds the
  // two, so counting it in both would leave a lot behind after its unload.
  if (beforeStart) {
    ++group->start_lots_;
    group->start_wafers_ += wafers;
  } else {
    ++group->arrived_lots_;
    group->arrived_wafers_ += wafers;
  }
}

void EqptGroupStat::SetStartLoadedTime(int32_t groupId, int32_t lotId, int32_t wafers,
                                       int64_t time, int64_t travelTime) {
  EqptGroupStatInfo* group = GetEqptGroupStatInfo(groupId);
  if (group == nullptr) {
    consoleWrite(std::string(kEqptGroupTrace) +
                 "Set Start Loaded Time, Equipment Group Id cannot be found: " +
                 std::to_string(groupId) + "\n");
    return;
  }
  int64_t travel = travelTime;
  if (EqptGroupLotRecord* record = FindLot(*group, lotId)) {
    // A lot loading again after an interruption travelled to the step once.
    if (record->loaded) travel = 0;
    record->loaded = true;
    const int64_t queueTime = TimeDiff(time, record->queue_start);
    if (queueTime < 0) {
      consoleWrite(std::string(kEqptGroupTrace) + "Set Start Loaded Time, QT < 0 for lot id: " +
                   std::to_string(lotId) + ", Current Time: " + TimeToString(time) +
                   ", Arrival Time: " + TimeToString(record->queue_start) + "\n");
    } else {
      group->queue_times_.Add(queueTime);
    }
    // Done before the started counts, so that started_wafers_ grows by what the load names. If the
    // load names 0 or less, the record keeps its own count and that is what starts.
    group->TakeWafers(*record, wafers, time);
    ++group->started_lots_;
    group->started_wafers_ += record->wafers;
  } else {
    consoleWrite(std::string(kEqptGroupTrace) + "Set Start Loaded Time,Lot ID cannot be found: " +
                 std::to_string(lotId) + "," + group->GetName() + "," + TimeToString(time) +
                 "\n");
  }
  // Reached for an unknown lot as well, whose travel still counts. A repeated load adds a sample
  // of 0, which leaves the total as it was.
  group->travel_times_.Add(travel);
}

void EqptGroupStat::SetCompletedLoadTime(int32_t groupId, int32_t lotId, int32_t wafers,
                                         int64_t time, bool completion, bool beforeStart) {
  EqptGroupStatInfo* group = GetEqptGroupStatInfo(groupId);
  if (group == nullptr) return;
  if (!completion && beforeStart) {
    // Already processing when the statistics started: present from then on.
    // A record the group holds already starts again; its lot was counted
    // when the record was made (some tools report the lot's arrival before
    // the start as well), so only a change in its wafers counts here.
    EqptGroupLotRecord* record = FindLot(*group, lotId);
    if (record != nullptr) {
      // Only the difference enters the start WIP: a lot counted with 24 wafers and now named with
      // 25 adds 1.
      group->start_wafers_ += wafers - record->wafers;
      // The mark has to survive the wipe because the group goes on holding the record. Otherwise a
      // pooled record would later look as if it had been returned already and would not go back on
      // the free stack.
      const bool inUse = record->in_use;
      *record = EqptGroupLotRecord{};
      record->in_use = inUse;
    } else {
      record = NewLot(*group, lotId);
      ++group->start_lots_;
      group->start_wafers_ += wafers;
    }
    // All three clocks start at the given time, so the cycle and process times of such a lot
    // measure nothing that lies before it.
    record->interval_start = record->queue_start = record->process_start = time;
    record->wafers = wafers;
    return;
  }
  EqptGroupLotRecord* record = FindLot(*group, lotId);
  if (record == nullptr) {
    consoleWrite(std::string(kEqptGroupTrace) + "Set Completed Load Time: Lot id cannot be found: " +
                 std::to_string(lotId) + "," + group->GetName() + "\n");
    return;
  }
  // A process_start of 0 means that no start was recorded. A completion then adds no sample,
  // rather than a span counted from time zero.
  if (!completion) {
    record->process_start = time;
  } else if (record->process_start != 0) {
    group->process_times_.Add(TimeDiff(time, record->process_start));
  }
}

void EqptGroupStat::SetCompleteIntervalTime(int32_t groupId, int32_t lotId, int64_t time) {
  EqptGroupStatInfo* group = GetEqptGroupStatInfo(groupId);
  if (group == nullptr) return;
  if (const EqptGroupLotRecord* record = FindLot(*group, lotId))
    group->interval_times_.Add(TimeDiff(time, record->process_start));
}

void EqptGroupStat::SetPartialCompleteLot(int32_t groupId, int32_t lotId, int64_t time) {
  EqptGroupStatInfo* group = GetEqptGroupStatInfo(groupId);
  if (group == nullptr) return;
  EqptGroupLotRecord* record = FindLot(*group, lotId);
  if (record == nullptr) return;
  const int64_t d = TimeDiff(time, record->interval_start);
  group->lot_seconds_.Add(d);
  group->wafer_seconds_.Add(d * record->wafers);
  // The lot stays in the group, so its interval restarts here and the rest of its stay is booked
  // from this instant on. The partial counts below do not enter the end WIP sum.
  record->interval_start = time;
  group->cycle_times_.Add(TimeDiff(time, record->queue_start));
  ++group->partial_lots_;
  group->partial_wafers_ += record->wafers;
}

void EqptGroupStat::SetCompletedLot(int32_t groupId, int32_t lotId, int32_t wafers,
                                    int64_t time) {
  EqptGroupStatInfo* group = GetEqptGroupStatInfo(groupId);
  if (group == nullptr) return;
  EqptGroupLotRecord* record = FindLot(*group, lotId);
  if (record == nullptr) {
    consoleWrite(std::string(kEqptGroupTrace) + "Set Completed Load Time: Lot id cannot be found: " +
                 std::to_string(lotId) + "," + group->GetName() + "\n");
    return;
  }
  // Settles the wafers first, so that what completes matches what arrived. A record of 20 with an
  // unload naming 25 adds 5 to the arrivals and completes 25, which leaves none of this lot in the
  // end WIP.
  group->TakeWafers(*record, wafers, time);
  // If TakeWafers has just booked the stay up to this time, d is 0 and the sums below do not grow.
  const int64_t d = TimeDiff(time, record->interval_start);
  group->lot_seconds_.Add(d);
  group->wafer_seconds_.Add(d * record->wafers);
  group->cycle_times_.Add(TimeDiff(time, record->queue_start));
  ++group->completed_lots_;
  group->completed_wafers_ += record->wafers;
  // Comes last, since dropping the lot ends the use of the record read above.
  DropLot(*group, lotId, record);
}

void EqptGroupStat::SetEndHoldLotTime(int32_t groupId, int32_t key, int64_t time) {
  EqptGroupStatInfo* group = GetEqptGroupStatInfo(groupId);
  if (group == nullptr) {
    consoleWrite(std::string(kEqptGroupTrace) +
                 "SetEndHoldLotTime, Equipment Group Id cannot be found: " +
                 std::to_string(groupId) + "\n");
    return;
  }
  if (EqptGroupLotRecord* record = FindLot(*group, key)) {
    // Only the queue clock moves, so queue and cycle times start at the end of the hold.
    // interval_start runs on, because the lot was part of the WIP while it was held.
    record->queue_start = time;
    return;
  }
  consoleWrite(std::string(kEqptGroupTrace) + "SetEndHoldLotTime,Lot ID cannot be found: " +
               std::to_string(key) + "," + group->GetName() + "," + TimeToString(time) + "\n");
}

void EqptGroupStat::RemoveLot(int32_t groupId, int32_t lotId, int64_t time) {
  EqptGroupStatInfo* group = GetEqptGroupStatInfo(groupId);
  if (group == nullptr) return;
  EqptGroupLotRecord* record = FindLot(*group, lotId);
  if (record == nullptr) return;
  group->BookInterval(*record, time);
  // The lot leaves as removed and not as completed: the WIP sums lose it, but it gives no cycle
  // time sample and does not show among the completed lots.
  ++group->removed_lots_;
  group->removed_wafers_ += record->wafers;
  DropLot(*group, lotId, record);
}

void EqptGroupStat::SetSplitLot(int32_t groupId, int32_t lotId, int32_t remainingWafers,
                                int64_t time) {
  EqptGroupStatInfo* group = GetEqptGroupStatInfo(groupId);
  if (group == nullptr) return;
  EqptGroupLotRecord* record = FindLot(*group, lotId);
  if (record == nullptr) return;
  if (time != record->interval_start) {
    const int64_t d = TimeDiff(time, record->interval_start);
    group->lot_seconds_.Add(d);
    group->wafer_seconds_.Add(d * record->wafers);
  }
  // With 25 wafers of which 10 remain, a part of 15 is parked. No arrival is counted, because the
  // 10 and the 15 are the same 25 that came in; only the number of lots grows by one.
  const int32_t splitOff = record->wafers - remainingWafers;
  if (splitOff > 0) {
    EqptGroupLotRecord* part = GetLotRecord();
    part->interval_start = time;
    // The part inherits the arrival of its lot. Should the lot be gone by the time of a merge in
    // the same group, the part takes over as its record and its cycle time still starts at the
    // original arrival.
    part->queue_start = record->queue_start;
    part->wafers = splitOff;
    group->split_offs_[lotId].push_back(part);
    ++group->split_lots_;
  }
  record->interval_start = time;
  record->wafers = remainingWafers;
}

void EqptGroupStat::SetMergeLot(int32_t groupId, int32_t lotId, int32_t wafers,
                                int64_t time) {
  EqptGroupStatInfo* group = GetEqptGroupStatInfo(groupId);
  if (group == nullptr) return;
  // The held-aside wafers wait at the split step's group, which need not be
  // the merge step's: then they leave the one and arrive at the other.
  // Merges are rare, so the groups are searched.
  EqptGroupStatInfo* source = group;
  // The merge step's own group is asked first. Failing that, the first other group in ascending id
  // that holds a part of this lot supplies it.
  EqptGroupLotRecord* part = TakeLastSplitPart(group->split_offs_, lotId);
  for (auto it = groups_.begin(); part == nullptr && it != groups_.end(); ++it) {
    if (it->second.get() == group) continue;
    part = TakeLastSplitPart(it->second->split_offs_, lotId);
    if (part != nullptr) source = it->second.get();
  }
  if (part == nullptr) return;
  // Booked at the group where the wafers waited, with the count that was parked there. The part
  // has already been taken out of split_offs_, so no later period end would book this time.
  source->BookInterval(*part, time);
  // The part holds what the split step's arrival brought less what stayed
  // with the lot; a step that ran fewer wafers than the lot has (a sampled
  // step) brought fewer than were set aside. From here the lot runs on with
  // the wafers the merge names, and its loads and unloads count those: what
  // the group did not count of them arrives now, so that its WIP still adds
  // up.
  const int32_t merged = wafers > 0 ? wafers : part->wafers;
  const bool moved = source != group;
  // Take a part of 5 wafers and a merge that names 7. If the part moves, the source loses one lot
  // and 5 wafers while 7 wafers arrive here; within one group only the missing 2 arrive.
  if (moved) {
    ++source->merged_lots_;  // the split counted it as one more lot
    source->removed_wafers_ += part->wafers;
    group->arrived_wafers_ += merged;
  } else {
    group->arrived_wafers_ += merged - part->wafers;
  }
  if (EqptGroupLotRecord* record = FindLot(*group, lotId)) {
    // The lot keeps its queue and process starts and takes the wafers back;
    // the split counted one more lot, the merge one less.
    group->BookInterval(*record, time);
    // Added after the lot's own time is booked with its old count. The waiting time of the
    // returning wafers was booked through the part, so they weigh in the lot only from now on.
    record->wafers += merged;
    ReleaseLotRecord(part);
    // For a part that moved, the source has counted the merge already.
    if (!moved) ++group->merged_lots_;
  } else {
    // The lot left meanwhile: the part becomes its record.
    if (moved) {
      // An arrival at this group: it queues from now.
      part->queue_start = time;
      part->process_start = 0;
      ++group->arrived_lots_;
    }
    part->wafers = merged;
    // In the same group merged_lots_ stays as it is here. The original lot was counted out when it
    // left, and the extra lot that the split counted is the one that goes on.
    group->lots_.Put(lotId, part);
  }
}

void EqptGroupStat::SplitOffWafers(int32_t groupId, int32_t lotId, int32_t wafers, int64_t time,
                                   bool beforeStart) {
  EqptGroupStatInfo* group = GetEqptGroupStatInfo(groupId);
  if (group == nullptr) return;
  EqptGroupLotRecord* record = FindLot(*group, lotId);
  // An unknown lot or a count outside 1 to the lot's wafers changes nothing. Splitting off exactly
  // all of them is accepted and leaves the lot present with 0 wafers.
  if (record == nullptr || wafers <= 0 || wafers > record->wafers) return;
  group->BookInterval(*record, time);
  record->wafers -= wafers;
  // beforeStart must name the side on which the lot came in. For a lot that arrived with 25 and
  // gives up 10, the arrivals drop to 15, and the new lot's own arrival brings them back to 25.
  if (beforeStart)
    group->start_wafers_ -= wafers;
  else
    group->arrived_wafers_ -= wafers;
}

void EqptGroupStat::SetScrappedLot(int32_t groupId, int32_t wafers) {
  EqptGroupStatInfo* group = GetEqptGroupStatInfo(groupId);
  if (group == nullptr) return;
  ++group->scrapped_lots_;
  group->scrapped_wafers_ += wafers;
}

void EqptGroupStat::AddEqptStateTime(int32_t groupId, double production, double sd, double ud,
                                     double eng, double idle, double nst, double handling,
                                     double prodLoss, double cr,
                                     std::span<const int32_t> batchSizes,
                                     std::span<const double> batchEfficiencies) {
  EqptGroupStatInfo* group = GetEqptGroupStatInfo(groupId);
  if (group == nullptr) return;
  group->production_minutes_ += production;
  group->sd_minutes_ += sd;
  group->ud_minutes_ += ud;
  group->eng_minutes_ += eng;
  group->idle_minutes_ += idle;
  group->nst_minutes_ += nst;
  group->handling_minutes_ += handling;
  group->prod_loss_minutes_ += prodLoss;
  group->cr_minutes_ += cr;
  // One sample for each call: 300 minutes of production and 100 idle give 75 percent. With neither
  // there is nothing to divide by and no sample. AppendRow uses these samples for the spread only;
  // the group's utilisation comes from its totals.
  if (production + idle > 0.0)
    group->utilisations_.Add(production / (production + idle) * 100.0);
  for (int32_t size : batchSizes) group->batch_sizes_.Add(size);
  for (double efficiency : batchEfficiencies) group->batch_efficiencies_.Add(efficiency);
}

// ---- Period end and the file

void EqptGroupStat::WriteHeader() {
  std::string line;
  for (std::string_view column : kEqptGroupColumns) {
    // An empty line marks the first column, which works because the first name is not empty.
    if (!line.empty()) line += ',';
    line += column;
  }
  group_file_.WriteHeader(line);
}

void EqptGroupStat::ProcessPeriodEnd(int64_t periodStart, int64_t periodEnd,
                                     int64_t periodLength, bool statisticsReset,
                                     int32_t periodNumber, int64_t statStart, int64_t simEnd) {
  ++period_end_count_;
  last_period_ = {periodStart, periodEnd, periodLength, statisticsReset, periodNumber};
  kpis_.clear();
  // Must come before the rows, which read the end WIP and the lot- and wafer-seconds that it
  // completes.
  CloseWipIntervals(periodEnd);
  for (auto& [groupId, group] : groups_) {
    AppendRow(*group, last_period_, statStart, simEnd);
    // Follows the group's row, as it clears what the row reads. Without a reset the counters and
    // samples keep growing across period ends.
    if (statisticsReset) group->ResetPeriod();
  }
  consoleWrite("Eqpt Group Stat: " + std::to_string(groups_.size()) + "\n");
  group_file_.Flush();
  IpcChannel::Instance().PushEquipmentGroupKPI(kpis_);
}

void EqptGroupStat::CloseWipIntervals(int64_t time) {
  // The shared places are walked once for all groups, and each group then adds its own map and its
  // parked parts. A second call with the same time books nothing more, because the first one moved
  // the intervals up to it.
  places_.ForEachFirstPlace([time](EqptGroupStatInfo& group, EqptGroupLotRecord& record) {
    group.BookInterval(record, time);
  });
  for (auto& [groupId, group] : groups_) group->CloseWipIntervals(time);
}

void EqptGroupStat::AppendRow(const EqptGroupStatInfo& g, const StatPeriod& period,
                              int64_t statStart, int64_t simEnd) {
  // Only the shown bounds shift; the averages divide by period.length. A period from 3600 to 7200
  // in the middle of the run is shown as 3601 to 7201.
  const int64_t shownStart = period.start == statStart ? period.start : period.start + 1;
  const int64_t shownEnd = period.end == simEnd ? period.end : period.end + 1;

  // The seven states that make up the operating time, in row order.
  const double operation = g.idle_minutes_ + g.production_minutes_ + g.eng_minutes_ +
                           g.sd_minutes_ + g.ud_minutes_ + g.nst_minutes_ + g.cr_minutes_;
  // A group without state time still gets its row, with state minutes and shares of 0 and FALSE
  // under VALID_STAT. The check also keeps the shares from dividing by zero.
  const bool valid = operation > 0.0;
  auto minutes = [valid](double value) { return DoubleToString(valid ? value : 0.0); };
  auto share = [valid, operation](double value) {
    return DoubleToString(valid ? value / operation * 100.0 : 0.0);
  };
  // Utilisation sets production against production plus idle, while PROD(%) sets it against all
  // seven states. With 300 minutes of production, 100 idle and 200 of ud they come to 75 and 50.
  const double busyOrIdle = g.idle_minutes_ + g.production_minutes_;
  const double utilisation =
      valid && busyOrIdle > 0.0 ? g.production_minutes_ / busyOrIdle * 100.0 : 0.0;
  const double length = static_cast<double>(period.length);
  // Lot-seconds over the period's length give the average number of lots present: two lots that
  // stay 1800 seconds each in a period of 3600 give 1. A period without length gives 0.
  auto perSecond = [length](double total) { return length > 0.0 ? total / length : 0.0; };

  std::array<std::string, COLUMN_COUNT> c;
  c[0] = IntToString(period.number);
  c[1] = TimeToString(shownStart);
  c[2] = TimeToString(shownEnd);
  c[3] = g.GetName();
  c[4] = IntToString(g.started_lots_);
  c[5] = IntToString(g.started_wafers_);
  c[6] = IntToString(g.completed_lots_);
  c[7] = IntToString(g.completed_wafers_);
  c[8] = IntToString(g.scrapped_lots_);
  c[9] = IntToString(g.scrapped_wafers_);
  c[10] = MinutesText(static_cast<double>(g.cycle_times_.Total()));
  c[11] = MinutesText(g.cycle_times_.Mean());
  c[12] = MinutesText(g.cycle_times_.StdDev());
  c[13] = MinutesText(static_cast<double>(g.queue_times_.Total()));
  c[14] = MinutesText(g.queue_times_.Mean());
  c[15] = MinutesText(g.queue_times_.StdDev());
  c[16] = MinutesText(g.process_times_.Mean());
  c[17] = MinutesText(g.process_times_.StdDev());
  c[18] = "0.00";
  c[19] = "0.00";
  c[20] = DoubleToString(perSecond(static_cast<double>(g.lot_seconds_.Total())));
  c[21] = DoubleToString(perSecond(static_cast<double>(g.wafer_seconds_.Total())));
  // c[22] stays empty.
  c[23] = minutes(g.production_minutes_);
  c[24] = share(g.production_minutes_);
  c[25] = minutes(g.sd_minutes_);
  c[26] = share(g.sd_minutes_);
  c[27] = minutes(g.ud_minutes_);
  c[28] = share(g.ud_minutes_);
  c[29] = minutes(g.eng_minutes_);
  c[30] = share(g.eng_minutes_);
  c[31] = minutes(g.idle_minutes_);
  c[32] = share(g.idle_minutes_);
  c[33] = "0.00";
  // Handling is not one of the seven states in the operating time, so it is shown even when the
  // row is not valid. The same goes for the lost production in cell 52.
  c[34] = DoubleToString(g.handling_minutes_);
  c[35] = DoubleToString(g.batch_sizes_.Mean());
  c[36] = DoubleToString(g.batch_sizes_.StdDev());
  c[37] = IntToString(g.batch_sizes_.Max());
  c[38] = Int64ToString(g.batch_sizes_.Count());
  c[39] = "0.00";
  c[40] = "0";
  c[41] = IntToString(g.partial_lots_);
  c[42] = IntToString(g.start_lots_);
  c[43] = IntToString(g.start_wafers_);
  c[44] = IntToString(g.end_wip_lots_);
  c[45] = IntToString(g.end_wip_wafers_);
  c[46] = IntToString(g.arrived_lots_);
  c[47] = IntToString(g.arrived_wafers_);
  c[48] = IntToString(g.eqpt_qty_);
  c[49] = g.GetFabName();
  c[50] = valid ? "TRUE" : "FALSE";
  c[51] = minutes(operation);
  c[52] = DoubleToString(g.prod_loss_minutes_);
  c[53] = DoubleToString(g.batch_efficiencies_.Mean());
  c[54] = MinutesText(static_cast<double>(g.travel_times_.Total()));
  c[55] = MinutesText(g.travel_times_.Mean());
  c[56] = minutes(g.nst_minutes_);
  c[57] = share(g.nst_minutes_);
  c[58] = MinutesText(g.interval_times_.Mean());
  c[59] = DoubleToString(utilisation);
  c[60] = DoubleToString(g.utilisations_.StdDev());
  c[61] = minutes(g.cr_minutes_);
  c[62] = share(g.cr_minutes_);
  c[63] = MinutesText(static_cast<double>(g.process_times_.Total()));

  // Apart from the two period times the record reuses the texts of the row, so file and KPI show
  // the same figures. A cell that gets another index above needs it here too.
  EgKpi& kpi = kpis_.emplace_back();
  kpi.eq_group_ = c[3];
  kpi.period_number_ = c[0];
  kpi.period_start_time_ = FormatTimeUtc(shownStart);
  kpi.period_end_time_ = FormatTimeUtc(shownEnd);
  kpi.started_lot_count_ = c[4];
  kpi.prod_percentage_ = c[24];
  kpi.idle_percentage_ = c[32];
  kpi.total_setup_time_ = c[33];
  kpi.avg_batch_size_ = c[35];
  kpi.std_batch_size_ = c[36];
  kpi.max_batch_size_ = c[37];
  kpi.number_of_batch_formed_ = c[38];
  kpi.avg_batch_efficiency_ = c[53];
  kpi.avg_queue_time_ = c[14];
  kpi.std_queue_time_ = c[15];
  kpi.avg_cycle_time_ = c[11];
  kpi.std_cycle_time_ = c[12];
  kpi.completed_wafers_ = c[7];
  kpi.completed_lot_count_ = c[6];
  kpi.start_wip_wafers_ = c[43];
  kpi.end_wip_wafers_ = c[45];
  kpi.total_idle_time_ = c[31];
  kpi.total_production_time_ = c[23];
  // The ud minutes alone; the sd minutes are not part of this figure.
  kpi.total_down_time_ = c[27];
  kpi.eq_count_ = c[48];

  // Cells go out in index order. The unset cell 22 is passed on as an empty text, so the ones
  // after it stay under their headers.
  for (const std::string& cell : c) group_file_.AddCell(cell);
  group_file_.EndRow();
}
