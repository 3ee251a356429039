#pragma once
// One statistics fact on its way from the simulation thread to the
// statistics thread. A creator allocates it with new, fills the fields of its
// kind of fact and submits it (TraceManager::SubmitStatRecord); from then on
// it belongs to the queue, and the statistics thread deletes it after
// dispatch. Ids are slots in the model store, -1 meaning none; times are
// seconds. The field widths matter only inside the process: a record is never
// stored or sent as a whole.
//
// new and delete of a record go through StatRecordPool: the two threads
// would otherwise contend on the allocator for every record.
#include <array>
#include <cstddef>
#include <cstring>
#include <cstdint>
#include <new>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "stats/StatEventType.h"
#include "stats/StatRecordPool.h"

constexpr int STAT_RECORD_CHAMBER_COUNT = 18;

// The chamber ids a record has set, packed in slot order, held by value: the
// collectors read them for most equipment records, and a vector would cost
// the statistics thread an allocation each time.
class StatChamberIds {
 public:
  void Add(int32_t id) { ids_[count_++] = id; }
  bool empty() const { return count_ == 0; }
  size_t size() const { return count_; }
  const int32_t* begin() const { return ids_.data(); }
  const int32_t* end() const { return ids_.data() + count_; }
  operator std::span<const int32_t>() const { return {ids_.data(), count_}; }

 private:
  std::array<int32_t, STAT_RECORD_CHAMBER_COUNT> ids_{};
  size_t count_ = 0;
};

// A record's chamber positions 1 to 18 (slots 0 to 17), -1 where unset. Few
// records name a chamber, and a model has few distinct sets of them, so a
// record holds only the address of its set: each set is kept once, for the
// whole process, beside its packed ids. A record without chambers points at
// the empty set and costs nothing to fill.
class StatChamberSlots {
 public:
  using Slots = std::array<int32_t, STAT_RECORD_CHAMBER_COUNT>;

  int32_t operator[](size_t slot) const { return set_->slots[slot]; }
  static constexpr size_t size() { return STAT_RECORD_CHAMBER_COUNT; }
  const int32_t* begin() const { return set_->slots.data(); }
  const int32_t* end() const { return set_->slots.data() + STAT_RECORD_CHAMBER_COUNT; }
  // The ids that are set, in slot order.
  const StatChamberIds& Packed() const { return set_->packed; }
  bool operator==(const Slots& slots) const { return set_->slots == slots; }

  // Thread-safe; a record should set all its slots at once (Assign) where it
  // can, since each call keeps the set it makes.
  void Set(size_t slot, int32_t id);
  void Assign(const Slots& slots);
  const Slots& View() const { return set_->slots; }

 private:
  struct Entry {
    Slots slots;
    StatChamberIds packed;
  };
  static inline constinit const Entry kNone{
      {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1}, {}};
  static_assert(STAT_RECORD_CHAMBER_COUNT == 18, "kNone lists every slot");

  const Entry* set_ = &kNone;
};

// A text a record carries without a copy of its own: the address of a text
// that lives as long as the process does.
class StatRecordText {
 public:
  // Points at text, which must outlive every record that carries it (the
  // name of a model object).
  void Point(const std::string& text) { text_ = &text; }
  // For a text that goes away (an event's copy of a down's name): the
  // process keeps one copy of each distinct text. Thread-safe.
  StatRecordText& operator=(std::string_view text);

  const std::string& Str() const { return *text_; }
  operator const std::string&() const { return *text_; }
  bool empty() const { return text_->empty(); }
  friend bool operator==(const StatRecordText& a, std::string_view b) { return a.Str() == b; }

 private:
  static inline constinit const std::string kEmpty{};
  const std::string* text_ = &kEmpty;
};

class StatRecord final {
 public:
  // Provided, not defaulted: new StatRecord() would otherwise zero the whole
  // record before the member initialisers write every field again.
  StatRecord() {}

  static void* operator new(size_t size) { return StatRecordPool::Allocate(size); }
  static void operator delete(void* p, size_t size) { StatRecordPool::Release(p, size); }

