#pragma once
// Statistics of one statistic variable (index 0 to 2 for variables 1 to 3,
// 3 for the product x equipment-group variable): per value of the variable,
// the lots that arrived, started, completed, left, were scrapped, split and
// merged there, their cycle, queue and process times and the time-weighted
// WIP, one row per active value and report period in the numbered files
// "stat_variable_<index + 1>_<N>.csv". Index 3 also hands the rows of values
// named "<product>|<group>" to the external agent at each period end.
//
// A lot is at a value from its move there (InsertLot) until it completes
// there (moves on to another value or leaves the fab), is taken at another
// alternative (RemoveLot) or is merged away. Wafers a temporary split takes
// from a lot wait under the lot's id until a merge brings the newest back.
// Operations on an unregistered value, or on a lot the value does not hold,
// change nothing.
//
// Without STATISTICS_RESET the counts and samples run over the whole run;
// with it each row covers its own period and the end WIP becomes the next
// start WIP. Samples are kept as running figures, never as lists.
//
// Files: every header and row goes through one buffer. Each AppendToFile
// writes it out, file N taking appends 200N to 200N + 199 (so file 0 gets
// appends 1 to 199) and every file starting with the header. A buffer that
// reaches 5000 rows is appended at once; one that reaches
// StatOutputFile::WRITE_BYTES first is written early into the file its next
// append goes to, which changes no file's bytes.
//
// Statistics thread during the run; simulation thread while the model is
// built, in the last end report and the final append. No lock. Once the
// record pool and the lot maps are warm, no lot record allocates.
#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "ipc/ProductEgKpi.h"
#include "stats/FlowRowCells.h"
#include "stats/IdIndex.h"
#include "stats/RecyclingPool.h"
#include "stats/SampleAggregate.h"
#include "stats/LotIdTable.h"
#include "stats/LotPlaceTable.h"
#include "stats/PrefetchLines.h"
#include "stats/SlabList.h"
#include "stats/StatPeriod.h"
#include "stats/StatUtil.h"

// One lot (or wafers split off it) at one value. Times in seconds.
// 48 bytes, so that a lot place holding one fills a cache line.
struct VariableLotInfo {
  // How the lot's coming to the value waits to be counted there.
  enum Arrival : uint8_t { COUNTED, AS_ARRIVAL, AS_START_WIP };

  int32_t wafers = 0;
  bool pool_in_use = false;
  Arrival arrival = COUNTED;
  // Its start at the value waits to be counted, with arrival_wafers.
  bool start_waits = false;
  uint32_t pool_slot = 0;
  // The wafers it came with, while its coming is not counted; the wafers
  // it started with, while its start is not (the same number when both wait).
  int32_t arrival_wafers = 0;
  int64_t queue_time = 0;    // queue times of the steps completed at the value
  int64_t process_time = 0;  // process times likewise
  int64_t last_update_time = 0;  // WIP time is booked from here
  int64_t entry_time = 0;        // the cycle time runs from here
  void Reset() {
    wafers = 0;
    arrival = COUNTED;
    start_waits = false;
    arrival_wafers = 0;
    queue_time = process_time = last_update_time = entry_time = 0;
  }
};
static_assert(sizeof(VariableLotInfo) == 48, "a lot place with its record fills one line");

// Three flags, six counts, the id and two WIP sums come before the completion
// figures: 48 bytes, which with these 80 fill the value's first two lines.
static_assert(sizeof(SampleSumSet<int64_t, 3>) == 80 && alignof(SampleSumSet<int64_t, 3>) == 8,
              "a value's step-end and completion figures fill two lines");

// The record of one value, on lines of its own.
class alignas(64) VariableStatInfo {
 public:
  // A record of no value yet, for the collector's slabs: Name makes it one.
  VariableStatInfo() = default;
  void Name(int32_t id, std::string name, std::string secondName) {
    id_ = id;
    if (rare_ == nullptr) rare_ = std::make_unique<Rare>();
    rare_->name = std::move(name);
    rare_->second_name = std::move(secondName);
  }

