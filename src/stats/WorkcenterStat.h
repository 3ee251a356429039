#pragma once
// Work-centre statistics: per work centre (the WORK_CENTER value of a step,
// id -1 for steps without one) the lots and wafers in WIP with their
// time-weighted average, arrivals, withdrawals, scraps, splits, merges, holds
// before loading and main-process completions; per work centre and equipment
// the load starts, completions and cycle, queue and process times. At each
// period end one row per work centre goes to "stat_workcenter_N.csv", one per
// work centre and equipment to "stat_workcenter_eqpt_N.csv", and one KPI
// record per work centre to the external agent.
//
// A lot is in WIP at a work centre from its arrival until its unload
// completes there or another alternative takes it; a scrap never ends it.
// Parts split off a lot wait under the lot's id until a merge brings the
// newest back.
//
// Statistics thread during the run; simulation thread in the end report and
// the final appends. No lock. Once the entry pool and the lot maps are warm,
// no lot event allocates and none looks a name up.
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "ipc/WorkcenterKpi.h"
#include "stats/IdIndex.h"
#include "stats/NumberedStatFile.h"
#include "stats/PrefetchLines.h"
#include "stats/RecyclingPool.h"
#include "stats/SampleAggregate.h"
#include "stats/SmallIdMap.h"
#include "stats/LotIdTable.h"
#include "stats/LotPlaceTable.h"
#include "stats/StatPeriod.h"

struct WorkcenterEqptStatInfo;

// One lot (or a part split off it) in WIP at a work centre.
struct WorkcenterLotEntry {
  int32_t wafers = 0;
  bool pool_in_use = false;
  uint32_t pool_slot = 0;
  int32_t started_wafers = 0;  // the wafers of the load start that waits
  int64_t clock_start = 0;   // WIP time is booked from here
  int64_t arrival_time = 0;  // the arrival record's time; cycle times run from here
  // The equipment whose load start of the lot waits to be counted there,
  // or null.
  WorkcenterEqptStatInfo* started_at = nullptr;
  void Reset() {
    wafers = 0;
    started_wafers = 0;
    clock_start = 0;
    arrival_time = 0;
    started_at = nullptr;
  }
};

class WorkcenterStatInfo;

// One equipment as seen from one work centre. Samples in seconds.
//
// A load start reads and writes the record's first line, an unload its
// first two: the rows show the time samples' total, mean and spread, never
// their largest, and every completion adds one of each, so they share the
// completion count and keep only their sums. The name, which only the
// period end reads, comes last.
struct alignas(64) WorkcenterEqptStatInfo {
  WorkcenterEqptStatInfo(std::string eqptName, const WorkcenterStatInfo* from)
      : center(from), name(std::move(eqptName)) {}
  void ResetPeriod();
  // Counts the entry's load start here if it waits.
  static void CountStart(WorkcenterLotEntry& entry) {
    if (WorkcenterEqptStatInfo* at = entry.started_at) {
      ++at->started_lots_;
      at->started_wafers_ += entry.started_wafers;
      entry.started_at = nullptr;
    }
  }

  SampleAggregate<int64_t> CycleTimes() const { return cycle_.With(completed_lots_); }
  SampleAggregate<int64_t> QueueTimes() const { return queue_.With(completed_lots_); }
  SampleAggregate<int64_t> ProcessTimes() const { return process_.With(completed_lots_); }

  const WorkcenterStatInfo* center;  // the work centre it is seen from
  int32_t started_lots_ = 0;
  int32_t completed_lots_ = 0;
  int32_t started_wafers_ = 0;
  int32_t completed_wafers_ = 0;
  SampleSums<int64_t> cycle_;
  SampleSums<int64_t> queue_;
  SampleSums<int64_t> process_;
  std::string name;
};

// The record of one work centre.
class WorkcenterStatInfo {
 public:
  explicit WorkcenterStatInfo(std::string name) : name_(std::move(name)) {}

  const std::string& GetName() const { return name_; }

  // Adds the entry's WIP time from its clock start to time (possibly
  // negative or 0; with forwardOnly, only a positive one).
  void Book(const WorkcenterLotEntry& entry, int64_t time, bool forwardOnly = false);
  // The lot's wafers become those a load or an unload names, which the
  // centre's tools count, when they differ (and are known, above 0): a split
  // at a sampled step gives the lot back the wafers the sample left out, a
  // sampled merge step runs fewer than the merge sent on. The stay so far is
  // booked with the old count, and the difference arrives (or, below 0,
  // leaves), so that the WIP still adds up.
  void TakeWafers(WorkcenterLotEntry& entry, int32_t wafers, int64_t time);
  // Every entry of lots_ and every split part books up to the period end
  // (only forward) and restarts there, or keeps a later start; the end WIP
  // follows from the period's flow. The lots the collector keeps by lot id
  // are booked by WorkcenterStat::BookLotsToPeriodEnd.
  void AddPeriodEndTime(int64_t periodEnd, int32_t completedLots, int32_t completedWafers);
  // The end WIP becomes the start WIP and the period's counters start again;
  // lots, split parts and equipment records stay.
  void ResetPeriod();

