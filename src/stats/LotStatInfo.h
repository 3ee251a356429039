#pragma once
// The statistics that LotInfo keeps for one lot from its registration until
// it leaves the fab: its names and times, the step records of the steps it is
// heading for or working at, and the totals of its finished steps.
//
// This is the largest structure of the statistics (one per lot in the fab),
// so it holds nothing that grows with the length of the lot's route: the
// finished steps are kept as running totals and a count, the names as handles
// into LotInfo's name pool, and the few pending step records in small sorted
// vectors.
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "kernel/InlineVector.h"
#include "stats/StatTextPool.h"
#include "stats/StatUtil.h"
#include "stats/StepStatInfo.h"

// The samples of one kind of span, one per finished step: the readers need
// their sum, how many there are and the newest, so only those are kept.
// Packed to 20 bytes: a lot keeps seven of them, all added to by every step
// end, and without the padding they take three lines of the lot's record
// instead of four.
class __attribute__((packed, aligned(4))) SampleTotal {
 public:
  void Add(int64_t sample) {
    sum_ += sample;
    last_ = sample;
    ++count_;
  }
  void Clear() { *this = SampleTotal(); }
  int64_t Sum() const { return sum_; }
  // The newest sample; 0 when there is none.
  int64_t Last() const { return last_; }
  int32_t Count() const { return count_; }

 private:
  int64_t sum_ = 0;
  int64_t last_ = 0;
  int32_t count_ = 0;
};

// Step records of one lot keyed by the step the lot is sent to
// (LotInfo::StepKey), in ascending key order. A lot waits at one or a few
// alternatives at once, so a sorted array beats a tree here, and the first
// few entries sit in the lot itself: the arrival, the end of queue and the
// next move all look here, and a record on the heap would cost each of them
// one more trip to memory. More entries than that move to a vector until the
// map is empty again. Never holds a null record.
class StepStatMap {
 public:
  using Entry = std::pair<int32_t, StepStatInfo*>;

  StepStatMap() = default;
  StepStatMap(const StepStatMap& other) { *this = other; }
  StepStatMap& operator=(const StepStatMap& other) {
    if (this == &other) return *this;
    Clear();
    for (const Entry& entry : other) Append(entry);
    return *this;
  }

  StepStatInfo* Find(int32_t key) const {
    const Entry* at = LowerBound(key);
    return at != end() && at->first == key ? at->second : nullptr;
  }
  // Stores the record under key; returns the record it displaced, or null.
  StepStatInfo* Put(int32_t key, StepStatInfo* record) {
    Entry* at = LowerBound(key);
    if (at != Data() + size_ && at->first == key) return std::exchange(at->second, record);
    InsertAt(static_cast<size_t>(at - Data()), Entry(key, record));
    return nullptr;
  }
  // Removes and returns the record under key, or null.
  StepStatInfo* Take(int32_t key) {
    Entry* at = LowerBound(key);
    if (at == Data() + size_ || at->first != key) return nullptr;
    StepStatInfo* record = at->second;
    EraseAt(static_cast<size_t>(at - Data()));
    return record;
  }
  // Removes and returns the lowest-keyed record, or null.
  StepStatInfo* TakeFirst() {
    if (size_ == 0) return nullptr;
    StepStatInfo* record = Data()[0].second;
    EraseAt(0);
    return record;
  }
  StepStatInfo* First() const { return size_ == 0 ? nullptr : begin()->second; }
  bool Empty() const { return size_ == 0; }
  size_t Size() const { return size_; }
  void Clear() {
    size_ = 0;
    spilled_ = false;
    if (overflow_) overflow_->clear();
  }
  const Entry* begin() const { return spilled_ ? overflow_->data() : inline_.data(); }
  const Entry* end() const { return begin() + size_; }

 private:
  static constexpr size_t INLINE_ENTRIES = 2;