  const std::string& GetName() const { return rare_->name; }
  const std::string& GetSecondName() const { return rare_->second_name; }
  // Wafers split off a lot and not merged back, oldest first, by lot id.
  std::map<int32_t, std::vector<VariableLotInfo*>>& Pending() { return rare_->pending; }
  const std::map<int32_t, std::vector<VariableLotInfo*>>& Pending() const {
    return rare_->pending;
  }

  // Books the lot's WIP time from its last update to time: always, or with
  // forwardOnly only when that is positive.
  void Book(const VariableLotInfo& lot, int64_t time, bool forwardOnly) {
    const int64_t d = TimeDiff(time, lot.last_update_time);
    if (forwardOnly && d <= 0) return;
    wip_lot_seconds_ += d;
    wip_wafer_seconds_ += d * lot.wafers;
  }
  // Counts the lot's coming here and its start if they wait; a coming
  // counted is a touch of the value.
  void CountWaiting(VariableLotInfo& lot) {
    if (lot.arrival == VariableLotInfo::COUNTED && !lot.start_waits) return;
    if (lot.arrival == VariableLotInfo::AS_START_WIP) {
      touched_ = true;
      ++start_wip_lots_;
      start_wip_wafers_ += lot.arrival_wafers;
    } else if (lot.arrival == VariableLotInfo::AS_ARRIVAL) {
      touched_ = true;
      ++arrival_lots_;
      arrival_wafers_ += lot.arrival_wafers;
    }
    if (lot.start_waits) {
      ++started_lots_;
      started_wafers_ += lot.arrival_wafers;
    }
    lot.arrival = VariableLotInfo::COUNTED;
    lot.start_waits = false;
    lot.arrival_wafers = 0;
  }
  // The counts and samples start again; the start WIP takes the end WIP.
  // Lots and split-off wafers stay.
  void ResetPeriod();

  // The kinds of a completion's samples.
  enum Completion : size_t { CYCLE, QUEUE, PROCESS, COMPLETION_KINDS };

  // What the lot records read and write comes first, on two lines. An
  // arrival and a start only mark the lot's record; the step end counts
  // them with its booking in the first line (and the period end those still
  // marked), and the completion that soon follows counts there and samples
  // in the second line. So a step meets the value's lines cold once, at
  // its end. (On 128-byte boundaries, for the cache's fetch of line pairs,
  // the records measured the same and the allocator worked more.)
  bool touched_ = false;   // writes a row this period even without lots
  bool holds_lots_ = false;  // at a period end: lots are here
  bool listed_ = false;      // in the collector's list of values its period end visits
  int32_t arrival_lots_ = 0;
  int32_t arrival_wafers_ = 0;
  int32_t started_lots_ = 0;
  int32_t started_wafers_ = 0;
  int32_t main_process_wafers_ = 0;
  int32_t completed_wafers_ = 0;
  int32_t id_ = -1;  // the value's id, in what would be padding
  int64_t wip_lot_seconds_ = 0;
  int64_t wip_wafer_seconds_ = 0;
  // One set per completed lot, seconds; its count is the completed lots.
  // The rows show no largest sample, so none is kept.
  SampleSumSet<int64_t, COMPLETION_KINDS> completions_;
  int32_t start_wip_lots_ = 0;  // moved here before the statistics start, or the last end WIP
  int32_t start_wip_wafers_ = 0;
  int32_t end_wip_lots_ = 0;
  int32_t end_wip_wafers_ = 0;
  int32_t left_lots_ = 0;  // taken at another alternative
  int32_t left_wafers_ = 0;
  int32_t scrapped_lots_ = 0;  // scraps that left no wafer
  int32_t scrapped_wafers_ = 0;
  int32_t scrap_count_ = 0;
  int32_t skipped_lots_ = 0;
  int32_t skipped_wafers_ = 0;
  int32_t split_wo_merge_lots_ = 0;  // permanent splits
  int32_t partial_count_ = 0;        // temporary splits
  int32_t merge_count_ = 0;          // merges into a lot still here
  int32_t pending_parts_ = 0;        // split-off wafers waiting in Pending()
  // Lots here that the collector's table of lot places keeps no place of
  // here: by lot id; records of the pool.
  LotIdTable<VariableLotInfo*> lots_;

