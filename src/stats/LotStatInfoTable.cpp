/*
 * Hands out and takes back lot records: indexed ids get a slab slot, a freed one before a new one,
 * and other ids their own map entry.
 */
#include "stats/LotStatInfoTable.h"

#include <memory>

LotStatInfoTable::LotStatInfoTable() = default;
LotStatInfoTable::~LotStatInfoTable() = default;

LotStatInfo* LotStatInfoTable::FindUnindexed(int32_t lotId) const {
  auto found = unindexed_.find(lotId);
  return found == unindexed_.end() ? nullptr : found->second.get();
}

std::pair<LotStatInfo*, bool> LotStatInfoTable::Emplace(int32_t lotId) {
  if (!IsIndexed(lotId)) {
    // An id new to the map gets a null pointer here, which marks its record as still to be made.
    std::unique_ptr<LotStatInfo>& kept = unindexed_[lotId];
    const bool made = !kept;
    if (made) {
      kept = std::make_unique<LotStatInfo>();
      kept->lot_id_ = lotId;
    }
    return {kept.get(), made};
  }
  const size_t id = static_cast<size_t>(lotId);
  if (id >= slot_by_id_.size()) slot_by_id_.resize(id + 1, -1);
  if (slot_by_id_[id] >= 0) return {At(slot_by_id_[id]), false};
  int32_t slot;
  if (!free_slots_.empty()) {
    slot = free_slots_.back();
    free_slots_.pop_back();
  } else {
    slot = static_cast<int32_t>(records_made_++);
    // Slot 63 still falls in slab 0 (63 >> 6), while slot 64 gives 1 and needs a second slab.
    if ((static_cast<size_t>(slot) >> SLAB_SHIFT) >= slabs_.size())
      slabs_.push_back(std::make_unique<Slab>());
  }
  slot_by_id_[id] = slot;
  ++indexed_count_;
  LotStatInfo* lot = At(slot);
  lot->lot_id_ = lotId;
  return {lot, true};
}

bool LotStatInfoTable::Erase(int32_t lotId) {
  if (!IsIndexed(lotId)) return unindexed_.erase(lotId) != 0;
  const size_t id = static_cast<size_t>(lotId);
  if (id >= slot_by_id_.size() || slot_by_id_[id] < 0) return false;
  const int32_t slot = slot_by_id_[id];
  slot_by_id_[id] = -1;
  --indexed_count_;
  // Blank again: what the record held (its name, kanbans, windows) is freed
  // now, and the next lot finds default values.
  LotStatInfo* lot = At(slot);
  // Rebuilt in place because the slab destroys all its records when it goes, so every slot must
  // hold a live object.
  std::destroy_at(lot);
  std::construct_at(lot);
  free_slots_.push_back(slot);
  return true;
}
