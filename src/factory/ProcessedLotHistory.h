#pragma once
// The lots each equipment group finished processing lately, for the agent:
// per group a ring of the last kLimit records, the oldest overwritten first.
//
// A record holds the lot's values as they were when processing ended, not
// the row's texts: names are looked up and times formatted only when the
// agent asks (FactoryState::GetProcessedLots). Rings grow once to kLimit
// records and then reuse them, and a reused record's texts keep their
// buffers, so recording a lot allocates nothing once the ring is full.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

class Equipment;
class Step;

struct ProcessedLotRecord {
  int32_t lot_id = 0;
  std::string lot_name;
  std::string lot_type;
  int32_t wafer_qty = 0;
  int32_t product_id = -1;
  int32_t route_id = -1;
  int32_t recipe_id = -1;
  int32_t priority = 0;
  const Step* step = nullptr;            // the step processed; model records outlive the run
  const Equipment* equipment = nullptr;  // where
  int64_t arrival_time = 0;
  int64_t process_start_time = 0;
  int64_t release_time = 0;
  int64_t due_date = 0;
  int64_t completed_at = 0;
  int64_t hold_end_time = 0;  // 0: none
  double dispatching_score = 0;
  bool on_hold = false;
  bool in_time_window = false;
};

class ProcessedLotHistory {
 public:
  static constexpr size_t kLimit = 100;  // records kept per group

  // The record to fill for the group's newest lot: a new one while the ring
  // is not full, else its oldest. A negative group id gets none (null).
  ProcessedLotRecord* Next(int32_t group_id);
  // Calls visit(record) for the group's newest `count` records (fewer when
  // it holds fewer), newest first.
  template <class Visit>
  void ForEachNewest(int32_t group_id, size_t count, Visit&& visit) const {
    if (group_id < 0 || static_cast<size_t>(group_id) >= rings_.size()) return;
    const Ring& ring = rings_[static_cast<size_t>(group_id)];
    const size_t size = ring.records.size();
    if (count > size) count = size;
    // `next` is the oldest record once the ring is full, and the end of the
    // records until then; either way the newest is just before it.
    for (size_t taken = 0; taken < count; ++taken) {
      visit(ring.records[(ring.next + size - 1 - taken) % size]);
    }
  }
  size_t CountRecords(int32_t group_id) const;

 private:
  struct Ring {
    std::vector<ProcessedLotRecord> records;  // at most kLimit
    size_t next = 0;                          // the slot the next lot takes
  };
  std::vector<Ring> rings_;  // per group id, grown on demand
};
