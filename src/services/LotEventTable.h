#pragma once
// The registry's per-lot lists of events of one kind, looked up by lot.
//
// Open addressing with linear probing on the lot's address: a lookup reads
// one slot, or a few neighbours, where a node-based hash map reads its
// bucket array and then a node elsewhere, after a division by a prime. A
// lot's list sits in its slot, so the lookup and the list share the wait.
// The table doubles at half load and never shrinks, so once it has held its
// most lots a lot's entry costs no allocation. Keys are only compared, never
// followed, and the table is never walked, so the addresses decide no order.
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include "kernel/InlineVector.h"
#include "kernel/SimEvent.h"

class Lot;

class LotEventTable {
 public:
  // A lot mostly has one or two events of a kind.
  using List = InlineVector<EventRef, 2>;

  // The lot's list, or null when it has no entry.
  List* Find(const Lot* lot) {
    if (slots_.empty() || lot == nullptr) return nullptr;
    for (size_t at = Home(lot);; at = Next(at)) {
      if (slots_[at].lot == lot) return &slots_[at].events;
      if (slots_[at].lot == nullptr) return nullptr;
    }
  }
  const List* Find(const Lot* lot) const { return const_cast<LotEventTable*>(this)->Find(lot); }

  // The lot's list, made empty when absent. lot must not be null.
  List& Entry(const Lot* lot) {
    if (List* found = Find(lot)) return *found;
    if ((size_ + 1) * 2 > slots_.size()) Grow();
    size_t at = Home(lot);
    while (slots_[at].lot != nullptr) at = Next(at);
    slots_[at].lot = lot;
    ++size_;
    return slots_[at].events;
  }

  // Forgets the lot's entry, if any. The entries after it in its run move
  // back where their own home allows, so no lookup stops short of them.
  void Erase(const Lot* lot) {
    if (slots_.empty() || lot == nullptr) return;
    size_t at = Home(lot);
    while (slots_[at].lot != lot) {
      if (slots_[at].lot == nullptr) return;
      at = Next(at);
    }
    size_t hole = at;
    for (size_t next = Next(hole); slots_[next].lot != nullptr; next = Next(next)) {
      const size_t home = Home(slots_[next].lot);
      // Movable into the hole unless its home lies after the hole, up to it.
      const bool home_after_hole =
          hole <= next ? (hole < home && home <= next) : (hole < home || home <= next);
      if (home_after_hole) continue;
      std::swap(slots_[hole], slots_[next]);
      hole = next;
    }
    // The list keeps whatever memory it grew, for the next lot of the slot.
    slots_[hole].lot = nullptr;
    slots_[hole].events.clear();
    --size_;
  }

  size_t Size() const { return size_; }

 private:
  struct Slot {
    const Lot* lot = nullptr;
    List events;
  };
  static constexpr size_t kFirstSize = 64;

  size_t Home(const Lot* lot) const {
    // Lots are allocated a fixed stride apart: a multiplicative hash of the
    // address spreads them over the table.
    const uint64_t mixed = static_cast<uint64_t>(reinterpret_cast<uintptr_t>(lot) >> 4) *
                           0x9E3779B97F4A7C15ull;
    return static_cast<size_t>(mixed >> 40) & (slots_.size() - 1);
  }
  size_t Next(size_t at) const { return (at + 1) & (slots_.size() - 1); }

  void Grow() {
    std::vector<Slot> old(slots_.empty() ? kFirstSize : slots_.size() * 2);
    old.swap(slots_);
    for (Slot& slot : old) {
      if (slot.lot == nullptr) continue;
      size_t at = Home(slot.lot);
      while (slots_[at].lot != nullptr) at = Next(at);
      slots_[at] = std::move(slot);
    }
  }

  std::vector<Slot> slots_;
  size_t size_ = 0;
};
