#pragma once
// The events a machine keeps per lot it works on (load, setup, process,
// interval, operator release), so that a down or a change of chambers can
// find and cancel or retime them.
//
// One flat list sorted by lot id, each lot's events in the order they were
// added. A machine holds few lots at a time, so a search of the list is
// short; adding and dropping events allocates nothing once the list has
// grown to the machine's usual load, unlike a tree of per-lot vectors.
// Lots are told apart by id, as a map ordered by record id would. The usual
// few entries sit inside the machine (kernel/InlineVector.h), so that a look
// at them does not wait for a separate block of memory.
#include <cstddef>
#include <cstdint>
#include <span>

#include "kernel/InlineVector.h"
#include "kernel/SimEvent.h"

class Lot;

class LotPendingEvents {
 public:
  struct Entry {
    int32_t lot_id;
    const Lot* lot;
    EventRef ref;
  };

  static constexpr size_t kSweepFrom = 16;

  // A null lot or event is not kept. Before the list outgrows kSweepFrom,
  // twice that, four times that, ... entries, the references whose events
  // are gone are dropped.
  void Add(const Lot* lot, SimEvent* ev);
  // Forgets ev among the lot's events; when ev is not among them, forgets
  // instead every reference of the lot whose event is gone already. A
  // removal reads no record but ev's: the lot's other events are seldom in
  // the cache when one of them fires, so dead references wait for a miss or
  // for the list to grow.
  void Remove(const Lot* lot, const SimEvent* ev);
  // Forgets the event wherever it is filed, without reading its lot (which
  // may have left the factory since the event was cancelled).
  void RemoveEvent(const SimEvent* ev);
  // Forgets every event of the lot.
  void Drop(const Lot* lot);
  void Clear() { entries_.clear(); }
  bool Empty() const { return entries_.empty(); }

  // The lot's entries, oldest first; empty for a lot without any.
  std::span<const Entry> Of(const Lot* lot) const;

  // Drops the references whose events are gone, in the whole list. A walk
  // over every lot (a down, a change of chambers) does this first: a
  // removal leaves the lot's other dead references in place, and a lot
  // whose references are all dead has nothing left on the tool.
  void DropDead();

  // f(lot, entries of the lot) for each lot, ascending id. f must not add
  // or remove events.
  template <class F>
  void ForEachLot(F&& f) const {
    const Entry* entries = entries_.data();
    const size_t n = entries_.size();
    size_t i = 0;
    while (i < n) {
      size_t j = i + 1;
      while (j < n && entries[j].lot_id == entries[i].lot_id) ++j;
      f(entries[i].lot, std::span<const Entry>(entries + i, j - i));
      i = j;
    }
  }

 private:
  // [first, last) of the lot's entries; first == last where it has none.
  std::pair<size_t, size_t> RangeOf(int32_t lot_id) const;

  InlineVector<Entry, 4> entries_;
};
