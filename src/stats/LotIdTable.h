#pragma once
// A map from lot ids to small values for a collector entry that holds many
// lots at once (a statistic-variable value or a work centre can hold
// hundreds): open addressing with linear probing, so a lookup reads one or
// two neighbouring slots, and an insert or erase moves no other entries
// beyond the run it sits in. Grows by doubling at half load and never
// shrinks, so once it has held its most lots it allocates nothing.
//
// Iteration visits the entries in slot order, not by id: use it only where
// the order cannot show (integer sums, counts).
#include <cstddef>
#include <cstdint>
#include <limits>
#include <utility>
#include <vector>


template <typename V>
class LotIdTable {
 public:
  using Entry = std::pair<int32_t, V>;

  V* Find(int32_t id) {
    if (slots_.empty() || id == kFree) return nullptr;
    for (size_t at = Home(id);; at = Next(at)) {
      if (slots_[at].first == id) return &slots_[at].second;
      if (slots_[at].first == kFree) return nullptr;
    }
  }
  const V* Find(int32_t id) const { return const_cast<LotIdTable*>(this)->Find(id); }
  bool Contains(int32_t id) const { return Find(id) != nullptr; }

  // Stores value under id, replacing what was there.
  void Put(int32_t id, V value) {
    if (V* found = Find(id)) {
      *found = std::move(value);
      return;
    }
    if ((size_ + 1) * 2 > slots_.size()) Grow();
    size_t at = Home(id);
    while (slots_[at].first != kFree) at = Next(at);
    slots_[at] = Entry(id, std::move(value));
    ++size_;
  }

  // False when the id was absent. The entries after it in its run move back
  // where their own home allows, so no lookup ever stops short of them.
  bool Erase(int32_t id) {
    if (slots_.empty() || id == kFree) return false;
    size_t at = Home(id);
    while (slots_[at].first != id) {
      if (slots_[at].first == kFree) return false;
      at = Next(at);
    }
    size_t hole = at;
    for (size_t next = Next(hole); slots_[next].first != kFree; next = Next(next)) {
      const size_t home = Home(slots_[next].first);
      // Movable into the hole unless its home lies after the hole, up to it.
      const bool homeAfterHole =
          hole <= next ? (hole < home && home <= next) : (hole < home || home <= next);
      if (homeAfterHole) continue;
      slots_[hole] = std::move(slots_[next]);
      hole = next;
    }
    slots_[hole] = Entry(kFree, V{});
    --size_;
    return true;
  }

  void Clear() {
    for (Entry& slot : slots_) slot = Entry(kFree, V{});
    size_ = 0;
  }
  size_t Size() const { return size_; }
  bool Empty() const { return size_ == 0; }

  class Iterator {
   public:
    Iterator(const std::vector<Entry>& slots, size_t at) : slots_(&slots), at_(at) { Skip(); }
    const Entry& operator*() const { return (*slots_)[at_]; }
    Iterator& operator++() {
      ++at_;
      Skip();
      return *this;
    }
    bool operator==(const Iterator& other) const { return at_ == other.at_; }

   private:
    void Skip() {
      while (at_ < slots_->size() && (*slots_)[at_].first == kFree) ++at_;
    }
    const std::vector<Entry>* slots_;
    size_t at_;
  };
  Iterator begin() const { return Iterator(slots_, 0); }
  Iterator end() const { return Iterator(slots_, slots_.size()); }

 private:
  static constexpr int32_t kFree = std::numeric_limits<int32_t>::min();
  static constexpr size_t kFirstSize = 16;

  size_t Home(int32_t id) const {
    // Lot ids come in runs: a multiplicative hash spreads them.
    const uint64_t mixed = static_cast<uint64_t>(static_cast<uint32_t>(id)) * 0x9E3779B97F4A7C15ull;
    return static_cast<size_t>(mixed >> 32) & (slots_.size() - 1);
  }
  size_t Next(size_t at) const { return (at + 1) & (slots_.size() - 1); }

  void Grow() {
    std::vector<Entry> old(slots_.empty() ? kFirstSize : slots_.size() * 2, Entry(kFree, V{}));
    old.swap(slots_);
    size_ = 0;
    for (Entry& entry : old) {
      if (entry.first == kFree) continue;
      size_t at = Home(entry.first);
      while (slots_[at].first != kFree) at = Next(at);
      slots_[at] = std::move(entry);
      ++size_;
    }
  }

  std::vector<Entry> slots_;
  size_t size_ = 0;
};
