#pragma once
// A map from ids to small values kept as a sorted vector: for the handful
// of lots or batches that are at one equipment at a time. Lookups are a
// binary search; inserts and erases move a few entries and, once the vector
// has grown to the most entries it held, allocate nothing.
#include <algorithm>
#include <cstdint>
#include <utility>
#include <vector>

template <typename V>
class SmallIdMap {
 public:
  using Entry = std::pair<int32_t, V>;

  // Null when the id is absent.
  V* Find(int32_t id) {
    auto at = LowerBound(id);
    return at != entries_.end() && at->first == id ? &at->second : nullptr;
  }
  const V* Find(int32_t id) const { return const_cast<SmallIdMap*>(this)->Find(id); }
  bool Contains(int32_t id) const { return Find(id) != nullptr; }
  // Stores value under id, replacing what was there.
  void Put(int32_t id, V value) {
    auto at = LowerBound(id);
    if (at != entries_.end() && at->first == id)
      at->second = std::move(value);
    else
      entries_.insert(at, Entry(id, std::move(value)));
  }
  // False when the id was absent.
  bool Erase(int32_t id) {
    auto at = LowerBound(id);
    if (at == entries_.end() || at->first != id) return false;
    entries_.erase(at);
    return true;
  }
  void Clear() { entries_.clear(); }
  size_t Size() const { return entries_.size(); }
  bool Empty() const { return entries_.empty(); }
  // In ascending id order.
  typename std::vector<Entry>::const_iterator begin() const { return entries_.begin(); }
  typename std::vector<Entry>::const_iterator end() const { return entries_.end(); }

 private:
  typename std::vector<Entry>::iterator LowerBound(int32_t id) {
    return std::lower_bound(entries_.begin(), entries_.end(), id,
                            [](const Entry& e, int32_t key) { return e.first < key; });
  }
  std::vector<Entry> entries_;
};