  Entry* Data() { return spilled_ ? overflow_->data() : inline_.data(); }
  const Entry* LowerBound(int32_t key) const {
    return std::lower_bound(begin(), end(), key,
                            [](const Entry& entry, int32_t k) { return entry.first < k; });
  }
  Entry* LowerBound(int32_t key) {
    return std::lower_bound(Data(), Data() + size_, key,
                            [](const Entry& entry, int32_t k) { return entry.first < k; });
  }
  void Append(const Entry& entry) { InsertAt(size_, entry); }
  void InsertAt(size_t index, const Entry& entry) {
    if (!spilled_ && size_ < INLINE_ENTRIES) {
      std::move_backward(inline_.begin() + index, inline_.begin() + size_,
                         inline_.begin() + size_ + 1);
      inline_[index] = entry;
      ++size_;
      return;
    }
    if (!spilled_) {
      if (!overflow_) overflow_ = std::make_unique<std::vector<Entry>>();
      overflow_->assign(inline_.begin(), inline_.begin() + size_);
      spilled_ = true;
    }
    overflow_->insert(overflow_->begin() + static_cast<std::ptrdiff_t>(index), entry);
    size_ = static_cast<uint32_t>(overflow_->size());
  }
  void EraseAt(size_t index) {
    if (spilled_) {
      overflow_->erase(overflow_->begin() + static_cast<std::ptrdiff_t>(index));
      size_ = static_cast<uint32_t>(overflow_->size());
      if (size_ == 0) spilled_ = false;
      return;
    }
    std::move(inline_.begin() + index + 1, inline_.begin() + size_, inline_.begin() + index);
    --size_;
  }

  std::array<Entry, INLINE_ENTRIES> inline_{};
  uint32_t size_ = 0;
  bool spilled_ = false;
  // Made by the first spill and kept, with its memory, from then on: the
  // rare lot sent to many alternatives at once pays for it, the others keep
  // a pointer in their record instead of a vector.
  std::unique_ptr<std::vector<Entry>> overflow_;
};

// The places a lot was counted in at the alternatives it was sent to and did
// not take: equipment groups, statistic-variable values 1 to 3 and the
// product-by-group value, recipes and work centres. The statistics manager
// withdraws the lot from these and empties the list. Each kind keeps its ids
// in the order first added, once each. A lot is sent to one alternative or
// a few, so the list is short and sits in the lot's record, not in a block
// of its own per kind.
class AltPlaceList {
 public:
  enum Kind : int32_t {
    EQPT_GROUP = 0,
    VALUE_1 = 1,  // VALUE_1 + i: statistic-variable value i + 1, 3 the product-by-group value
    RECIPE = 5,
    WORK_CENTER = 6,
  };

  void AddIfAbsent(int32_t kind, int32_t id) {
    const int64_t entry = Entry(kind, id);
    if (std::find(entries_.begin(), entries_.end(), entry) == entries_.end())
      entries_.push_back(entry);
  }
  void Remove(int32_t kind, int32_t id) {
    const int64_t entry = Entry(kind, id);
    entries_.erase_if([entry](int64_t e) { return e == entry; });
  }
  // Calls f(id) for every id of the kind, in the order added.
  template <class F>
  void ForEach(int32_t kind, F&& f) const {
    for (int64_t entry : entries_)
      if (KindOf(entry) == kind) f(IdOf(entry));
  }
  std::vector<int32_t> Ids(int32_t kind) const {
    std::vector<int32_t> ids;
    ForEach(kind, [&ids](int32_t id) { ids.push_back(id); });
    return ids;
  }
  bool Empty() const { return entries_.empty(); }
  void Clear() { entries_.clear(); }

 private:
  static int64_t Entry(int32_t kind, int32_t id) {
    return static_cast<int64_t>((static_cast<uint64_t>(static_cast<uint32_t>(kind)) << 32) |
                                static_cast<uint32_t>(id));
  }
  static int32_t KindOf(int64_t entry) {
    return static_cast<int32_t>(static_cast<uint64_t>(entry) >> 32);
  }
  static int32_t IdOf(int64_t entry) {
    return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(entry)));
  }

  // Four inline: a lot sent to one step counts at most four values there.
  InlineVector<int64_t, 4> entries_;
};

