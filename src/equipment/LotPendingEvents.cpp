#include "equipment/LotPendingEvents.h"

#include <algorithm>

#include "model/Lot.h"

std::pair<size_t, size_t> LotPendingEvents::RangeOf(int32_t lot_id) const {
  const auto first = std::lower_bound(entries_.begin(), entries_.end(), lot_id,
                                      [](const Entry& e, int32_t id) { return e.lot_id < id; });
  auto last = first;
  while (last != entries_.end() && last->lot_id == lot_id) ++last;
  return {static_cast<size_t>(first - entries_.begin()),
          static_cast<size_t>(last - entries_.begin())};
}

void LotPendingEvents::Add(const Lot* lot, SimEvent* ev) {
  if (lot == nullptr || ev == nullptr) return;
  const int32_t id = lot->GetId();
  const size_t at = RangeOf(id).second;
  entries_.insert(entries_.begin() + static_cast<std::ptrdiff_t>(at), Entry{id, lot, EventRef(ev)});
}

void LotPendingEvents::Remove(const Lot* lot, const SimEvent* ev) {
  if (lot == nullptr) return;
  const auto [first, last] = RangeOf(lot->GetId());
  const auto begin = entries_.begin() + static_cast<std::ptrdiff_t>(first);
  const auto end = entries_.begin() + static_cast<std::ptrdiff_t>(last);
  const auto kept = std::remove_if(begin, end, [ev](const Entry& e) {
    return !e.ref.isLive() || e.ref.get() == ev;
  });
  entries_.erase(kept, end);
}

void LotPendingEvents::RemoveEvent(const SimEvent* ev) {
  if (ev == nullptr) return;
  const auto kept = std::remove_if(entries_.begin(), entries_.end(),
                                   [ev](const Entry& e) { return e.ref.get() == ev; });
  entries_.erase(kept, entries_.end());
}

void LotPendingEvents::Drop(const Lot* lot) {
  if (lot == nullptr) return;
  const auto [first, last] = RangeOf(lot->GetId());
  entries_.erase(entries_.begin() + static_cast<std::ptrdiff_t>(first),
                 entries_.begin() + static_cast<std::ptrdiff_t>(last));
}

std::span<const LotPendingEvents::Entry> LotPendingEvents::Of(const Lot* lot) const {
  if (lot == nullptr) return {};
  const auto [first, last] = RangeOf(lot->GetId());
  return std::span<const Entry>(entries_.data() + first, last - first);
}
