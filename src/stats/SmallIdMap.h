#pragma once
// A map from ids to small values kept as a sorted array: for the handful
// of lots or batches that are at one equipment at a time. Lookups walk the
// few inline entries (a binary search once spilled); inserts and erases
// move a few entries.
//
// Up to Inline entries sit inside the map itself, next to the record that
// owns it: a record of the statistics thread is looked up for nearly every
// lot event, and a separate block for its few entries would be one more
// cache miss each time. Past Inline the entries move to a vector, and back
// once it is empty again; the vector keeps its room, so once it has grown
// to the most entries it held, nothing allocates.
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <type_traits>
#include <utility>
#include <vector>

template <typename V, size_t Inline = 4>
class SmallIdMap {
 public:
  using Entry = std::pair<int32_t, V>;

  // Null when the id is absent.
  V* Find(int32_t id) {
    Entry* at = LowerBound(id);
    return at != End() && at->first == id ? &at->second : nullptr;
  }
  const V* Find(int32_t id) const { return const_cast<SmallIdMap*>(this)->Find(id); }
  bool Contains(int32_t id) const { return Find(id) != nullptr; }
  // Stores value under id, replacing what was there. The usual case is
  // inlined into the caller; the rest is a call of its own.
  [[gnu::always_inline]] void Put(int32_t id, V value) {
    if (!spilled_ && inline_size_ < Inline) [[likely]] {
      // The usual case, a few entries inline with room for one more: one
      // walk from the end finds the place and moves the larger ids up.
      Entry* const first = inline_.data();
      size_t at = inline_size_;
      while (at != 0 && first[at - 1].first > id) --at;
      if (at != 0 && first[at - 1].first == id) {
        first[at - 1].second = std::move(value);
        return;
      }
      for (size_t i = inline_size_; i != at; --i) first[i] = std::move(first[i - 1]);
      first[at] = Entry(id, std::move(value));
      ++inline_size_;
      return;
    }
    PutOutside(id, std::move(value));
  }
  // False when the id was absent.
  [[gnu::always_inline]] bool Erase(int32_t id) {
    if (spilled_) [[unlikely]]
      return EraseSpilled(id);
    Entry* const first = inline_.data();
    Entry* const end = first + inline_size_;
    Entry* at = first;
    while (at != end && at->first < id) ++at;
    if (at == end || at->first != id) return false;
    std::move(at + 1, end, at);
    --inline_size_;
    // A value that owns something lets go of it; plain values need no reset.
    if constexpr (!std::is_trivially_copyable_v<V>) inline_[inline_size_] = Entry();
    return true;
  }
  // Erase that hands the value over: one walk where Find and Erase take
  // two. False, and out untouched, when the id was absent.
  [[gnu::always_inline]] bool Take(int32_t id, V& out) {
    if (spilled_) [[unlikely]]
      return TakeSpilled(id, out);
    Entry* const first = inline_.data();
    Entry* const end = first + inline_size_;
    Entry* at = first;
    while (at != end && at->first < id) ++at;
    if (at == end || at->first != id) return false;
    out = std::move(at->second);
    std::move(at + 1, end, at);
    --inline_size_;
    if constexpr (!std::is_trivially_copyable_v<V>) inline_[inline_size_] = Entry();
    return true;
  }
  void Clear() {
    spill_.clear();
    ClearInline();
    spilled_ = Inline == 0;
  }
  size_t Size() const { return spilled_ ? spill_.size() : inline_size_; }
  bool Empty() const { return Size() == 0; }
  // In ascending id order.
  const Entry* begin() const { return const_cast<SmallIdMap*>(this)->Begin(); }
  const Entry* end() const { return const_cast<SmallIdMap*>(this)->End(); }

 private:
  // Put into a spilled map, or into a full inline one, which spills.
  [[gnu::noinline]] void PutOutside(int32_t id, V value) {
    Entry* at = LowerBound(id);
    if (at != End() && at->first == id) {
      at->second = std::move(value);
      return;
    }
    if (!spilled_) {
      const size_t offset = static_cast<size_t>(at - Begin());
      spill_.assign(std::make_move_iterator(inline_.begin()),
                    std::make_move_iterator(inline_.begin() + inline_size_));
      ClearInline();
      spilled_ = true;
      spill_.insert(spill_.begin() + static_cast<std::ptrdiff_t>(offset),
                    Entry(id, std::move(value)));
      return;
    }
    spill_.insert(spill_.begin() + (at - spill_.data()), Entry(id, std::move(value)));
  }
  [[gnu::noinline]] bool EraseSpilled(int32_t id) {
    Entry* at = LowerBound(id);
    if (at == End() || at->first != id) return false;
    spill_.erase(spill_.begin() + (at - spill_.data()));
    spilled_ = !spill_.empty() || Inline == 0;
    return true;
  }
  [[gnu::noinline]] bool TakeSpilled(int32_t id, V& out) {
    Entry* at = LowerBound(id);
    if (at == End() || at->first != id) return false;
    out = std::move(at->second);
    spill_.erase(spill_.begin() + (at - spill_.data()));
    spilled_ = !spill_.empty() || Inline == 0;
    return true;
  }
  Entry* Begin() { return spilled_ ? spill_.data() : inline_.data(); }
  Entry* End() { return Begin() + Size(); }
  Entry* LowerBound(int32_t id) {
    if (!spilled_) {
      // At most Inline entries: a plain walk beats a binary search's setup.
      Entry* at = inline_.data();
      Entry* const end = at + inline_size_;
      while (at != end && at->first < id) ++at;
      return at;
    }
    return std::lower_bound(spill_.data(), spill_.data() + spill_.size(), id,
                            [](const Entry& e, int32_t key) { return e.first < key; });
  }
  void ClearInline() {
    for (size_t i = 0; i < inline_size_; ++i) inline_[i] = Entry();
    inline_size_ = 0;
  }

  bool spilled_ = Inline == 0;
  uint32_t inline_size_ = 0;
  std::array<Entry, Inline> inline_{};
  std::vector<Entry> spill_;
};