  int32_t start_wip_lots_ = 0;  // arrived before the statistics start, or the last end WIP
  int32_t start_wip_wafers_ = 0;
  int32_t end_wip_lots_ = 0;
  int32_t end_wip_wafers_ = 0;
  int32_t withdrawn_lots_ = 0;  // taken at another alternative
  int32_t withdrawn_wafers_ = 0;
  int32_t scrapped_lots_ = 0;  // scraps that left no wafer
  int32_t scrapped_wafers_ = 0;
  int32_t scrapped_count_ = 0;
  // The part of the two above that came after the lot's unload here: shown,
  // but out of the WIP already.
  int32_t scrapped_lots_unloaded_ = 0;
  int32_t scrapped_wafers_unloaded_ = 0;
  int32_t skipped_lots_ = 0;  // no event moves the three below
  int32_t skipped_wafers_ = 0;
  int32_t split_wo_merge_lots_ = 0;
  int32_t arrival_lots_ = 0;
  int32_t arrival_wafers_ = 0;
  int32_t split_count_ = 0;
  int32_t merge_count_ = 0;  // parts merged back into a lot still here
  int32_t main_process_wafers_ = 0;
  int32_t main_process_wafers_non_opt_ = 0;
  int32_t hold_count_ = 0;  // load starts of lots held at their step
  int64_t hold_seconds_ = 0;
  int64_t lot_seconds_ = 0;
  int64_t wafer_seconds_ = 0;

  // Lots here that the collector's table of lot places keeps no place of
  // here: by lot id; entries of the pool.
  LotIdTable<WorkcenterLotEntry*> lots_;
  // Parts split off a lot and not merged back, oldest first, by lot id.
  std::map<int32_t, std::vector<WorkcenterLotEntry*>> split_parts_;
  // By equipment id, in ascending id. A work centre's tools are a few dozen
  // at most and every load start and unload looks one up: a sorted vector
  // reads them from one block.
  SmallIdMap<std::unique_ptr<WorkcenterEqptStatInfo>> eqpts_;

 private:
  std::string name_;
};

class WorkcenterStat {
 public:
  static constexpr size_t COLUMN_COUNT = 37;
  static constexpr size_t EQPT_COLUMN_COUNT = 18;

  explicit WorkcenterStat(const std::string& outputFolder);
  WorkcenterStat(const WorkcenterStat&) = delete;
  WorkcenterStat& operator=(const WorkcenterStat&) = delete;

  // Null for a work centre no lot arrived at. Inline: every lot step asks
  // several times, and the index answers in a read.
  WorkcenterStatInfo* GetWorkcenterStatInfo(int32_t workCenterId) const {
    if (IdIndex<WorkcenterStatInfo>::Indexable(workCenterId))
      return workcenters_by_id_.Find(workCenterId);
    return FindUnindexed(workCenterId);
  }
  size_t GetWorkcenterCount() const { return workcenters_.size(); }

  // One switch for both files; on, it writes both headers (replacing file
  // number 0 of each).
  void SetWorkcenterOutput(bool on);
  bool IsOutputOn() const { return workcenter_file_.IsOutputOn(); }
  void WriteHeader();
  void WriteEqptHeader();

  // statStart and simEnd decide the shown bounds of the work-centre rows: a
  // period starting at the statistics start shows it unchanged, a later one
  // its start plus a second; likewise the end against the end of the run.
  // The equipment rows always show both plus a second.
  void ProcessPeriodEnd(int64_t periodStart, int64_t periodEnd, int64_t periodLength,
                        bool statisticsReset, int32_t periodNumber, int64_t statStart,
                        int64_t simEnd);
  // Write the rows still waiting (the end of the run).
  void AppendToFile();
  void AppendEqptToFile();

