#pragma once
// Where the lots of a collector are, for collectors whose holders (the values
// of a statistic variable, the work centres, a recipe's fabs) each hold lots:
// nearly every record of a lot step looks up the lot's record at its holder.
// A map per holder scatters those lookups over thousands of maps; here a
// lot's first holder and record sit in one dense table by lot id (lot ids are
// counted up from 0), so a lookup is one read of a short table. A lot held by
// a second holder at once (it queues at alternatives) goes into that
// holder's own map, named by Overflow; so does a lot whose id the table does
// not index. Where the line of a place has room, the place counts the maps
// that hold its lot, so that a lookup that finds the place free or another
// holder's reads no map while none holds the lot: the lot's first arrival
// at a holder, the commonest miss of all, then reads no line of the holder
// beyond its figures. A block of places stays while a map holds one of its
// lots, so that the count is never lost.
//
// A place may keep the lot's record itself (Claim), beside the holder it
// points at: the lookup and the record then share a cache line, where a
// record of a pool would be a second miss. Otherwise the record belongs to
// the caller and the place only points at it (Put). Places never move, so a
// record kept in one stays where it is until its lot leaves.
//
// Lot ids only grow, so the places of lots long gone would grow with the
// run: a block of places is given back once its last lot has left, and made
// again should a lot of its ids come back.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <type_traits>
#include <vector>

#include "stats/IdIndex.h"
#include "stats/LotIdTable.h"
#include "stats/PrefetchLines.h"

template <typename Holder, typename Record, LotIdTable<Record*> Holder::*Overflow>
class LotPlaceTable {
 public:
  // The lot's record at the holder, or null.
  Record* Find(const Holder& holder, int32_t lotId) const {
    Place* place = PlaceOf(lotId);
    if (place != nullptr && place->holder == &holder) return place->record;
    if (!MayBeInMaps(place)) return nullptr;
    Record* const* found = (holder.*Overflow).Find(lotId);
    return found != nullptr ? *found : nullptr;
  }
  // The lot's record at the holder when the lot's place holds it, else
  // null: for a caller that knows no holder's map holds anything.
  Record* FindInPlace(const Holder& holder, int32_t lotId) const {
    Place* place = PlaceOf(lotId);
    return place != nullptr && place->holder == &holder ? place->record : nullptr;
  }
  // Where the table or the holder's map keeps the lot's record pointer at
  // the holder, or null.
  Record* const* FindEntry(const Holder& holder, int32_t lotId) const {
    Place* place = PlaceOf(lotId);
    if (place != nullptr && place->holder == &holder) return &place->record;
    if (!MayBeInMaps(place)) return nullptr;
    return (holder.*Overflow).Find(lotId);
  }
  // Find for a holder that may change: a lot in the holder's own map whose
  // place has become free (the holder that had it let the lot go) moves
  // into the place, its record still the caller's, so that its later
  // lookups read the place and the record but no map.
  // Nearly every record of a lot finds it in its place: that is inlined
  // into the caller, the holder's map a call of its own.
  [[gnu::always_inline]] Record* FindSettling(Holder& holder, int32_t lotId) {
    Place* place = PlaceOf(lotId);
    if (place != nullptr && place->holder == &holder) [[likely]]
      return place->record;
    return Settle(holder, lotId, place);
  }
  // Asks the cache for the lot's place, for a lookup of the lot soon after;
  // a hint only.
  void Prefetch(int32_t lotId) const {
    if (Place* place = PlaceOf(lotId)) PrefetchLine(place);
  }
  // The lot comes to the holder, which does not hold it yet, with a record
  // of the caller's.
  void Put(Holder& holder, int32_t lotId, Record* record) {
    Place* place = MakePlace(lotId);
    if (place != nullptr && place->holder == nullptr) {
      place->holder = &holder;
      place->record = record;
      ++held_[static_cast<size_t>(lotId) / BLOCK_PLACES];
      return;
    }
    if constexpr (kCountsMaps) {
      if (place != nullptr && !(holder.*Overflow).Contains(lotId)) {
        ++place->in_maps;
        ++held_[static_cast<size_t>(lotId) / BLOCK_PLACES];
      }
    }
    (holder.*Overflow).Put(lotId, record);
  }
  // The lot comes to the holder, which does not hold it yet: a fresh record
  // kept in the lot's place, or null when the place is taken (or the id not
  // indexed) and the caller must Put a record of its own.
  Record* Claim(Holder& holder, int32_t lotId) {
    Place* place = MakePlace(lotId);
    if (place == nullptr || place->holder != nullptr) return nullptr;
    place->own = Record();
    place->holder = &holder;
    place->record = &place->own;
    ++claimed_;
    ++held_[static_cast<size_t>(lotId) / BLOCK_PLACES];
    return &place->own;
  }
  // The lot leaves from, whose record its place keeps, for to, which does
  // not hold it: the place keeps a fresh record for to, as an Erase and a
  // Claim would leave it, without giving the place up in between. Null, and
  // nothing changed, when the place keeps no record of the lot at from.
  Record* Pass(const Holder& from, Holder& to, int32_t lotId) {
    Place* place = PlaceOf(lotId);
    if (place == nullptr || place->holder != &from || place->record != &place->own)
      return nullptr;
    place->own = Record();
    place->holder = &to;
    return &place->own;
  }
  // The lot, which the holder holds, leaves it. True when the table kept
  // its record (it is gone now); false when the record was the caller's.
  bool Erase(Holder& holder, int32_t lotId) {
    if (Place* place = PlaceOf(lotId); place != nullptr && place->holder == &holder) {
      const bool own = place->record == &place->own;
      if (own) --claimed_;
      place->holder = nullptr;
      place->record = nullptr;
      Release(lotId);
      return own;
    }
    if ((holder.*Overflow).Erase(lotId)) LeftMap(lotId);
    return false;
  }
  // Records the table keeps for lots now held.
  size_t ClaimedCount() const { return claimed_; }

