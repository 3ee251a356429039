#pragma once
// The records of one recipe: its WIP per fab, its completions per
// (equipment, fab) and per group, and the lookups the lot events take to
// them.
//
// Every lot event of the recipe looks a record up by ids, so the records
// sit where an id leads straight to them: the first fab (a recipe runs in
// one nearly always) inside the recipe, the equipment and group records through id tables,
// a lot's WIP entry through the collector's table of lot places (the fab's
// own table by lot id for a lot in WIP at several fabs at once). The owning vectors
// keep the records in ascending id order, the order of the files' rows, and
// give each a fixed address: a record is made once and lives as long as the
// collector, so nothing here grows with the length of a run beyond the
// model's recipes, tools and the lots in WIP at a time.
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "stats/LotIdTable.h"
#include "stats/SampleAggregate.h"
#include "stats/SmallIdMap.h"

// One lot (or one split part) in a recipe's WIP.
struct RecipeLotEntry {
  int64_t clock_start = 0;  // WIP time from here on is still to be booked
  int32_t wafers = 0;
  bool in_use = false;  // taken from the pool and not given back
  RecipeLotEntry* older_part = nullptr;  // a split part: the part split off before it
};

// The completion figures of a record below. The rows show the time
// samples' total, mean and spread but never their largest, and each
// completion adds one of each, so the three share the completion count and
// keep only their sums.
//
// An unload writes these of two records, each far from the last record it
// wrote: all that the completion of a full lot outside a batch changes sits
// in the first line. The sums of squares are 128-bit figures split in two
// words: the low words lie there, the high words on the second line, which
// only a carry out of a low word or a sample of 2^32 seconds or more
// changes, together with what only short lots and batches write.
struct RecipeCompletionFigures {
  // A lot of this many wafers or more gives an interval-time sample, and the
  // rate an hour counts full lots.
  static constexpr int32_t FULL_LOT_WAFERS = 25;
  // The time samples each completion gives.
  enum TimeKind { CYCLE, PROCESS, QUEUE, TIME_KINDS };

  // The samples as aggregates (seconds); a time sample's largest is not
  // kept and reads 0.
  SampleAggregate<int64_t> CycleTimes() const { return Times(CYCLE); }
  SampleAggregate<int64_t> ProcessTimes() const { return Times(PROCESS); }
  SampleAggregate<int64_t> QueueTimes() const { return Times(QUEUE); }
  // Lots of at least FULL_LOT_WAFERS wafers only; only the count and the
  // sum are kept.
  SampleAggregate<int64_t> IntervalTimes() const {
    return SampleAggregate<int64_t>::FromFigures(completed_lots_ - short_lots_, interval_sum_, 0,
                                                 0);
  }
  // One per batch.
  SampleAggregate<int32_t> BatchSizes() const {
    return batch_sizes_.With(batch_count_, batch_max_);
  }

  // First line.
  int32_t completed_lots_ = 0;
  int32_t completed_wafers_ = 0;
  int64_t time_sums_[TIME_KINDS] = {};
  int64_t interval_sum_ = 0;
  uint64_t squares_low_[TIME_KINDS] = {};
  // Second line.
  int32_t short_lots_ = 0;  // below FULL_LOT_WAFERS: no interval-time sample
  int32_t batch_count_ = 0;
  int32_t batch_max_ = 0;
  uint64_t squares_high_[TIME_KINDS] = {};
  SampleSums<int32_t> batch_sizes_;

 protected:
  // Inline: the collector adds its waiting completions in one loop.
  void Add(int32_t wafers, int64_t queueTime, int64_t processTime, int64_t cycleTime,
           int64_t intervalTime, int32_t batchSize) {
    ++completed_lots_;
    completed_wafers_ += wafers;
    AddTime(QUEUE, queueTime);
    AddTime(PROCESS, processTime);
    AddTime(CYCLE, cycleTime);
    if (wafers >= FULL_LOT_WAFERS)
      interval_sum_ += intervalTime;
    else
      ++short_lots_;
    if (batchSize != 0) {
      if (batch_count_ == 0 || batchSize > batch_max_) batch_max_ = batchSize;
      ++batch_count_;
      batch_sizes_.Add(batchSize);
    }
  }

