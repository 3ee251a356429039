#pragma once
// The moments from which a lot, a batch or a down waits for operators, keyed
// by (lot, batch, down). A key is noted at a queue end, a load end, a process
// end or a down start, and used up when the operators are taken, so a few
// dozen keys are held at a time while millions come and go over a run.
//
// The keys the equipment writes have one of three forms: a batch alone
// (-1, batch, -1), a lot alone (lot, -1, -1) and a down alone (-1, -1, down).
// Each form has its own id table, which allocates nothing once it has held
// its most keys; any other key (a lot together with a down) goes to a tree.
// Lookups never mix the forms: a batch and a lot with the same number are
// two keys.
#include <algorithm>
#include <compare>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <map>
#include <vector>

#include "stats/LotIdTable.h"

class WaitStartTable {
 public:
  struct Key {
    int32_t lot;
    int32_t batch;
    int32_t down;
    auto operator<=>(const Key&) const = default;
  };

  // Notes time under key, replacing an earlier note.
  void Note(const Key& key, int64_t time) {
    if (LotIdTable<int64_t>* table = TableOf(key))
      table->Put(IdOf(key), time);
    else
      others_[key] = time;
  }
  // Null when nothing is noted under key.
  const int64_t* Find(const Key& key) const {
    if (const LotIdTable<int64_t>* table = const_cast<WaitStartTable*>(this)->TableOf(key))
      return table->Find(IdOf(key));
    const auto found = others_.find(key);
    return found == others_.end() ? nullptr : &found->second;
  }
  void Erase(const Key& key) {
    if (LotIdTable<int64_t>* table = TableOf(key))
      table->Erase(IdOf(key));
    else
      others_.erase(key);
  }
  size_t Size() const {
    return batches_.Size() + lots_.Size() + downs_.Size() + others_.size();
  }
  // The keys noted now, in ascending key order.
  std::vector<Key> Keys() const {
    std::vector<Key> keys;
    keys.reserve(Size());
    for (const auto& entry : batches_) keys.push_back({-1, entry.first, -1});
    for (const auto& entry : lots_) keys.push_back({entry.first, -1, -1});
    for (const auto& entry : downs_) keys.push_back({-1, -1, entry.first});
    for (const auto& [key, time] : others_) keys.push_back(key);
    std::sort(keys.begin(), keys.end());
    return keys;
  }

 private:
  // The id tables cannot hold the lowest int32 (their free mark).
  static constexpr int32_t kUnstorable = std::numeric_limits<int32_t>::min();

  LotIdTable<int64_t>* TableOf(const Key& key) {
    if (key.batch != -1) {
      if (key.lot == -1 && key.down == -1 && key.batch != kUnstorable) return &batches_;
      return nullptr;
    }
    if (key.down == -1) return key.lot != kUnstorable ? &lots_ : nullptr;
    if (key.lot == -1 && key.down != kUnstorable) return &downs_;
    return nullptr;
  }
  static int32_t IdOf(const Key& key) {
    if (key.batch != -1) return key.batch;
    return key.down == -1 ? key.lot : key.down;
  }

  LotIdTable<int64_t> batches_;
  LotIdTable<int64_t> lots_;  // (lot, -1, -1), the lot -1 included
  LotIdTable<int64_t> downs_;
  std::map<Key, int64_t> others_;
};