  // The bytes before the tail (see the fields): every field a collector
  // reads, but for the tail's two.
  static constexpr size_t kReadBytes = 256;
  // A record of which only the first kReadBytes are set, to the defaults:
  // for a kind whose readers read nothing of the tail (StatRecordDemand::
  // ReadPartOnly). The tail keeps what the slot held, so the simulation
  // thread writes four of the record's six cache lines and the statistics
  // thread takes over only those; the writer must leave the tail alone too.
  // Deleted as any record.
  static StatRecord* NewReadPart();
  // NewReadPart when read_part_only, else a whole default record: what each
  // writer asks for, given StatRecordDemand::ReadPartOnly of its kind.
  static StatRecord* New(bool read_part_only) {
    return read_part_only ? NewReadPart() : new StatRecord();
  }

  // The start of the run's wall clock: the entry routine sets it before it
  // loads the model, and every record stamps the whole seconds since then.
  static void SetProgramStartTime(int64_t epochSeconds);
  static int64_t GetProgramStartTime();
  // Sets system_time_ to the wall-clock seconds since the program start time.
  void StampSystemTime();
  // The general trace prints only records of the trace window, both ends
  // included.
  static bool IsInTraceWindow(int64_t time, int64_t traceStart, int64_t traceEnd) {
    return traceStart <= time && time <= traceEnd;
  }
  // The chamber ids that are set (not -1), in slot order.
  const StatChamberIds& GetChambers() const { return chamber_ids_.Packed(); }
  // The lot that groups, recipes, work centres and statistic-variable values
  // count: the parent of a split-off part, else the lot itself.
  int32_t GetRootLotId() const { return parent_lot_id_ != -1 ? parent_lot_id_ : lot_id_; }
  // Values 1 to 3 of the statistic variables, then the product x
  // equipment-group value; -1 where the step has none.
  std::array<int32_t, 4> GetStatVarValueIds() const {
    return {stat_var_1_id_, stat_var_2_id_, stat_var_3_id_, stat_var_product_eg_id_};
  }

  // Every record crosses between two cores' caches, and the statistics
  // thread fetches the first four cache lines of each ahead of its handling:
  // what the handlers of lot, dispatch and down records read sits in the
  // first 240 bytes; after it come what only rarer records carry (operator
  // counts, chambers) and, from the tail on, what only the general trace
  // prints (the wall-clock stamp among others), which no run writes out,
  // and the time-window times and counter and down texts. Within each run
  // the wider fields go first, so the record carries little padding.
  int64_t time_ = 0;          // simulated time
  int64_t fab_due_date_ = 0;  // simulated seconds; 0 = none
  double thp_ = -1.0;
  double lot_weight_ = 1.0;
  double step_target_mins_ = 0.0;  // minutes
  // The queue length in dispatch records, and in a queue end that carries
  // the decision which started its lot (else below 0).
  double counter_value_ = -1.0;
  // Every creator overwrites the type; the default is a lot completing its route.
  StatEventType type_ = StatEventType::LOT_COMPLETE_ROUTE_EVENT;
  int32_t lot_id_ = -1;
  int32_t wafer_qty_ = 0;
  int32_t eqpt_id_ = -1;
  int32_t parent_lot_id_ = -1;
  int32_t batch_id_ = -1;
  int32_t down_id_ = -1;  // the down; in lot records an auxiliary index of the equipment
  int32_t product_id_ = -1;
  int32_t route_id_ = -1;
  int32_t lot_type_id_ = -1;  // number in the model store's lot-type dictionary
  int32_t operator_qty_ = 0;
  int32_t operator_group_id_ = -1;
  int32_t time_window_id_ = -1;
  int32_t kanban_id_ = -1;
  int32_t max_lot_in_batch_ = -1;
  int32_t batch_wl_type_ = -1;
  int32_t reticle_id_ = -1;
  int32_t dispatch_filter_ = 0;
  int32_t product_group_id_ = -1;
  int32_t down_type_ = -1;
  int32_t total_mask_layers_ = 0;
  int32_t lot_name_id_ = -1;  // number in the model store's lot-name dictionary

