#pragma once
// LotInfo's records of lots, by lot id. The statistics thread reads a lot's
// record for nearly every record it drains, each time after the records of
// many other lots, so what a lookup costs is the pages and lines it
// touches. The records sit side by side in slabs of SLAB_LOTS, a record
// freed by a leaving lot taken by the next lot registered, so the lots in
// the fab lie on as few pages as their records fill (one allocation each
// would put every record on a page of its own). A table by lot id holds
// each lot's 4-byte slot number: half the lines of a table of pointers, and
// the slab table behind it is a few hundred bytes that stay in the cache.
//
// Lot ids come from one growing counter that numbers every lot object the
// simulation makes, most of which the statistics never register: only
// about one id in four or five is a registered lot, so chunks of
// consecutive ids would hold mostly empty records. Ids outside 0 to
// INDEXED_LOT_LIMIT (never handed out by the counter, but a caller may name
// them) have records of their own in an ordered map.
//
// A record never moves while its lot is held; slabs are kept until the
// table goes, so the table holds as many records as the most lots held at
// once.
#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <utility>
#include <vector>

#include "stats/LotStatInfo.h"

class LotStatInfoTable {
 public:
  static constexpr int32_t SLAB_SHIFT = 6;
  static constexpr int32_t SLAB_LOTS = int32_t{1} << SLAB_SHIFT;
  static constexpr int32_t INDEXED_LOT_LIMIT = int32_t{1} << 24;

  LotStatInfoTable();
  LotStatInfoTable(const LotStatInfoTable&) = delete;
  LotStatInfoTable& operator=(const LotStatInfoTable&) = delete;
  ~LotStatInfoTable();

  // Null when the lot has no record.
  LotStatInfo* Find(int32_t lotId) const {
    return IsIndexed(lotId) ? FindIndexed(lotId) : FindUnindexed(lotId);
  }
  // As Find, but null for an id outside the indexed range: the cache hints'
  // lookup, which must not walk the map.
  LotStatInfo* FindIndexed(int32_t lotId) const {
    // One compare for both ends: a negative id turns into a huge unsigned
    // one, and the table never grows past the indexed range.
    const size_t id = static_cast<uint32_t>(lotId);
    if (id >= slot_by_id_.size()) return nullptr;
    const int32_t slot = slot_by_id_[id];
    return slot < 0 ? nullptr : At(slot);
  }
  // The lot's record, made with default values and the lot's id when it had
  // none; the flag says whether it was made.
  std::pair<LotStatInfo*, bool> Emplace(int32_t lotId);
  // Drops the lot's record; false when it had none.
  bool Erase(int32_t lotId);

  size_t Size() const { return indexed_count_ + unindexed_.size(); }
  // Records made, held or free.
  size_t GetRecordCount() const { return records_made_; }

  // Calls f(lotId, record) for every lot, in ascending lot id. Reads the
  // whole id table: for the ends of periods and of the run, not per record.
  template <class F>
  void ForEach(F&& f) const {
    auto high = unindexed_.begin();
    for (; high != unindexed_.end() && high->first < 0; ++high) f(high->first, *high->second);
    for (size_t id = 0; id < slot_by_id_.size(); ++id)
      if (slot_by_id_[id] >= 0) f(static_cast<int32_t>(id), *At(slot_by_id_[id]));
    for (; high != unindexed_.end(); ++high) f(high->first, *high->second);
  }

 private:
  using Slab = std::array<LotStatInfo, SLAB_LOTS>;

  static bool IsIndexed(int32_t lotId) { return lotId >= 0 && lotId < INDEXED_LOT_LIMIT; }
  LotStatInfo* At(int32_t slot) const {
    return &(*slabs_[static_cast<size_t>(slot) >> SLAB_SHIFT])[static_cast<size_t>(slot) &
                                                                (SLAB_LOTS - 1)];
  }
  LotStatInfo* FindUnindexed(int32_t lotId) const;

  std::vector<int32_t> slot_by_id_;  // -1: no record
  std::vector<std::unique_ptr<Slab>> slabs_;
  size_t records_made_ = 0;
  std::vector<int32_t> free_slots_;  // reused last-in first-out, each record blank
  size_t indexed_count_ = 0;
  std::map<int32_t, std::unique_ptr<LotStatInfo>> unindexed_;
};
