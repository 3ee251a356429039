#include "equipment/LotPendingEvents.h"

#include <algorithm>

#include "model/Lot.h"

std::pair<size_t, size_t> LotPendingEvents::RangeOf(int32_t lot_id) const {
  const Entry* begin = Data();
  const Entry* end = begin + Size();
  const Entry* first =
      std::lower_bound(begin, end, lot_id, [](const Entry& e, int32_t id) { return e.lot_id < id; });
  const Entry* last = first;
  while (last != end && last->lot_id == lot_id) ++last;
  return {static_cast<size_t>(first - begin), static_cast<size_t>(last - begin)};
}

void LotPendingEvents::InsertAt(size_t at, const Entry& entry) {
  if (!on_heap_ && inline_size_ == kInline) {
    heap_.assign(inline_.begin(), inline_.end());
    inline_size_ = 0;
    on_heap_ = true;
  }
  if (on_heap_) {
    heap_.insert(heap_.begin() + static_cast<std::ptrdiff_t>(at), entry);
    return;
  }
  std::move_backward(inline_.begin() + at, inline_.begin() + inline_size_,
                     inline_.begin() + inline_size_ + 1);
  inline_[at] = entry;
  ++inline_size_;
}

void LotPendingEvents::EraseRange(size_t first, size_t last) {
  if (first >= last) return;
  if (on_heap_) {
    heap_.erase(heap_.begin() + static_cast<std::ptrdiff_t>(first),
                heap_.begin() + static_cast<std::ptrdiff_t>(last));
    if (heap_.empty()) on_heap_ = false;
    return;
  }
  std::move(inline_.begin() + last, inline_.begin() + inline_size_, inline_.begin() + first);
  inline_size_ -= static_cast<uint32_t>(last - first);
}

void LotPendingEvents::Add(const Lot* lot, SimEvent* ev) {
  if (lot == nullptr || ev == nullptr) return;
  const int32_t id = lot->GetId();
  InsertAt(RangeOf(id).second, Entry{id, lot, EventRef(ev)});
}

void LotPendingEvents::Remove(const Lot* lot, const SimEvent* ev) {
  if (lot == nullptr) return;
  const auto [first, last] = RangeOf(lot->GetId());
  Entry* begin = Data();
  Entry* kept = std::remove_if(begin + first, begin + last, [ev](const Entry& e) {
    return !e.ref.isLive() || e.ref.get() == ev;
  });
  EraseRange(static_cast<size_t>(kept - begin), last);
}

void LotPendingEvents::RemoveEvent(const SimEvent* ev) {
  if (ev == nullptr) return;
  Entry* begin = Data();
  const size_t n = Size();
  Entry* kept =
      std::remove_if(begin, begin + n, [ev](const Entry& e) { return e.ref.get() == ev; });
  EraseRange(static_cast<size_t>(kept - begin), n);
}

void LotPendingEvents::Drop(const Lot* lot) {
  if (lot == nullptr) return;
  const auto [first, last] = RangeOf(lot->GetId());
  EraseRange(first, last);
}

std::span<const LotPendingEvents::Entry> LotPendingEvents::Of(const Lot* lot) const {
  if (lot == nullptr) return {};
  const auto [first, last] = RangeOf(lot->GetId());
  return std::span<const Entry>(Data() + first, last - first);
}