  // The step part: every field that follows from a lot's step, product,
  // route and lot type alone (product and route themselves aside), in one
  // run of bytes from total_raw_process_time_ to is_litho_flag_, so that a
  // kept part (StatStepPart) is one small copy. A field belongs here only if
  // it depends on nothing else. The ones only the trace prints go last.
  double total_raw_process_time_ = 0.0;  // days
  int32_t fab_id_ = -1;
  int32_t product_non_option_step_count_ = 0;
  int32_t recipe_id_ = -1;
  int32_t eqpt_group_id_ = -1;
  int32_t stage_id_ = -1;
  int32_t step_seq_nr_ = 0;
  int32_t step_id_ = -1;
  int32_t sub_step_id_ = -1;
  int32_t alt_step_id_ = -1;
  int32_t setup_id_ = -1;
  int32_t mask_layer_ = -1;
  int32_t work_center_id_ = -1;
  int32_t stat_var_1_id_ = -1;
  int32_t stat_var_2_id_ = -1;
  int32_t stat_var_3_id_ = -1;
  int32_t stat_var_product_eg_id_ = -1;
  int32_t litho_cluster_step_ = -1;
  int32_t branch_option_id_ = -1;
  int32_t branch_group_id_ = -1;
  int32_t alt_option_id_ = -1;
  int32_t alt_group_id_ = -1;
  int32_t next_work_center_id_ = -1;
  bool non_valid_step_ = false;
  bool return_product_ = false;
  bool optional_step_ = false;
  bool sps_main_flag_ = true;
  bool is_litho_flag_ = false;
  // The end of the step part.

  bool in_trace_window_ = false;
  int32_t remaining_operator_qty_ = 0;
  int32_t product_group_2_id_ = -1;
  StatChamberSlots chamber_ids_;

  // The tail: from here on only the general trace reads a field, but for
  // tw_constraint_ (time-window starts) and counter_name_ (downs).
  int32_t shift_id_ = -1;
  int32_t reticle_remaining_qty_ = -1;
  int32_t kanban_qty_ = 0;
  int32_t tw_priority_ = -1;
  int32_t batch_name_id_ = -1;
  int32_t number_of_batch_ = 0;
  int32_t product_chain_id_ = -1;
  int32_t litho_cluster_id_ = -1;
  int32_t workload_eqpt_group_id_ = -1;
  int32_t total_wafer_qty_ = 0;  // at the lot's start, before any reduction
  int32_t eqpt_fab_id_ = -1;

  int64_t system_time_ = 0;
  int64_t tw_constraint_ = -1;
  int64_t tw_trigger_ = -1;
  double resume_remaining_pct_ = 0.0;
  double workload_ = 0.0;
  StatRecordText counter_name_;  // equipment counter, or the down's name in equipment-state records

 private:
  // What NewReadPart copies.
  static const StatRecord kDefaults;
};

// Six cache lines: the simulation thread writes every line of a record and
// the statistics thread takes them over from its core.
static_assert(sizeof(StatRecord) <= 6 * 64, "a record should span at most six cache lines");
static_assert(offsetof(StatRecord, chamber_ids_) + sizeof(StatChamberSlots) <=
                  StatRecord::kReadBytes &&
              offsetof(StatRecord, shift_id_) >= StatRecord::kReadBytes,
              "the fields the collectors read, chambers included, lie before the tail");

inline StatRecord* StatRecord::NewReadPart() {
  void* slot = StatRecordPool::Allocate(sizeof(StatRecord));
  std::memcpy(slot, &kDefaults, kReadBytes);
  return std::launder(static_cast<StatRecord*>(slot));
}

// A kept copy of a record's step part (see StatRecord): taken once from a
// record filled for a (step, product, route, lot type) and laid onto every
// later record of the same key, one small copy in place of the model
// look-ups.
class StatStepPart {
 public:
  void TakeFrom(const StatRecord& record) {
    std::memcpy(bytes_.data(), reinterpret_cast<const std::byte*>(&record) + kBegin, kSize);
  }
  void ApplyTo(StatRecord& record) const {
    std::memcpy(reinterpret_cast<std::byte*>(&record) + kBegin, bytes_.data(), kSize);
  }

 private:
  static constexpr size_t kBegin = offsetof(StatRecord, total_raw_process_time_);
  static constexpr size_t kSize = offsetof(StatRecord, is_litho_flag_) + sizeof(bool) - kBegin;
  static_assert(kBegin + kSize <= StatRecord::kReadBytes, "the step part lies before the tail");

  std::array<std::byte, kSize> bytes_{};
};
