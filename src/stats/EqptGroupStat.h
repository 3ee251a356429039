#pragma once
// Equipment-group statistics: one EqptGroupStatInfo per registered group,
// "stat_eqptgroup.csv" and the group KPI records.
//
// The lot events of a group (arrival, load, process, interval, partial
// completion, unload, hold end, alternative choice, split, merge, scrap)
// move the group's counters and samples; the equipment hands over its state
// minutes through AddEqptStateTime. At each period end every group's lots
// close their WIP interval, and the group gives one row and one KPI record.
//
// Statistics thread during the run; simulation thread while the model is
// built and in the end report. No lock. Once the record pool and the lot
// maps are warm, no lot event allocates and none looks a name up.
#include <cstddef>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "ipc/EgKpi.h"
#include "stats/IdIndex.h"
#include "stats/LotIdTable.h"
#include "stats/LotPlaceTable.h"
#include "stats/PrefetchLines.h"
#include "stats/SampleAggregate.h"
#include "stats/StatOutputFile.h"
#include "stats/StatPeriod.h"

// One lot present in one group, from its arrival at the queue to its unload
// (or a part split off from it, until it merges back).
struct EqptGroupLotRecord {
  int64_t interval_start = 0;  // the lot- and wafer-seconds run from here
  int64_t queue_start = 0;     // arrival, moved by a hold end
  int64_t process_start = 0;   // 0: none yet
  int32_t wafers = 0;
  bool in_use = false;  // taken from the pool and not given back
  // The lot has loaded at this step before (its load was cut short and it
  // went back to the queue): its travel was counted then.
  bool loaded = false;
};

class EqptGroupStatInfo;
class EqptGroupLotPlaces;

// The lots one group holds, by lot id. Nearly every lot record of a step
// looks its lot up at its group, so a lot's first group keeps it in the
// lot's place of a table by lot id, the record inside the place: one line
// read. A lot queued at several groups at once is kept by the others in
// their own maps, and moves into its place once the place is free. The
// count of lots in the group's own map lies on the group's first line, so
// that a lookup that misses the place (every arrival) reads the map only
// when it holds something.
class EqptGroupLots {
 public:
  EqptGroupLots(EqptGroupStatInfo& group, EqptGroupLotPlaces& places)
      : group_(&group), places_(&places) {}

  // Where the lot's record pointer is kept, or null.
  EqptGroupLotRecord* const* Find(int32_t lotId) const;
  bool Contains(int32_t lotId) const;
  size_t Size() const { return size_; }
  // The lot's record when the group's own map holds it, or null: the
  // lookup after the lot's place was found to be another's or free. A lot
  // whose place is free moves into it.
  EqptGroupLotRecord* FindOutsidePlace(int32_t lotId);

  // The lot, not held yet, comes with a fresh record kept in its place; null
  // when the place is taken (or the id not indexed): then Put a record.
  EqptGroupLotRecord* Claim(int32_t lotId);
  // The lot, not held yet, comes with a record of the caller's.
  void Put(int32_t lotId, EqptGroupLotRecord* record);
  // The lot leaves. True when its record was kept in its place (it is gone
  // now); false when it was the caller's.
  bool Erase(int32_t lotId);

 private:
  EqptGroupStatInfo* group_;
  EqptGroupLotPlaces* places_;
  uint32_t size_ = 0;
  uint32_t outside_ = 0;  // lots in the group's own map
};

// The record of one equipment group; it starts on a cache line, so that the
// fields read together share lines.
class alignas(64) EqptGroupStatInfo {
 public:
  EqptGroupStatInfo(int32_t id, std::string name, std::string fabName,
                    EqptGroupLotPlaces& places)
      : lots_(*this, places), id_(id), name_(std::move(name)), fab_name_(std::move(fabName)) {}

  int32_t GetId() const { return id_; }
  const std::string& GetName() const { return name_; }
  const std::string& GetFabName() const { return fab_name_; }