  // visit(lotId, record) for every lot the holder holds: those of the dense
  // table in ascending id, then those of its own map. It walks the whole
  // table: for checks, not for the records.
  template <typename Visit>
  void ForEachAt(const Holder& holder, Visit visit) const {
    for (size_t b = 0; b < blocks_.size(); ++b) {
      if (blocks_[b] == nullptr) continue;
      for (size_t i = 0; i < BLOCK_PLACES; ++i) {
        const Place& place = blocks_[b][i];
        if (place.holder == &holder)
          visit(static_cast<int32_t>(b * BLOCK_PLACES + i), *place.record);
      }
    }
    for (const auto& [lotId, record] : holder.*Overflow) visit(lotId, *record);
  }
  // visit(holder, record) for every lot in the dense table; the holders'
  // own maps are not visited.
  template <typename Visit>
  void ForEachFirstPlace(Visit visit) const {
    for (const auto& block : blocks_) {
      if (block == nullptr) continue;
      for (size_t i = 0; i < BLOCK_PLACES; ++i) {
        const Place& place = block[i];
        if (place.holder != nullptr) visit(*place.holder, *place.record);
      }
    }
  }

 private:
  // Whether a place's line has room for its count of maps: a record that
  // fills the line is not worth a second line per lot, and its lookups read
  // the map as before.
  static constexpr bool kCountsMaps = 2 * sizeof(void*) + sizeof(Record) + sizeof(uint32_t) <= 64;
  struct NoMapCount {};
  struct MapCount {
    uint32_t in_maps = 0;  // holders' maps that hold the lot
  };
  // A line each, so that the lookup and a kept record never span two.
  struct alignas(64) Place : std::conditional_t<kCountsMaps, MapCount, NoMapCount> {
    Holder* holder = nullptr;
    Record* record = nullptr;
    Record own{};
  };

  // False when the lot is in no holder's map: its place exists and counts
  // none. A missing place tells nothing (an id the table does not index).
  static bool MayBeInMaps(const Place* place) {
    if constexpr (kCountsMaps)
      return place == nullptr || place->in_maps != 0;
    else
      return true;
  }
  // The lot has left a holder's map.
  void LeftMap(int32_t lotId) {
    if constexpr (kCountsMaps) {
      if (Place* place = PlaceOf(lotId)) {
        --place->in_maps;
        Release(lotId);
      }
    }
  }
  // One lot of the block fewer in a place or a map; the block goes with
  // the last.
  void Release(int32_t lotId) {
    const size_t b = static_cast<size_t>(lotId) / BLOCK_PLACES;
    if (--held_[b] == 0) blocks_[b].reset();
  }
  // Places come in blocks that never move once made; a block no lot is held
  // in is null. A block is a bare array, so finding a place reads one
  // pointer before the place itself, not a pointer and then a vector's.
  static constexpr size_t BLOCK_PLACES = 1024;
  using Block = std::unique_ptr<Place[]>;

  // FindSettling past the lot's place (null, free or another holder's).
  [[gnu::noinline]] Record* Settle(Holder& holder, int32_t lotId, Place* place) {
    if (!MayBeInMaps(place)) return nullptr;
    Record** found = (holder.*Overflow).Find(lotId);
    if (found == nullptr) return nullptr;
    Record* record = *found;
    if (place != nullptr && place->holder == nullptr) {
      (holder.*Overflow).Erase(lotId);
      place->holder = &holder;
      place->record = record;
      // The lot moves from a map into the place: the block holds as many.
      if constexpr (kCountsMaps)
        --place->in_maps;
      else
        ++held_[static_cast<size_t>(lotId) / BLOCK_PLACES];
    }
    return record;
  }
  Place* PlaceOf(int32_t lotId) const {
    // MakePlace makes blocks for indexable ids only, and a negative id
    // turns into a block past them all.
    const auto slot = static_cast<size_t>(lotId);
    const size_t b = slot / BLOCK_PLACES;
    return b < blocks_.size() && blocks_[b] != nullptr ? &blocks_[b][slot % BLOCK_PLACES]
                                                       : nullptr;
  }
  // Null for an id the table does not index.
  Place* MakePlace(int32_t lotId) {
    if (!IdIndex<Record>::Indexable(lotId)) return nullptr;
    const auto slot = static_cast<size_t>(lotId);
    const size_t b = slot / BLOCK_PLACES;
    if (b >= blocks_.size()) {
      blocks_.resize(b + 1);
      held_.resize(b + 1, 0);
    }
    if (blocks_[b] == nullptr) blocks_[b] = std::make_unique<Place[]>(BLOCK_PLACES);
    return &blocks_[b][slot % BLOCK_PLACES];
  }

  std::vector<Block> blocks_;
  std::vector<uint32_t> held_;  // lots held in each block's places (and counted maps)
  size_t claimed_ = 0;
};
