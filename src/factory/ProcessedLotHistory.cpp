/*
 * Hands out the ring slot for a group's newest lot and counts the slots filled so far.
 */
#include "factory/ProcessedLotHistory.h"

ProcessedLotRecord* ProcessedLotHistory::Next(int32_t group_id) {
  if (group_id < 0) return nullptr;
  const auto at = static_cast<size_t>(group_id);
  if (at >= rings_.size()) rings_.resize(at + 1);
  Ring& ring = rings_[at];
  if (ring.records.size() < kLimit) {
    if (ring.records.empty()) ring.records.reserve(kLimit);
    ring.records.emplace_back();
    // The 100th record wraps this to 0, the oldest slot.
    ring.next = ring.records.size() % kLimit;
    return &ring.records.back();
  }
  // Still holds the old lot's values; the caller must set every field.
  ProcessedLotRecord* record = &ring.records[ring.next];
  ring.next = (ring.next + 1) % kLimit;
  return record;
}

size_t ProcessedLotHistory::CountRecords(int32_t group_id) const {
  if (group_id < 0 || static_cast<size_t>(group_id) >= rings_.size()) return 0;
  return rings_[static_cast<size_t>(group_id)].records.size();
}