  // Books the time since the record's interval start (when positive) as
  // lot- and wafer-seconds and restarts the interval at time; an interval
  // start after time is kept.
  void BookInterval(EqptGroupLotRecord& record, int64_t time);
  // The lot's wafers become those a load or an unload record names, which
  // the group's tools count, when they differ (and are known, above 0): a
  // split at a sampled step gives the lot back the wafers the sample left
  // out, a sampled merge step runs fewer than the merge sent on. The time so
  // far is booked with the old count, and the difference arrives (or, below
  // 0, leaves), so that the group's WIP still adds up.
  void TakeWafers(EqptGroupLotRecord& record, int32_t wafers, int64_t time);
  // The lots the group keeps in its own map and its split-off parts book
  // their time up to the period end (EqptGroupStat::CloseWipIntervals books
  // the others); the end WIP figures follow from the period's flow.
  void CloseWipIntervals(int64_t time);
  // A period end with statistics reset: the end WIP becomes the start WIP
  // and the period's counters, samples and state totals start again.
  void ResetPeriod();

  // The fields come in the order the lot events read them, so that each
  // event reads one to three neighbouring lines: the arrival line 0 alone,
  // the load start lines 0 to 2, the unload lines 0, 3 and 4, the process
  // end and the interval end lines 5 and 6 (and the process start none: the
  // lot's record lies in its place). A group's lines have mostly left the
  // cache by its next lot event.
  EqptGroupLots lots_;
  int32_t arrived_lots_ = 0;
  int32_t arrived_wafers_ = 0;
  int32_t started_lots_ = 0;
  int32_t started_wafers_ = 0;
  int32_t completed_lots_ = 0;
  int32_t completed_wafers_ = 0;
  int32_t partial_lots_ = 0;
  int32_t partial_wafers_ = 0;
  int32_t removed_lots_ = 0;
  int32_t removed_wafers_ = 0;
  // Seconds (wafer-seconds for wafer_seconds_).
  SampleAggregate<int64_t> queue_times_;
  SampleAggregate<int64_t> travel_times_;
  int32_t eqpt_qty_ = 1;
  int32_t scrapped_lots_ = 0;
  int32_t scrapped_wafers_ = 0;
  int32_t start_lots_ = 0;  // present at the period start
  int32_t start_wafers_ = 0;
  int32_t end_wip_lots_ = 0;
  int32_t end_wip_wafers_ = 0;
  int32_t split_lots_ = 0;
  // Split-off parts that joined their lot again: a split counted one more
  // lot, so its merge counts one less.
  int32_t merged_lots_ = 0;
  bool valid_ = false;
  // State totals in minutes.
  double sd_minutes_ = 0.0;
  SampleAggregate<int64_t> lot_seconds_;
  SampleAggregate<int64_t> wafer_seconds_;
  SampleAggregate<int64_t> cycle_times_;
  double ud_minutes_ = 0.0;
  SampleAggregate<int64_t> process_times_;
  SampleAggregate<int64_t> interval_times_;
  double eng_minutes_ = 0.0;
  double idle_minutes_ = 0.0;
  double nst_minutes_ = 0.0;
  double cr_minutes_ = 0.0;
  double production_minutes_ = 0.0;
  double handling_minutes_ = 0.0;  // load and unload
  double prod_loss_minutes_ = 0.0;  // available production lost

  SampleAggregate<double> utilisations_;  // percent
  SampleAggregate<int32_t> batch_sizes_;
  SampleAggregate<double> batch_efficiencies_;

  // Lots whose place another group has, by lot id; records of the pool. A
  // group's queue can hold hundreds of lots, so a hashed table; the walk at
  // the period end only sums integers, so its slot order cannot show.
  LotIdTable<EqptGroupLotRecord*> other_lots_;
  // Parts split off from a lot in the group, oldest first, by lot id.
  std::map<int32_t, std::vector<EqptGroupLotRecord*>> split_offs_;

 private:
  int32_t id_;
  std::string name_;
  std::string fab_name_;
};

class EqptGroupLotPlaces
    : public LotPlaceTable<EqptGroupStatInfo, EqptGroupLotRecord,
                           &EqptGroupStatInfo::other_lots_> {};

class EqptGroupStat {
 public:
  // Column count of "stat_eqptgroup.csv".
  static constexpr size_t COLUMN_COUNT = 64;

  explicit EqptGroupStat(const std::string& outputFolder);
  EqptGroupStat(const EqptGroupStat&) = delete;
  EqptGroupStat& operator=(const EqptGroupStat&) = delete;

