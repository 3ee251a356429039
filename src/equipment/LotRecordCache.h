#pragma once
// The part of a lot record that follows from the lot's product, route, lot
// type and step alone: the step's ids, flags, setup, branch and alternative
// options, work centres and statistic-variable values, the product's and the
// route's fields, filled by model lookups. A lot writes about ten records
// per step, and every record of the same (product, route, lot type, step)
// shares that part, whichever equipment writes it; the part is filled once,
// on first use, kept for the whole run and copied into each new record
// instead of being looked up again. The model's steps do not change during
// a run, so a kept part stays right for the whole run; the writer sets the
// lot's own fields on every copy.
//
// The parts are found through the step id, so a look-up costs one index and
// a short walk over the few (product, route, lot type) of that step; there
// is no bound to evict by, since a model has a fixed number of such keys.
#include <cstddef>
#include <cstdint>
#include <vector>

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

  // The kept record part for key, or null. The pointer holds until the next
  // part is made.
  const StatRecord* Find(const Key& key) const {
    const size_t slot = SlotOf(key.step_id);
    if (slot >= first_of_step_.size()) return nullptr;
    for (int32_t i = first_of_step_[slot]; i >= 0; i = entries_[static_cast<size_t>(i)].next) {
      if (entries_[static_cast<size_t>(i)].key == key) return &parts_[static_cast<size_t>(i)];
    }
    return nullptr;
  }
  // A new record copied from the kept part for key; fill(record) makes the
  // part on first use, starting from a default record. The caller sets the
  // lot's own fields on the copy.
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
  // The number of parts kept.
  size_t size() const { return parts_.size(); }

 private:
  struct Entry {
    Key key;
    int32_t next = -1;  // the next entry of the same step, -1 at the end
  };

  // Steps are numbered from 0; a lot without a step (negative) takes slot 0.
  static size_t SlotOf(int32_t step_id) {
    return step_id < 0 ? 0 : static_cast<size_t>(step_id) + 1;
  }

  // A default record to fill for key, at the head of its step's chain.
  StatRecord& Store(const Key& key) {
    const size_t slot = SlotOf(key.step_id);
    if (slot >= first_of_step_.size()) first_of_step_.resize(slot + 1, -1);
    entries_.push_back(Entry{key, first_of_step_[slot]});
    first_of_step_[slot] = static_cast<int32_t>(parts_.size());
    return parts_.emplace_back();
  }

  std::vector<int32_t> first_of_step_;  // by SlotOf(step id): first entry, -1 none
  std::vector<Entry> entries_;
  std::vector<StatRecord> parts_;  // parallel to entries_
};
