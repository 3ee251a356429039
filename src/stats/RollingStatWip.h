#pragma once
// The lots in the fab as the rolling statistics hold them: an entry per lot
// key, found by key for every record and walked in ascending key at every
// hourly tick, without sorting and without copying the lots.
//
// New lots get new, higher ids, so the key order is kept as they come: a
// key above every other one goes to the end of the order list, any other
// one into its place (a binary search and a shift, seldom). A lot that
// leaves only leaves the lookup: its place in the order list is dropped by
// the next walk, which skips every place whose entry was released or now
// serves another key. One place per key: a key that comes back takes over
// its old place.
//
// Entry provides what RecyclingPool asks for, plus `int32_t wip_key`, the
// key it was taken for. The pool keeps every released entry, so a stale
// place always points at a live object. A walk reads the first two cache
// lines of each entry: what it needs should sit there.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include "stats/LotIdTable.h"
#include "stats/RecyclingPool.h"

template <typename Entry>
class RollingStatWip {
 public:
  // Null when no lot is in under key.
  Entry* Find(int32_t key) const {
    Entry* const* entry = lookup_.Find(key);
    return entry != nullptr ? *entry : nullptr;
  }
  bool Contains(int32_t key) const { return lookup_.Contains(key); }
  size_t Size() const { return lookup_.Size(); }

  // A cleared entry under key, which must not be held.
  Entry* Insert(int32_t key) {
    Entry* entry = pool_.Acquire();
    entry->wip_key = key;
    lookup_.Put(key, entry);
    if (order_.empty() || key > order_.back().first) {
      order_.emplace_back(key, entry);
      return entry;
    }
    const auto at = std::lower_bound(order_.begin(), order_.end(), key,
                                     [](const Place& place, int32_t k) { return place.first < k; });
    if (at != order_.end() && at->first == key) {
      at->second = entry;
      --stale_;
    } else {
      order_.insert(at, Place(key, entry));
    }
    return entry;
  }

  // Nothing when key is not held.
  void Erase(int32_t key) {
    Entry* entry = Find(key);
    if (entry == nullptr) return;
    lookup_.Erase(key);
    pool_.Release(entry);
    // Without walks the stale places would pile up with every lot that
    // left: past as many as there are lots in, they go at once.
    if (++stale_ > lookup_.Size() + kStaleSlack) Compact([](int32_t, Entry&) {});
  }

  // visit(key, entry) for every lot in, in ascending key.
  template <typename Visit>
  void WalkInKeyOrder(Visit visit) {
    Compact(visit);
  }

  // visit(key, entry) for every lot in, in no particular order.
  template <typename Visit>
  void ForEach(Visit visit) const {
    for (const auto& [key, entry] : lookup_) visit(key, *entry);
  }

  // Places in the order list, stale ones included.
  size_t OrderPlaces() const { return order_.size(); }

 private:
  using Place = std::pair<int32_t, Entry*>;
  static constexpr size_t kStaleSlack = 64;
  static constexpr size_t kPrefetchAhead = 8;

  static bool IsLive(const Place& place) {
    return place.second->pool_in_use && place.second->wip_key == place.first;
  }

  template <typename Visit>
  void Compact(Visit&& visit) {
    size_t kept = 0;
    for (size_t i = 0; i < order_.size(); ++i) {
      // The entries lie scattered and an hour of other records has pushed
      // them out of the cache: ask for those a few places ahead early.
      if (i + kPrefetchAhead < order_.size()) {
        const char* ahead = reinterpret_cast<const char*>(order_[i + kPrefetchAhead].second);
        __builtin_prefetch(ahead);
        __builtin_prefetch(ahead + 64);
      }
      if (!IsLive(order_[i])) continue;
      if (kept != i) order_[kept] = order_[i];
      visit(order_[kept].first, *order_[kept].second);
      ++kept;
    }
    order_.resize(kept);
    stale_ = 0;
  }

  LotIdTable<Entry*> lookup_;
  RecyclingPool<Entry> pool_;
  std::vector<Place> order_;  // ascending key
  size_t stale_ = 0;          // places in order_ whose lot has left
};