  // ---- Lot events. lotId: the root lot id. clockStart: the record time
  // raised to the statistics start; beforeStart: the record is earlier.
  void InsertLot(int32_t workCenterId, int32_t lotId, int32_t waferQty, int64_t clockStart,
                 int64_t arrivalTime, bool beforeStart, const std::string& workCenterName);
  // Asks the cache for the lot's place, which an arrival and a load start
  // of the lot read; a hint only.
  void PrefetchLot(int32_t lotId) const { places_.Prefetch(lotId); }
  // Asks the cache for what a load start reads: the lot's place and the
  // equipment's slot of the first centres' records. A hint only.
  void PrefetchLoadStart(int32_t lotId, int32_t eqptId) const {
    PrefetchLot(lotId);
    if (const auto slot = static_cast<size_t>(eqptId); slot < first_eqpt_records_.size())
      PrefetchLine(&first_eqpt_records_[slot]);
  }
  // holdSeconds: the lot's hold time at its current step. loadedWafers: what
  // the load names (0 or less: unknown), at time; the start counts these
  // (see WorkcenterStatInfo::TakeWafers).
  void SetStartLoadTime(int32_t workCenterId, int32_t eqptId, int32_t lotId,
                        const std::string& eqptName, int64_t holdSeconds,
                        int32_t loadedWafers = 0, int64_t time = 0);
  // Asks the cache for what SetCompletedLotInfo reads of the lot and the
  // equipment, for a caller with other lookups to make first. A hint only.
  void PrefetchCompletion(int32_t workCenterId, int32_t eqptId, int32_t lotId) const {
    const WorkcenterStatInfo* center = workcenters_by_id_.Find(workCenterId);
    if (center == nullptr) return;
    places_.Prefetch(lotId);
    if (const WorkcenterEqptStatInfo* eqpt = FindEqpt(*center, eqptId)) PrefetchObject(eqpt);
  }
  // waferQty: what the unload names (0 or less: unknown); the completion
  // counts these (see WorkcenterStatInfo::TakeWafers).
  void SetCompletedLotInfo(int32_t workCenterId, int32_t eqptId, int32_t lotId, int64_t time,
                           int64_t queueTime, int64_t processTime, int32_t waferQty,
                           bool mainProcess, bool optionalStep);
  // keptWafers: what stays with the lot; the rest waits as a split part.
  void SetSplitLot(int32_t workCenterId, int32_t lotId, int32_t keptWafers, int64_t time);
  // The newest split part of the lot, waiting at the work centre, comes back
  // with mergedWafers (0 or less: the part's own count) from a step of the
  // same work centre: the wafers set aside that run on as the lot, as the
  // merge record carries them. A split at a sampled step parked only what
  // the sample brought less what stayed with the lot; the difference
  // arrives now, so that the WIP adds up.
  void SetMergeLot(int32_t workCenterId, int32_t lotId, int32_t mergedWafers, int64_t time);
  // The newest split part of the lot, waiting at splitWorkCenterId, is sent
  // on from a step of workCenterId: it is withdrawn from the one with the
  // wafers it was parked with and arrives at the other with mergedWafers (as
  // above; the name makes its record if none is kept yet), where it joins
  // the lot if the lot is there. With the same work centre, SetMergeLot.
  void SendSplitPart(int32_t splitWorkCenterId, int32_t workCenterId, int32_t lotId,
                     int32_t mergedWafers, int64_t time, const std::string& workCenterName);
  // A permanent split: wafers of the lot become a lot of their own, which
  // arrives here by itself. The lot books its stay so far and gives them
  // up, and the flow it came in with (start WIP with beforeStart, else the
  // arrivals) loses them, so that the new lot's arrival does not count them
  // twice.
  void SplitOffWafers(int32_t workCenterId, int32_t lotId, int32_t wafers, int64_t time,
                      bool beforeStart);
  // A scrap of the lot while it is in WIP at the work centre counts against
  // its entry. A step's scrap comes right after the lot's unload, whose
  // completion took the lot out of the WIP: it counts at the work centre
  // and stays out of the WIP balance. lotEmptied: the lot has no wafer
  // left.
  void SetScrappedLot(int32_t workCenterId, int32_t lotId, int32_t scrappedWafers, int64_t time,
                      bool lotEmptied);
  // The lot was taken at another alternative: it leaves this work centre.
  void RemoveLot(int32_t workCenterId, int32_t lotId, int64_t time);

  // Counts every load start that waits, and books every lot kept by lot
  // id at its work centre up to the period end (only forward) and restarts
  // it there; ProcessPeriodEnd does it before any work centre's rows.
  void BookLotsToPeriodEnd(int64_t periodEnd);
  // The entry of the lot in WIP at the work centre, or null.
  const WorkcenterLotEntry* FindLotEntry(int32_t workCenterId, int32_t lotId) const;