 private:
  SampleAggregate<int64_t> Times(TimeKind kind) const {
    __extension__ typedef unsigned __int128 Wide;
    const Wide squares = static_cast<Wide>(squares_high_[kind]) << 64 | squares_low_[kind];
    return SampleAggregate<int64_t>::FromFigures(
        completed_lots_, time_sums_[kind],
        static_cast<SampleAggregate<int64_t>::Squares>(squares), 0);
  }
  void AddTime(TimeKind kind, int64_t sample) {
    time_sums_[kind] += sample;
    // The square is below 2^126: as an unsigned 128-bit figure its two
    // words add with the carry, and the sum is the one a 128-bit total would
    // hold.
    __extension__ typedef unsigned __int128 Wide;
    const Wide square =
        static_cast<Wide>(static_cast<SampleAggregate<int64_t>::Squares>(sample) *
                          static_cast<SampleAggregate<int64_t>::Squares>(sample));
    const auto low = static_cast<uint64_t>(square);
    squares_low_[kind] += low;
    const uint64_t high =
        static_cast<uint64_t>(square >> 64) + (squares_low_[kind] < low ? 1 : 0);
    if (high != 0) squares_high_[kind] += high;
  }
};

static_assert(offsetof(RecipeCompletionFigures, short_lots_) == 64);
static_assert(sizeof(RecipeCompletionFigures) == 128);

// Completions of one (recipe, equipment, fab) or one (recipe, group): the
// figures in the record's first two lines, what only the period end and
// the lookups read after them.
struct alignas(64) RecipeEqptStatInfo : RecipeCompletionFigures {
  RecipeEqptStatInfo(std::string name, std::string fabName, int32_t id, int32_t fabId)
      : id_(id), fab_id_(fabId), name_(std::move(name)), fab_name_(std::move(fabName)) {}

  // One unload completion; batchSize 0: the lot took no batch sample.
  void AddCompletion(int32_t wafers, int64_t queueTime, int64_t processTime, int64_t cycleTime,
                     int64_t intervalTime, int32_t batchSize) {
    Add(wafers, queueTime, processTime, cycleTime, intervalTime, batchSize);
  }
  // The period reset: completions and samples start again.
  void Reset();

  // Whether row_tail_ still holds the figures: every completion counts in
  // completed_lots_, so the text is current while that count is the one it
  // was written at. The completion leaves the text's line alone.
  bool RowTailCurrent() const { return row_tail_lots_ == completed_lots_; }
  void KeepRowTail(std::string_view cells) {
    row_tail_.assign(cells);
    row_tail_lots_ = completed_lots_;
  }

  int32_t id_;  // the equipment's or the group's
  int32_t fab_id_;
  // The completions row_tail_ shows; -1 while it shows none.
  int32_t row_tail_lots_ = -1;
  // The row's cells from the record's name on, as last written. Without
  // the period reset most tools finish nothing in a period, and their rows
  // repeat these cells: they are copied, not formatted again, until a
  // completion or a reset changes the figures. The name is copied with them,
  // so a repeated row reads one text.
  std::string row_tail_;
  std::string name_;
  std::string fab_name_;
  // The same equipment's record in another fab (equipment records only).
  RecipeEqptStatInfo* other_fab_ = nullptr;
};

// WIP and flow of one (recipe, fab).
struct RecipeFabStatInfo {
  explicit RecipeFabStatInfo(int32_t fabId) : fab_id_(fabId) {}

  // Books the entry's time since its clock start (when positive) as lot- and
  // wafer-seconds and restarts its clock at time; a clock start after time
  // is kept.
  void Book(RecipeLotEntry& entry, int64_t time);
  // Books the lots of lots_ and every split part here up to time; the
  // collector books the lots it keeps the places of.
  void BookAll(int64_t time);

  // What an arrival or an unload writes comes first, in 40 bytes: after
  // the few the recipe keeps ahead of its first fab, they share one line.
  int32_t fab_id_;
  // A fab is named when the recipe first meets it at an arrival or a start;
  // only a named fab has a row. It has figures once a lot event or the
  // period end touched them (a named fab may have none yet, and then no row
  // either).
  bool named_ = false;
  bool has_figures_ = false;
  int64_t lot_seconds_ = 0;
  int64_t wafer_seconds_ = 0;
  int32_t arrival_lots_ = 0;
  int32_t arrival_wafers_ = 0;
  int32_t start_wip_lots_ = 0;
  int32_t start_wip_wafers_ = 0;
  int32_t withdrawn_lots_ = 0;
  int32_t withdrawn_wafers_ = 0;
  int32_t split_count_ = 0;
  int32_t end_wip_lots_ = 0;
  int32_t end_wip_wafers_ = 0;
  int32_t completed_lots_ = 0;  // set at the period end from the group records
  int32_t completed_wafers_ = 0;
  std::string name_;
  // Lots here that the collector's table of lot places keeps no place of
  // here: by lot id; entries of the pool.
  LotIdTable<RecipeLotEntry*> lots_;
  // Wafers split off a lot, by lot id, until they rejoin it: the newest
  // part, which leads the chain of the older ones (older_part).
  LotIdTable<RecipeLotEntry*> split_parts_;
};