 private:
  // What only the rows and the splits read, apart: the record stays four
  // lines, and the collector's records of the values in use share fewer
  // pages.
  struct Rare {
    std::map<int32_t, std::vector<VariableLotInfo*>> pending;
    std::string name;
    std::string second_name;
  };
  std::unique_ptr<Rare> rare_;
};
static_assert(sizeof(VariableStatInfo) == 256, "a value's record is four lines");
class VariableStat {
 public:
  static constexpr size_t COLUMN_COUNT = FlowRowCells::COUNT;
  // Appends per file, and the rows that make the buffer be appended at once.
  static constexpr int32_t APPENDS_PER_FILE = 200;
  static constexpr int32_t APPEND_ROWS = 5000;

  VariableStat(const std::string& outputFolder, int32_t index, bool outputOn);
  VariableStat(const VariableStat&) = delete;
  VariableStat& operator=(const VariableStat&) = delete;

  int32_t GetIndex() const { return index_; }

  // An id registered before keeps its record.
  void AddVariableValue(int32_t valueId, const std::string& name, const std::string& secondName);
  // Null for an unregistered value.
  VariableStatInfo* GetVariableStatInfo(int32_t valueId) const {
    if (!IdIndex<VariableStatInfo>::Indexable(valueId)) return FindUnindexed(valueId);
    const auto slot = static_cast<size_t>(valueId);
    if (slot / SLAB_VALUES >= by_id_.size()) return nullptr;
    const IdSlab& slab = by_id_[slot / SLAB_VALUES];
    return slab.Has(slot) ? &(*slab.values)[slot % SLAB_VALUES] : nullptr;
  }

  void SetOutput(bool on) { output_on_ = on; }
  bool IsOutputOn() const { return output_on_; }
  // Adds the header to the buffer; before the first append it replaces the
  // current file with it (while the output is on).
  void WriteHeader();