  // Lot entries in use: those the table of lot places keeps and those of
  // the pool.
  size_t GetEntriesInUse() const { return entry_pool_.InUseCount() + places_.ClaimedCount(); }
  size_t GetEntriesOwned() const { return entry_pool_.OwnedCount(); }
  const NumberedStatFile& GetWorkcenterFile() const { return workcenter_file_; }
  const NumberedStatFile& GetEqptFile() const { return eqpt_file_; }
  // The KPI records of the last period end, one per work centre in id order.
  const std::vector<WorkcenterKpi>& GetLastKpis() const { return kpis_; }
  int32_t GetPeriodEndCount() const { return period_end_count_; }
  const StatPeriod& GetLastPeriod() const { return last_period_; }
  // Calls of AppendToFile and AppendEqptToFile.
  int32_t GetAppendCount() const { return append_count_; }
  int32_t GetEqptAppendCount() const { return eqpt_append_count_; }

 private:
  struct Totals;
  // An id outside the index (steps without a work centre ask with -1).
  WorkcenterStatInfo* FindUnindexed(int32_t workCenterId) const;
  WorkcenterLotEntry* AcquireLotEntry(int32_t wafers, int64_t clockStart, int64_t arrivalTime);
  // The work centre's record, made under the name when there is none.
  WorkcenterStatInfo& CenterOf(int32_t workCenterId, const std::string& workCenterName) {
    WorkcenterStatInfo* found = GetWorkcenterStatInfo(workCenterId);
    return found != nullptr ? *found : CreateCenter(workCenterId, workCenterName);
  }
  WorkcenterStatInfo& CreateCenter(int32_t workCenterId, const std::string& workCenterName);
  // The newest split part of the lot waiting at the centre, taken off its
  // list; null when there is none.
  static WorkcenterLotEntry* TakeSplitPart(WorkcenterStatInfo& center, int32_t lotId);
  WorkcenterLotEntry* FindAt(const WorkcenterStatInfo& center, int32_t lotId) const {
    return places_.Find(center, lotId);
  }
  // The lot comes to the centre, which does not hold it yet: its new entry,
  // kept in the lot's place when that is free, else from the pool.
  WorkcenterLotEntry* NewLotAt(WorkcenterStatInfo& center, int32_t lotId) {
    WorkcenterLotEntry* entry = places_.Claim(center, lotId);
    if (entry == nullptr) {
      entry = entry_pool_.Acquire();
      places_.Put(center, lotId, entry);
    }
    return entry;
  }
  // The lot, which the centre holds with this entry, leaves it.
  void RemoveLotAt(WorkcenterStatInfo& center, int32_t lotId, WorkcenterLotEntry* entry) {
    WorkcenterEqptStatInfo::CountStart(*entry);
    if (!places_.Erase(center, lotId)) entry_pool_.Release(entry);
  }
  // The equipment's record at the centre, or null. The record itself is
  // not read: a load start only names it in the lot's entry.
  WorkcenterEqptStatInfo* FindEqpt(const WorkcenterStatInfo& center, int32_t eqptId) const {
    // A negative id turns into a slot past the table.
    const auto slot = static_cast<size_t>(eqptId);
    if (slot < first_eqpt_records_.size() && first_eqpt_records_[slot].center == &center)
      return first_eqpt_records_[slot].record;
    const std::unique_ptr<WorkcenterEqptStatInfo>* found = center.eqpts_.Find(eqptId);
    return found != nullptr ? found->get() : nullptr;
  }
  // Adds the work centre's equipment rows and sums them up.
  Totals ProcessEqptWorkcenter(const WorkcenterStatInfo& center, const StatPeriod& period,
                               bool reset);
  void AddWorkcenterRow(const WorkcenterStatInfo& center, const Totals& totals,
                        const StatPeriod& period, int64_t statStart, int64_t simEnd);

  NumberedStatFile workcenter_file_;
  NumberedStatFile eqpt_file_;
  RecyclingPool<WorkcenterLotEntry> entry_pool_;
  LotPlaceTable<WorkcenterStatInfo, WorkcenterLotEntry, &WorkcenterStatInfo::lots_> places_;
  std::map<int32_t, std::unique_ptr<WorkcenterStatInfo>> workcenters_;
  IdIndex<WorkcenterStatInfo> workcenters_by_id_;
  // Every load start and unload looks up its equipment's record, and a
  // work centre may have hundreds of tools: by equipment id (indexable ids
  // only), the first centre's record of each tool with that centre, one
  // slot read. An equipment seen from a second centre is found in that
  // centre's own map.
  struct FirstEqptRecord {
    WorkcenterEqptStatInfo* record = nullptr;
    const WorkcenterStatInfo* center = nullptr;  // null: no record yet
  };
  std::vector<FirstEqptRecord> first_eqpt_records_;
  std::vector<WorkcenterKpi> kpis_;
  std::string row_;  // reused for every row
  int32_t period_end_count_ = 0;
  StatPeriod last_period_;
  int32_t append_count_ = 0;
  int32_t eqpt_append_count_ = 0;
};
