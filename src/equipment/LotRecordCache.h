#pragma once
// The part of a lot record that follows from the lot's product, route, lot
// type and step alone: the step's ids, flags, setup, branch and alternative
// options, work centres and statistic-variable values, filled by model
// lookups. A lot writes about ten records per step, mostly at the equipment
// that works on it; an equipment keeps that part for the last few lots it
// wrote and copies it instead of looking it all up again. The model's steps
// do not change during a run, so a kept part stays right for as long as the
// lot is at the same step; an entry is recomputed as soon as any part of the
// key differs.
#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>

#include "stats/StatRecord.h"

class LotRecordCache {
 public:
  struct Key {
    int32_t lot_id = -1;
    int32_t step_id = -1;
    int32_t product_id = -1;
    int32_t route_id = -1;
    int32_t lot_type = -1;
    bool operator==(const Key&) const = default;
  };

  // The kept record part for key, or null; the entries are made on first use.
  const StatRecord* Find(const Key& key) const {
    if (!entries_) return nullptr;
    for (const Entry& entry : *entries_) {
      if (entry.filled && entry.key == key) return &entry.record;
    }
    return nullptr;
  }
  // A fresh record to fill for key, replacing the oldest entry.
  StatRecord& Store(const Key& key) {
    if (!entries_) entries_ = std::make_unique<std::array<Entry, ENTRIES>>();
    Entry& entry = (*entries_)[next_];
    next_ = (next_ + 1) % ENTRIES;
    entry.key = key;
    entry.filled = true;
    entry.record = StatRecord();
    return entry.record;
  }

 private:
  // Enough for the lots of a batch or of a few chambers at once.
  static constexpr size_t ENTRIES = 4;
  struct Entry {
    Key key;
    bool filled = false;
    StatRecord record;
  };
  std::unique_ptr<std::array<Entry, ENTRIES>> entries_;
  size_t next_ = 0;
};