  // A second registration of the same id keeps the first record.
  void AddEqptGroup(int32_t groupId, const std::string& groupName, const std::string& fabName);
  // Null for a group that was never registered. Inline: nearly every lot
  // record asks, and the index answers in a read.
  EqptGroupStatInfo* GetEqptGroupStatInfo(int32_t groupId) const {
    if (EqptGroupStatInfo* found = groups_by_id_.Find(groupId)) return found;
    // Records without a group ask with -1: no walk of the table unless an
    // id outside the index was ever registered.
    return has_unindexed_ ? FindUnindexed(groupId) : nullptr;
  }
  size_t GetGroupCount() const { return groups_.size(); }

  // A zeroed lot record from the free stack, or a new one; the pool never
  // shrinks. A record given back that is not in use prints "reset: " and the
  // number in use, and is not stacked a second time.
  EqptGroupLotRecord* GetLotRecord();
  void ReleaseLotRecord(EqptGroupLotRecord* record);
  // Records held for lots, those kept in the lots' places included.
  size_t GetRecordsInUse() const { return records_in_use_ + places_.ClaimedCount(); }
  size_t GetFreeRecordCount() const { return free_lot_records_.size(); }

  // "stat_eqptgroup.csv": its header (truncating the file) is written only
  // while the switch is on.
  void SetOutput(bool on) { group_file_.SetOutput(on); }
  bool IsOutputOn() const { return group_file_.IsOutputOn(); }
  void WriteHeader();

  // statStart and simEnd decide the shown period bounds: a period that
  // starts at the statistics start shows it unchanged, a later one its start
  // plus a second; likewise the end against the end of the run. The rows go
  // to the file and the KPI records to the external agent.
  void ProcessPeriodEnd(int64_t periodStart, int64_t periodEnd, int64_t periodLength,
                        bool statisticsReset, int32_t periodNumber, int64_t statStart,
                        int64_t simEnd);
  // Every lot still present in a group books its time up to the period
  // end, and every group its end WIP.
  void CloseWipIntervals(int64_t time);
  // The KPI records of the last period end, one per group in ascending id.
  const std::vector<EgKpi>& GetLastKpis() const { return kpis_; }

  // Asks the cache for the line where a group would find the lot, for a
  // record of the lot soon after; a hint only.
  void PrefetchLot(int32_t lotId) const { places_.Prefetch(lotId); }

  // What one kind of lot event reads of its group's record (beside the
  // lot's place, which PrefetchLot asks for).
  enum class LotEventReads : uint8_t {
    NONE,
    ARRIVAL,
    LOAD_START,
    PROCESS_END,
    INTERVAL_END,
    UNLOAD_END,
  };
  // Asks the cache for the lines of the group's record that the kind of lot
  // event reads, for a record soon after; a hint only. A group's lines have
  // mostly left the cache by its next lot event, and the handlers wait on
  // them after the lot's place. Inline: the record drain asks for nearly
  // every record.
  void PrefetchLotEvent(int32_t groupId, LotEventReads reads) const;

  // ---- Lot events. key: the lot's root lot id; clamped: the record time
  // raised to the statistics start.
  void AddLot(int32_t groupId, int32_t key, int32_t wafers, int64_t time, int64_t clamped,
              bool beforeStart);
  // wafers: what the load (or unload) record names, which the group's tools
  // count. A lot whose wafers changed since it came (0 or less: unknown)
  // takes them; see EqptGroupStatInfo::TakeWafers.
  void SetStartLoadedTime(int32_t groupId, int32_t lotId, int32_t wafers, int64_t time,
                          int64_t travelTime);
  // completion false: the process starts (beforeStart: the lot was already
  // processing when the statistics started); true: it completes.
  void SetCompletedLoadTime(int32_t groupId, int32_t lotId, int32_t wafers, int64_t time,
                            bool completion, bool beforeStart);
  void SetCompleteIntervalTime(int32_t groupId, int32_t lotId, int64_t time);
  void SetPartialCompleteLot(int32_t groupId, int32_t lotId, int64_t time);
  void SetCompletedLot(int32_t groupId, int32_t lotId, int32_t wafers, int64_t time);
  void SetEndHoldLotTime(int32_t groupId, int32_t key, int64_t time);
  // Withdraws the lot from a group of an alternative it did not take.
  void RemoveLot(int32_t groupId, int32_t lotId, int64_t time);
  // remainingWafers: what stays with the lot; the rest is parked as a part.
  void SetSplitLot(int32_t groupId, int32_t lotId, int32_t remainingWafers, int64_t time);
  // The most recent part split off from the lot joins it again. wafers: the
  // held-aside wafers that run on as the lot from the merge, as the merge
  // record carries them (0 or less: the part's own count).
  void SetMergeLot(int32_t groupId, int32_t lotId, int32_t wafers, int64_t time);
  // A permanent split: wafers of the lot become a lot of their own, which
  // arrives at the group by itself. The lot books its time so far and gives
  // them up, and the flow it came in with (start WIP with beforeStart, else
  // the arrivals) loses them, so that the new lot's arrival does not count
  // them twice.
  void SplitOffWafers(int32_t groupId, int32_t lotId, int32_t wafers, int64_t time,
                      bool beforeStart);
  // Counts the scrap only: it follows the lot's unload, which took the
  // wafers out of the group's WIP.
  void SetScrappedLot(int32_t groupId, int32_t wafers);