  // ---- Lot records (value id, lot id first; times in seconds)
  // The lot moves to the value: counted as start WIP (startedBefore: it
  // moved before the statistics start) or as an arrival. A lot already at
  // the value is not counted again.
  void InsertLot(int32_t valueId, int32_t lotId, int32_t wafers, int64_t lastUpdateTime,
                 int64_t entryTime, bool startedBefore);
  // Asks the cache for what a step end of the lot at the value reads, its
  // place and the value's two lines of counts, so that a caller about to
  // handle several collectors' lookups of one record has their misses
  // overlap instead of queue up one after another. A hint only.
  void PrefetchStepEnd(int32_t valueId, int32_t lotId) const {
    const VariableStatInfo* value = GetVariableStatInfo(valueId);
    if (value == nullptr) return;
    places_.Prefetch(lotId);
    PrefetchLines(value, 2 * PREFETCH_LINE);
  }
  // Asks the cache for the lot's place, which a start of the lot reads
  // first; a hint only.
  void PrefetchLot(int32_t lotId) const { places_.Prefetch(lotId); }
  // The lot arrived at its step with this value.
  void SetStartedLot(int32_t valueId, int32_t lotId);
  // A step of the lot at the value ended (unload end).
  void SetCompleteProcessInfo(int32_t valueId, int32_t lotId, int64_t time, int64_t queueTime,
                              int64_t processTime, bool mainProcess);
  // The lot leaves the value done: one cycle, queue and process sample.
  void SetCompletedLot(int32_t valueId, int32_t lotId, int64_t time);
  // The lot moves on from one value to another (either may be -1, none):
  // SetCompletedLot at the first, then InsertLot at the second. The lot's
  // place, when it kept the lot's record at the first, keeps the new one.
  void MoveLot(int32_t fromValueId, int32_t toValueId, int32_t lotId, int64_t time,
               int32_t wafers, int64_t lastUpdateTime, int64_t entryTime, bool startedBefore);
  // A temporary split: the lot keeps keptWafers, the rest waits for a merge.
  void SetPartialLot(int32_t valueId, int32_t lotId, int32_t keptWafers, int64_t time);
  // The newest wafers split off the lot, waiting at the value, come back
  // with mergedWafers (0 or less: the part's own count) from a step of the
  // same value: the wafers set aside that run on as the lot, as the merge
  // record carries them. A split at a sampled step parked only what the
  // sample brought less what stayed with the lot; the difference arrives
  // now, so that the WIP adds up.
  void SetMergeLot(int32_t valueId, int32_t lotId, int32_t mergedWafers, int64_t time);
  // The newest wafers split off the lot, waiting at splitValueId, are sent
  // on from a step of valueId (either may be -1, none): they leave the one
  // with the count they were parked with, as a lot taken elsewhere does, and
  // arrive at the other with mergedWafers (as above), where they join the
  // lot if the lot is there. With the same value, SetMergeLot.
  void SendSplitPart(int32_t splitValueId, int32_t valueId, int32_t lotId, int32_t mergedWafers,
                     int64_t time);
  // A permanent split: childWafers of the parent become a lot of their own.
  void SetSplitLot(int32_t valueId, int32_t childLotId, int32_t parentLotId, int32_t childWafers,
                   int64_t time);
  // The lot was taken at another alternative and leaves the value.
  void RemoveLot(int32_t valueId, int32_t lotId, int64_t time);
  // A scrap of no wafer changes nothing. The scrap names the lot's wafers,
  // and at a sampled step the value holds only the sample: it counts at
  // most the wafers it holds of the lot. lotEmptied: the lot has no wafer
  // left, so whatever the value still holds of it is scrapped too. A lot
  // the value then holds no wafer of is counted as scrapped and leaves it.
  void SetScrappedLotInfo(int32_t valueId, int32_t lotId, int32_t scrappedWafers, int64_t time,
                          bool lotEmptied);
  // Counted by id until the period end adds the counts to the value: a
  // skip reads no line of the value's record.
  void AddSkippedLot(int32_t valueId, int32_t wafers) {
    const auto slot = static_cast<size_t>(valueId);
    if (slot >= skips_.size()) {
      AddUnindexedSkip(valueId, wafers);
      return;
    }
    if (!by_id_[slot / SLAB_VALUES].Has(slot)) return;
    WaitingSkips& skips = skips_[slot];
    if (skips.lots++ == 0) skipped_ids_.push_back(valueId);  // room for every value
    skips.wafers += wafers;
  }

  // One row per value that holds lots or was touched in the period, in
  // ascending id, into the buffer. statStart and simEnd decide the shown
  // bounds: a bound equal to them is shown as it is, any other one second
  // later. Index 3 then pushes its KPI rows, an empty list too.
  void ProcessPeriodEnd(int64_t periodStart, int64_t periodEnd, int64_t periodLength,
                        bool statisticsReset, int32_t periodNumber, int64_t statStart,
                        int64_t simEnd);
  // Writes the buffer out (while the output is on) and empties it.
  void AppendToFile();

