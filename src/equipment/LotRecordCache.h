#pragma once
// The part of a lot record that follows from the lot's product, route, lot
// type and step alone: the step's ids, flags, setup, branch and alternative
// options, work centres and statistic-variable values, the product's and the
// route's fields, filled by model lookups. A lot writes about ten records
// per step, mostly at the equipment that works on it, and the lots at one
// equipment or group mostly share product and step; an equipment (and a
// group, for its arrivals and holds) keeps that part for the last few
// (product, route, lot type, step) it wrote and copies it instead of looking
// it all up again. The model's steps do not change
// during a run, so a kept part stays right for the whole run; the writer
// sets the lot's own fields on every copy.
#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>

#include "stats/StatRecord.h"

class LotRecordCache {
 public:
  struct Key {
    int32_t step_id = -1;
    int32_t product_id = -1;
    int32_t route_id = -1;
    int32_t lot_type = -1;
    bool operator==(const Key&) const = default;
  };

  // The kept record part for key, or null; the entries are made on first use.
  const StatRecord* Find(const Key& key) const {
    // The keys lie together, apart from the records, so that a look-up
    // reads one cache line until it hits.
    for (size_t i = 0; i < filled_; ++i) {
      if (keys_[i] == key) return &(*records_)[i];
    }
    return nullptr;
  }
  // A new record copied from the kept part for key; fill(record) makes the
  // part on first use. The caller sets the lot's own fields on the copy.
  template <class Fill>
  StatRecord* NewCopy(const Key& key, Fill&& fill) {
    const StatRecord* kept = Find(key);
    if (kept == nullptr) {
      StatRecord& fresh = Store(key);
      fill(fresh);
      kept = &fresh;
    }
    return new StatRecord(*kept);
  }
  // A fresh record to fill for key, replacing the oldest entry.
  StatRecord& Store(const Key& key) {
    if (!records_) records_ = std::make_unique<std::array<StatRecord, ENTRIES>>();
    const size_t slot = next_;
    next_ = (next_ + 1) % ENTRIES;
    if (filled_ < ENTRIES) ++filled_;
    keys_[slot] = key;
    StatRecord& record = (*records_)[slot];
    record = StatRecord();
    return record;
  }

 private:
  // Enough for the products and steps of a batch or of a few chambers at once.
  static constexpr size_t ENTRIES = 4;
  std::array<Key, ENTRIES> keys_{};
  std::unique_ptr<std::array<StatRecord, ENTRIES>> records_;
  size_t filled_ = 0;
  size_t next_ = 0;
};
