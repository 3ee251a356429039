#pragma once
// The events a machine keeps per lot it works on (load, setup, process,
// interval, operator release), so that a down or a change of chambers can
// find and cancel or retime them.
//
// One flat list sorted by lot id, each lot's events in the order they were
// added. A machine holds few lots at a time, so a search of the list is
// short; adding and dropping events allocates nothing once the list has
// grown to the machine's usual load, unlike a tree of per-lot vectors.
// Lots are told apart by id, as a map ordered by record id would.
//
// The usual few entries sit inside the object, beside the machine's other
// fields that its events read, so that a look at them does not wait for a
// separate block of memory; a list that outgrows them moves to a vector,
// kept (with its memory) until the list is empty again.
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "kernel/SimEvent.h"

class Lot;

class LotPendingEvents {
 public:
  struct Entry {
    int32_t lot_id;
    const Lot* lot;
    EventRef ref;
  };

  // A null lot or event is not kept.
  void Add(const Lot* lot, SimEvent* ev);
  // Forgets ev among the lot's events, and every reference of the lot whose
  // event is gone already.
  void Remove(const Lot* lot, const SimEvent* ev);
  // Forgets the event wherever it is filed, without reading its lot (which
  // may have left the factory since the event was cancelled).
  void RemoveEvent(const SimEvent* ev);
  // Forgets every event of the lot.
  void Drop(const Lot* lot);
  void Clear() { EraseRange(0, Size()); }
  bool Empty() const { return Size() == 0; }

  // The lot's entries, oldest first; empty for a lot without any.
  std::span<const Entry> Of(const Lot* lot) const;

  // f(lot, entries of the lot) for each lot, ascending id. f must not add
  // or remove events.
  template <class F>
  void ForEachLot(F&& f) const {
    const Entry* entries = Data();
    const size_t n = Size();
    size_t i = 0;
    while (i < n) {
      size_t j = i + 1;
      while (j < n && entries[j].lot_id == entries[i].lot_id) ++j;
      f(entries[i].lot, std::span<const Entry>(entries + i, j - i));
      i = j;
    }
  }

 private:
  static constexpr size_t kInline = 4;

  const Entry* Data() const { return on_heap_ ? heap_.data() : inline_.data(); }
  Entry* Data() { return on_heap_ ? heap_.data() : inline_.data(); }
  size_t Size() const { return on_heap_ ? heap_.size() : inline_size_; }
  void InsertAt(size_t at, const Entry& entry);
  // Erases [first, last); an emptied list goes back inside the object.
  void EraseRange(size_t first, size_t last);
  // [first, last) of the lot's entries; first == last where it has none.
  std::pair<size_t, size_t> RangeOf(int32_t lot_id) const;

  std::array<Entry, kInline> inline_{};
  uint32_t inline_size_ = 0;
  bool on_heap_ = false;
  std::vector<Entry> heap_;
};