  // folder/stat_variable_<index + 1>_<number>.csv.
  std::string GetPath(int32_t fileNumber) const;
  bool HoldsLot(int32_t valueId, int32_t lotId) const;
  // The record of the lot at the value, or null.
  const VariableLotInfo* FindLotRecord(int32_t valueId, int32_t lotId) const;
  int32_t GetAppendCount() const { return append_count_; }
  int32_t GetFileNumber() const { return file_number_; }
  int32_t GetBufferedRows() const { return buffered_rows_; }
  // Lot records in use: those the table of lot places keeps and those of
  // the pool.
  size_t GetRecordsInUse() const { return lot_pool_.InUseCount() + places_.ClaimedCount(); }
  size_t GetRecordsOwned() const { return lot_pool_.OwnedCount(); }
  // The KPI rows of the last period end (index 3 only).
  const std::vector<ProductEgKpi>& GetLastKpis() const { return kpis_; }
  int32_t GetPeriodEndCount() const { return period_end_count_; }
  const StatPeriod& GetLastPeriod() const { return last_period_; }

 private:
  VariableStatInfo* FindUnindexed(int32_t valueId) const;
  VariableLotInfo* AcquireLot(int32_t wafers, int64_t lastUpdateTime, int64_t entryTime);
  // The newest wafers split off the lot and waiting at the value, taken off
  // its list; null when none wait.
  static VariableLotInfo* TakePendingPart(VariableStatInfo& value, int32_t lotId);
  // The value's record of the lot, or null.
  VariableLotInfo* FindLot(int32_t valueId, int32_t lotId, VariableStatInfo*& value) const {
    value = GetVariableStatInfo(valueId);
    return value != nullptr ? FindAt(*value, lotId) : nullptr;
  }
  VariableLotInfo* FindAt(const VariableStatInfo& value, int32_t lotId) const {
    // Only records of the pool go into a value's own map: without any held,
    // the value's line with the map is left unread.
    if (held_pool_records_ == 0) return places_.FindInPlace(value, lotId);
    return places_.Find(value, lotId);
  }
  // The lot comes to the value, which does not hold it yet: its new
  // record, kept in the lot's place when that is free, else from the pool.
  VariableLotInfo* NewLotAt(VariableStatInfo& value, int32_t lotId, int32_t wafers,
                            int64_t lastUpdateTime, int64_t entryTime) {
    VariableLotInfo* lot = places_.Claim(value, lotId);
    if (lot == nullptr) {
      lot = lot_pool_.Acquire();
      places_.Put(value, lotId, lot);
      List(value);  // the period end's walk of the places does not see it
      ++held_pool_records_;
    }
    lot->wafers = wafers;
    lot->last_update_time = lastUpdateTime;
    lot->entry_time = entryTime;
    return lot;
  }
  // A fresh record of a lot that moved to a value: its coming waits to be
  // counted there.
  static void MarkArrival(VariableLotInfo& lot, int32_t wafers, int64_t lastUpdateTime,
                          int64_t entryTime, bool startedBefore) {
    lot.wafers = wafers;
    lot.last_update_time = lastUpdateTime;
    lot.entry_time = entryTime;
    lot.arrival = startedBefore ? VariableLotInfo::AS_START_WIP : VariableLotInfo::AS_ARRIVAL;
    lot.arrival_wafers = wafers;
  }
  // The value may write a row at the next period end. A value unlisted
  // there holds no lot, is untouched and has no completion; it is listed
  // again when it is touched or completes a lot, when a record of the pool
  // puts a lot there, or by the period end's walk of the lots' places. So a
  // lot's coming, the commonest change, reads none of its new value's lines.
  void List(VariableStatInfo& value) {
    if (value.listed_) return;
    value.listed_ = true;
    fresh_.emplace_back(value.id_, &value);  // never allocates: room for every value
  }
  // The completion samples of the lot, which leaves the value done.
  // The time since the lot's last update is not booked: its step ended there.
  // A completion makes the value write its row as a touch would: the
  // samples stand for the touch. Inlined into the move and the leaving.
  [[gnu::always_inline]] void AddCompletion(VariableStatInfo& value, const VariableLotInfo& lot,
                                            int64_t time) {
    List(value);
    value.completed_wafers_ += lot.wafers;
    std::array<int64_t, VariableStatInfo::COMPLETION_KINDS> samples;
    samples[VariableStatInfo::CYCLE] = TimeDiff(time, lot.entry_time);
    samples[VariableStatInfo::QUEUE] = lot.queue_time;
    samples[VariableStatInfo::PROCESS] = lot.process_time;
    value.completions_.Add(samples);
  }
  // The lot, which the value holds with this record, leaves it.
  void RemoveLotAt(VariableStatInfo& value, int32_t lotId, VariableLotInfo* lot) {
    value.CountWaiting(*lot);
    if (!places_.Erase(value, lotId)) {
      lot_pool_.Release(lot);
      --held_pool_records_;
    }
  }
  // Sorts fresh_ into listed_.
  void MergeFresh();
  void AddUnindexedSkip(int32_t valueId, int32_t wafers);
  // Adds the waiting skips to their values, which write a row for them.
  void CountSkips();
  void AddRow(const VariableStatInfo& value, const StatPeriod& period, int64_t shownStart,
              int64_t shownEnd);
  void AddKpi(const VariableStatInfo& value, const StatPeriod& period, int64_t shownStart,
              int64_t shownEnd);
  // Adds one line to the buffer; a row (not a header) applies its limits.
  void BufferLine(const std::string& line, bool isRow);
  // Counts the row just closed in the buffer and applies the limits.
  void RowBuffered();
  // Writes the buffer early into the file the next append goes to.
  void WriteEarly();