  // The state minutes of one equipment of the group, with the batches it
  // formed meanwhile.
  void AddEqptStateTime(int32_t groupId, double production, double sd, double ud, double eng,
                        double idle, double nst, double handling, double prodLoss, double cr,
                        std::span<const int32_t> batchSizes,
                        std::span<const double> batchEfficiencies);

  int32_t GetPeriodEndCount() const { return period_end_count_; }
  const StatPeriod& GetLastPeriod() const { return last_period_; }

 private:
  // An id outside the index, in the table.
  EqptGroupStatInfo* FindUnindexed(int32_t groupId) const;
  // Asks the collector's own table, not the group's: the group holds the
  // same table's address on its first line, which the process start, the
  // process end and the interval end read nothing else of, and reading it
  // first would put that line's miss before the lookup of the lot's place.
  EqptGroupLotRecord* FindLot(EqptGroupStatInfo& group, int32_t lotId) {
    if (EqptGroupLotRecord* record = places_.FindInPlace(group, lotId)) [[likely]]
      return record;
    return group.lots_.FindOutsidePlace(lotId);
  }
  // The lot comes to the group, which does not hold it yet: a zeroed record,
  // kept in the lot's place when that is free, else from the pool.
  EqptGroupLotRecord* NewLot(EqptGroupStatInfo& group, int32_t lotId);
  // The lot, which the group holds with this record, leaves it.
  void DropLot(EqptGroupStatInfo& group, int32_t lotId, EqptGroupLotRecord* record);
  void AppendRow(const EqptGroupStatInfo& group, const StatPeriod& period, int64_t statStart,
                 int64_t simEnd);

  EqptGroupLotPlaces places_;
  std::map<int32_t, std::unique_ptr<EqptGroupStatInfo>> groups_;
  IdIndex<EqptGroupStatInfo> groups_by_id_;
  bool has_unindexed_ = false;  // a group only the table finds
  std::deque<EqptGroupLotRecord> lot_records_;  // stable addresses; never shrinks
  std::vector<EqptGroupLotRecord*> free_lot_records_;
  size_t records_in_use_ = 0;
  StatOutputFile group_file_;
  std::vector<EgKpi> kpis_;
  int32_t period_end_count_ = 0;
  StatPeriod last_period_;
};

inline void EqptGroupStat::PrefetchLotEvent(int32_t groupId, LotEventReads reads) const {
  const EqptGroupStatInfo* g = groups_by_id_.Find(groupId);
  if (g == nullptr) return;
  // The lines from the first field's start to the last one's end; the
  // record's order puts what each kind reads side by side
  // (EqptGroupStatInfo), an aggregate may cross a line.
  auto fields = [](const auto& first, const auto& last) {
    const char* from = reinterpret_cast<const char*>(&first);
    PrefetchLines(from, static_cast<size_t>(reinterpret_cast<const char*>(&last + 1) - from));
  };
  switch (reads) {
    case LotEventReads::NONE:
      return;
    case LotEventReads::ARRIVAL:
      PrefetchLine(g);
      return;
    case LotEventReads::LOAD_START:
      PrefetchLine(g);
      fields(g->queue_times_, g->travel_times_);
      return;
    case LotEventReads::PROCESS_END:
      fields(g->process_times_, g->process_times_);
      return;
    case LotEventReads::INTERVAL_END:
      fields(g->interval_times_, g->interval_times_);
      return;
    case LotEventReads::UNLOAD_END:
      PrefetchLine(g);
      fields(g->lot_seconds_, g->cycle_times_);
      return;
  }
}