// What nearly every record of a lot reads or writes, on the first lines of
// the lot's record: the statistics thread asks the cache for these lines
// alone (LotStatInfo::CORE_LINES), and each line it does not ask for is a
// line of memory traffic saved per record. In the order read: what every
// record reads, what the moves read, the alternatives not taken, then what
// a step end adds and what its lot event row prints.
struct alignas(64) LotStatCore {
  // Step states.
  static constexpr int32_t STEP_WAITING = 0;  // heading for or waiting at a step
  static constexpr int32_t STEP_LOADING = 1;
  static constexpr int32_t STEP_PROCESSING = 2;
  static constexpr int32_t STEP_UNLOADED = 3;

  // The step the lot is at from its end of queue until its unload completes.
  StepStatInfo* curstepinfo_ = nullptr;
  int32_t lot_id_ = -1;
  int32_t step_state_ = STEP_WAITING;
  int32_t cur_step_id_ = -1;
  int32_t cur_sub_step_id_ = -1;
  int32_t mask_layer_ = 0;
  int32_t skipped_steps_ = 0;
  int32_t completed_step_count_ = 0;  // "StepCompleted"
  int32_t split_off_parts_ = 0;       // the "Id" of the lot's event rows
  // The lot's current statistic-variable values 1 to 3 and product-by-group value.
  std::array<int32_t, 4> stat_var_value_ids_{-1, -1, -1, -1};
  bool tw_key_set_ = false;  // the time-window fields below apply
  bool scrapped_ = false;
  bool completed_ = false;
  bool written_ = false;  // stat_lot row written by a completion that kept the lot
  bool partial_complete_ = false;
  bool in_rework_ = false;
  bool window_closed_ = false;
  bool earliest_start_ = false;

  StepStatMap pending_steps_;  // sent to, end of queue not reached yet
  int32_t curr_wafer_qty_ = 0;
  int32_t lot_type_id_ = -1;
  int32_t split_count_ = 0;
  int32_t rework_count_ = 0;

  AltPlaceList other_places_;

  // One sample per finished step (travel and hold only when above 0).
  SampleTotal process_samples_;
  SampleTotal queue_samples_;
  SampleTotal travel_samples_;
  SampleTotal hold_samples_;
  SampleTotal load_samples_;
  SampleTotal step_cycle_samples_;
  SampleTotal interval_samples_;
  int64_t last_move_out_time_ = 0;  // latest completed unload
  int64_t scrap_time_ = 0;
  int64_t fab_start_time_ = 0;  // the release time
  int64_t due_date_ = 0;
  StatText product_name_;
  StatText lot_type_name_;
};

// A lot's statistics: the core above, then what only rows, time windows,
// kanbans, splits and the end of the run read, beside it in the same block.
struct LotStatInfo : LotStatCore {
  // The lines of the core, all that a record's handling is expected to read.
  static constexpr size_t CORE_LINES = sizeof(LotStatCore) / 64;

  // Printed in every lot event row, with the two below.
  std::string lot_name_;
  std::vector<StatText> kanban_names_;  // held now, in the order taken
  int64_t tw_expiry_time_ = 0;          // shown in the lot event rows

  // The next line, which the lot event row reads as well.
  // Where the lot's running time window started; meaningful while tw_key_set_.
  int32_t tw_key_step_id_ = -1;
  int32_t tw_key_sub_step_id_ = -1;
  // The texts of the start and due dates that every lot event row of the
  // lot prints, kept by the first row: a text of the row's own, not a state
  // of the lot, so kept even through a const lot.
  mutable KeptTimeText fab_start_text_;
  mutable KeptTimeText due_date_text_;

  int64_t stat_start_time_ = 0;  // the release time, raised to the statistics start
  double lot_weight_ = 1.0;
  int32_t start_wafer_qty_ = 0;
  // Reworks started whose loop has not yet been counted closed: a loop
  // counts its start and one pass back, however many records mark the pass.
  int32_t open_reworks_ = 0;
  StatText fab_name_;
  StatText product_group_name_;
  StatText product_group2_name_;
  // How many time windows the lot has open (LotInfo keeps their expiries).
  int32_t tw_expiry_count_ = 0;
  StepStatMap split_off_steps_;       // split-off parts of pending records
};

static_assert(sizeof(LotStatCore) == 6 * 64, "the core of a lot's record grew past its lines");