// Everything kept for one recipe. The lot events of a recipe come far
// apart, so each finds it out of the cache: what they read sits in its first
// line.
class alignas(64) RecipeStatInfo {
 public:
  // A record of no recipe yet, for the collector's slabs: its name is set
  // when a recipe takes it.
  RecipeStatInfo() = default;
  // The fabs are reached by address.
  RecipeStatInfo(const RecipeStatInfo&) = delete;
  RecipeStatInfo& operator=(const RecipeStatInfo&) = delete;

  // Null when the recipe never met the fab, or has no figures there.
  RecipeFabStatInfo* FindFab(int32_t fabId);
  const RecipeFabStatInfo* FindFab(int32_t fabId) const;
  // The fab's figures, started empty when absent. Every lot event of the
  // recipe asks, and nearly always for its first fab, which has figures
  // already: that answer is inline.
  RecipeFabStatInfo& FabFigures(int32_t fabId) {
    if (has_first_fab_ && first_fab_.fab_id_ == fabId && first_fab_.has_figures_) [[likely]]
      return first_fab_;
    return OtherFabFigures(fabId);
  }
  // Names the fab unless named already; the fab last named is answered
  // inline.
  void NameFab(int32_t fabId, const std::string& fabName) {
    if (fab_named_ && named_fab_id_ == fabId) [[likely]]
      return;
    NameOtherFab(fabId, fabName);
  }
  // In ascending fab id.
  const std::vector<RecipeFabStatInfo*>& Fabs() const { return fab_order_; }

  // Null when absent; HasEqpt tells a tool without any record from one
  // without a record for the fab.
  RecipeEqptStatInfo* FindEqpt(int32_t eqptId, int32_t fabId) const;
  bool HasEqpt(int32_t eqptId) const { return eqpt_index_.Contains(eqptId); }
  // The record of the equipment in the fab, made when absent.
  RecipeEqptStatInfo& EqptRecord(int32_t eqptId, int32_t fabId, const std::string& eqptName,
                                 const std::string& fabName);
  RecipeEqptStatInfo* FindGroup(int32_t groupId) const;
  // The group's record, made with this fab when absent: a group keeps the
  // fab it was first started in.
  RecipeEqptStatInfo& GroupRecord(int32_t groupId, int32_t fabId, const std::string& groupName,
                                  const std::string& fabName);
  // In ascending (equipment, fab) and ascending group id.
  const std::vector<std::unique_ptr<RecipeEqptStatInfo>>& EqptRecords() const {
    return eqpt_records_;
  }
  const std::vector<std::unique_ptr<RecipeEqptStatInfo>>& GroupRecords() const {
    return group_records_;
  }

 private:
  // An equipment's record of its first fab, with that fab's id: a start
  // finds its record there without reading the record itself.
  struct EqptSlot {
    RecipeEqptStatInfo* record = nullptr;
    int32_t fab_id = 0;
  };

  // What every lot event reads comes first. A recipe runs in one fab and on
  // one group nearly always: the fab last named and the first group are
  // kept here, the others are looked for. The first fab the recipe met
  // lives here too, its lot figures in the same line; any other fab, in
  // other_fabs_.
  RecipeEqptStatInfo* first_group_ = nullptr;
  int32_t first_group_id_ = 0;
  int32_t named_fab_id_ = 0;
  bool fab_named_ = false;
  bool has_first_fab_ = false;
  RecipeFabStatInfo first_fab_{0};

 public:
  // Lots that started under this recipe per batch id, until the batch's
  // first unload takes the count as its batch size.
  SmallIdMap<int32_t> batch_starts_;

 private:
  LotIdTable<EqptSlot> eqpt_index_;  // by equipment id; other fabs chained by other_fab_
  LotIdTable<RecipeEqptStatInfo*> group_index_;  // groups after the first
  std::deque<RecipeFabStatInfo> other_fabs_;  // addresses hold
  std::vector<RecipeFabStatInfo*> fab_order_;

 public:
  std::string name_;
  std::string work_center_;  // set only when an arrival made the record

 private:
  std::vector<std::unique_ptr<RecipeEqptStatInfo>> eqpt_records_;
  std::vector<std::unique_ptr<RecipeEqptStatInfo>> group_records_;
  // Each record's (id, fab) as one ordered key, beside it: a new record's
  // place is searched here, not by reading the records, which lie cold
  // apart in the heap by the time a tool first runs the recipe.
  std::vector<uint64_t> eqpt_keys_;
  std::vector<uint64_t> group_keys_;

  // Null when the recipe never met the fab.
  RecipeFabStatInfo* AnyFab(int32_t fabId);
  RecipeFabStatInfo& OtherFabFigures(int32_t fabId);
  void NameOtherFab(int32_t fabId, const std::string& fabName);
  RecipeFabStatInfo& AddFab(int32_t fabId);
};
