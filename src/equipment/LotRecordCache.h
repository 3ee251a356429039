#pragma once
// The part of a lot record that follows from the lot's product, route, lot
// type and step alone (StatRecord's step part): the step's ids, flags,
// setup, branch and alternative options, work centres and statistic-variable
// values, the product's and the route's fields, filled by model lookups. A
// lot writes about ten records per step, and every record of the same
// (product, route, lot type, step) shares that part, whichever equipment
// writes it; the part is filled once, on first use, kept for the whole run
// and copied into each new record instead of being looked up again. Only the
// step part is kept, not a whole record: the parts of all keys then stay
// small enough to be found in the cache. The model's steps do not change
// during a run, so a kept part stays right for the whole run; the writer
// sets the lot's own fields on every copy.
//
// The parts are found through the step id, so a look-up costs one index and
// a short walk over the few (product, route, lot type) of that step; there
// is no bound to evict by, since a model has a fixed number of such keys.
// One cache serves a whole run, so that each key is kept once and a step's
// entry is warm for every writer of its lots.
#include <cstddef>
#include <climits>
#include <cstdint>
#include <vector>

#include "stats/PrefetchLines.h"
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

  // The kept part for key, or null. The pointer holds until the next part
  // is made.
  const StatStepPart* Find(const Key& key) const {
    const size_t slot = SlotOf(key.step_id);
    if (slot >= heads_.size()) return nullptr;
    const Entry* entry = &heads_[slot];
    while (!(entry->key == key)) {
      if (entry->next < 0) return nullptr;
      entry = &more_[static_cast<size_t>(entry->next)];
    }
    return &entry->part;
  }
  // A new record: a default one with the kept step part for key laid on it
  // and the key's product and route. fill(record) makes the part on first
  // use, from a default record; of what it fills, only the step part is
  // kept. The caller sets the lot's own fields on the copy. With
  // read_part_only the record comes from StatRecord::NewReadPart (the step
  // part lies before the tail).
  template <class Fill>
  StatRecord* NewCopy(const Key& key, Fill&& fill, bool read_part_only = false) {
    // A step's entry is seldom still in the cache when its lot writes again:
    // its lines are asked for first, and come in while the new record is
    // set to its defaults.
    const size_t slot = SlotOf(key.step_id);
    if (slot < heads_.size()) PrefetchObject(&heads_[slot]);
    StatRecord* record = StatRecord::New(read_part_only);
    const StatStepPart* kept = Find(key);
    if (kept == nullptr) [[unlikely]] {
      StatRecord fresh;
      fill(fresh);
      kept = &Store(key, fresh);
    }
    kept->ApplyTo(*record);
    record->product_id_ = key.product_id;
    record->route_id_ = key.route_id;
    return record;
  }
  // The remaining cycle time kept with the step (StatRecord::
  // step_target_mins_ as fill set it), once a part of the step is kept; 0
  // before. It follows from the step alone and is not part of the step
  // part: only the records of a lot's groups carry it, not the equipment's.
  double StepTargetMins(int32_t step_id) const {
    const size_t slot = SlotOf(step_id);
    return slot < step_target_mins_.size() ? step_target_mins_[slot] : 0.0;
  }
  // The number of parts kept.
  size_t size() const { return size_; }

 private:
  // Key, chain link and part side by side in two cache lines: a look-up
  // that finds its key has the part at hand.
  struct alignas(64) Entry {
    Key key{kNoStep, -1, -1, -1};  // a head slot no key has filled yet
    int32_t next = -1;             // the next entry of the same step in more_, -1 at the end
    StatStepPart part;
  };
  static_assert(sizeof(Entry) == 128, "an entry should fill two cache lines exactly");
  // No lot's step: slot 0 holds the negative step ids, which SlotOf never
  // tells apart, so an unfilled head needs a step id no key has.
  static constexpr int32_t kNoStep = INT32_MIN;

  // Steps are numbered from 0; a lot without a step (negative) takes slot 0.
  static size_t SlotOf(int32_t step_id) {
    return step_id < 0 ? 0 : static_cast<size_t>(step_id) + 1;
  }

  // The part of filled, kept for key: in the head slot of its step when that
  // is free (nearly every step sees one product, route and lot type), else
  // at the head of the step's chain of further keys.
  const StatStepPart& Store(const Key& key, const StatRecord& filled) {
    const size_t slot = SlotOf(key.step_id);
    if (slot >= heads_.size()) {
      heads_.resize(slot + 1);
      step_target_mins_.resize(slot + 1, 0.0);
    }
    step_target_mins_[slot] = filled.step_target_mins_;
    Entry* entry = &heads_[slot];
    if (entry->key.step_id != kNoStep) {
      Entry& added = more_.emplace_back();
      added.next = entry->next;
      entry->next = static_cast<int32_t>(more_.size() - 1);
      entry = &added;
    }
    entry->key = key;
    entry->part.TakeFrom(filled);
    ++size_;
    return entry->part;
  }

  std::vector<Entry> heads_;  // by SlotOf(step id): the step's first key
  std::vector<Entry> more_;   // the further keys of steps, chained from heads_
  std::vector<double> step_target_mins_;  // by SlotOf(step id), beside heads_
  size_t size_ = 0;
};