  int32_t index_;
  std::string folder_;
  bool output_on_ = false;
  // The values' records side by side by id, 64 to a slab, instead of one
  // allocation each among the other collectors' records and the names: a
  // step end's first ask for a value waited on its page, and packed, the
  // values in use share fewer. A lot step meets two values whose records
  // are seldom in the cache: the record's address comes from the short
  // table of slabs, which stays in the cache, instead of from a slot of an
  // index by id, a miss of its own.
  static constexpr size_t SLAB_VALUES = 64;
  using Slab = std::array<VariableStatInfo, SLAB_VALUES>;
  // The slab of ids 64 s to 64 s + 63, and which of them are registered.
  struct IdSlab {
    std::unique_ptr<Slab> values;
    uint64_t registered = 0;
    bool Has(size_t slot) const { return ((registered >> (slot % SLAB_VALUES)) & 1U) != 0; }
  };
  std::vector<IdSlab> by_id_;
  // Ids the table does not index, in the order they are registered.
  SlabList<VariableStatInfo, SLAB_VALUES> unindexed_;
  std::map<int32_t, VariableStatInfo*> values_;
  RecyclingPool<VariableLotInfo> lot_pool_;
  LotPlaceTable<VariableStatInfo, VariableLotInfo, &VariableStatInfo::lots_> places_;
  std::string buffer_;
  // The values the period end visits, by id: listed_ in ascending id, and
  // fresh_, those listed since, in no order until the period end merges
  // them in. Every value of every variable is registered with each
  // collector, and most of them never hold a lot here: the period end reads
  // none of those.
  using Listed = std::pair<int32_t, VariableStatInfo*>;
  std::vector<Listed> listed_;
  std::vector<Listed> fresh_;
  size_t held_pool_records_ = 0;  // records of the pool that values hold lots with
  // Skips not yet added to their values, by id, for the ids the index
  // holds: a step skipped passes every variable at once, and a value's
  // record, apart and seldom in the cache, would miss for each. 8 bytes a
  // value, eight to a line; sized to the largest registered id the slabs
  // index.
  struct WaitingSkips {
    int32_t lots = 0;
    int32_t wafers = 0;
  };
  std::vector<WaitingSkips> skips_;
  std::vector<int32_t> skipped_ids_;  // those with lots, in no order
  std::vector<ProductEgKpi> kpis_;
  int32_t buffered_rows_ = 0;
  int32_t append_count_ = 0;
  int32_t file_number_ = 0;
  bool written_early_ = false;  // part of the buffer is in its file already
  int32_t period_end_count_ = 0;
  StatPeriod last_period_;
};
