/*
 * Apart from the two sweeps, each call first narrows the flat list to one lot's run by binary
 * search and then works on that run alone, which keeps the order by lot id intact. RemoveEvent and
 * DropDead have no lot to go by and pass over the whole list.
 */
#include "equipment/LotPendingEvents.h"

#include <algorithm>

#include "model/Lot.h"

// With lot ids 3, 7, 7, 9 in the list, lot 7 gives {1, 3}; lot 8 gives {3, 3}, an empty range at
// the place where its first entry belongs.
std::pair<size_t, size_t> LotPendingEvents::RangeOf(int32_t lot_id) const {
  const Entry* begin = entries_.begin();
  const Entry* end = entries_.end();
  const Entry* first = std::lower_bound(
      begin, end, lot_id, [](const Entry& e, int32_t id) { return e.lot_id < id; });
  const Entry* last = first;
  while (last != end && last->lot_id == lot_id) ++last;
  return {static_cast<size_t>(first - begin), static_cast<size_t>(last - begin)};
}

void LotPendingEvents::DropDead() {
  entries_.erase_if([](const Entry& e) { return !e.ref.isLive(); });
}

void LotPendingEvents::Add(const Lot* lot, SimEvent* ev) {
  if (lot == nullptr || ev == nullptr) return;
  // Handlers remove their own events, so dead references are rare: the
  // sweep only bounds them, and the list of a machine that holds a few lots
  // at a time is never swept.
  const size_t n = entries_.size();
  // The bit test holds for powers of two alone, so sweeps come at 16, 32, 64 entries. The sweep
  // shifts entries and must therefore precede RangeOf.
  if (n >= kSweepFrom && (n & (n - 1)) == 0) DropDead();
  const int32_t id = lot->GetId();
  entries_.insert(RangeOf(id).second, Entry{id, lot, EventRef(ev)});
}

void LotPendingEvents::Remove(const Lot* lot, const SimEvent* ev) {
  if (lot == nullptr) return;
  const auto [first, last] = RangeOf(lot->GetId());
  Entry* begin = entries_.begin();
  Entry* end = begin + last;
  Entry* kept = std::remove_if(begin + first, end, [ev](const Entry& e) { return e.ref.refersTo(ev); });
  if (kept == end) {
    kept = std::remove_if(begin + first, end, [](const Entry& e) { return !e.ref.isLive(); });
  }
  entries_.erase(static_cast<size_t>(kept - begin), last);
}

void LotPendingEvents::RemoveEvent(const SimEvent* ev) {
  if (ev == nullptr) return;
  entries_.erase_if([ev](const Entry& e) { return e.ref.refersTo(ev); });
}

void LotPendingEvents::Drop(const Lot* lot) {
  if (lot == nullptr) return;
  const auto [first, last] = RangeOf(lot->GetId());
  entries_.erase(first, last);
}

std::span<const LotPendingEvents::Entry> LotPendingEvents::Of(const Lot* lot) const {
  if (lot == nullptr) return {};
  const auto [first, last] = RangeOf(lot->GetId());
  // The span points into the list itself, so adding or removing entries invalidates it.
  return std::span<const Entry>(entries_.data() + first, last - first);
}
