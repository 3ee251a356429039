#pragma once
// Where the lots of a collector are, for collectors whose holders (the values
// of a statistic variable, the work centres, a recipe's fabs) each hold lots: nearly every
// record of a lot step looks up the lot's record at its holder. A map per
// holder scatters those lookups over thousands of maps; here a lot's first
// holder and record sit in one dense table by lot id (lot ids are counted up
// from 0), so a lookup is one read of a short table. A lot held by a second
// holder at once (it queues at alternatives) goes into that holder's own
// map, named by Overflow; so does a lot whose id the table does not index.
//
// The records belong to the caller; the table only points at them.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "stats/IdIndex.h"
#include "stats/LotIdTable.h"

template <typename Holder, typename Record, LotIdTable<Record*> Holder::*Overflow>
class LotPlaceTable {
 public:
  // The lot's record at the holder, or null.
  Record* Find(const Holder& holder, int32_t lotId) const {
    if (const Place* place = PlaceOf(lotId); place != nullptr && place->holder == &holder)
      return place->record;
    Record* const* found = (holder.*Overflow).Find(lotId);
    return found != nullptr ? *found : nullptr;
  }
  // The lot comes to the holder, which does not hold it yet.
  void Put(Holder& holder, int32_t lotId, Record* record) {
    if (IdIndex<Record>::Indexable(lotId)) {
      const auto slot = static_cast<size_t>(lotId);
      if (slot >= places_.size()) places_.resize(slot + 1);
      Place& place = places_[slot];
      if (place.holder == nullptr) {
        place = {&holder, record};
        return;
      }
    }
    (holder.*Overflow).Put(lotId, record);
  }
  // The lot, which the holder holds, leaves it.
  void Erase(Holder& holder, int32_t lotId) {
    if (Place* place = PlaceOf(lotId); place != nullptr && place->holder == &holder) {
      *place = Place();
      return;
    }
    (holder.*Overflow).Erase(lotId);
  }
  // visit(lotId, record) for every lot the holder holds: those of the dense
  // table in ascending id, then those of its own map. It walks the whole
  // table: for checks, not for the records.
  template <typename Visit>
  void ForEachAt(const Holder& holder, Visit visit) const {
    for (size_t slot = 0; slot < places_.size(); ++slot) {
      if (places_[slot].holder == &holder)
        visit(static_cast<int32_t>(slot), *places_[slot].record);
    }
    for (const auto& [lotId, record] : holder.*Overflow) visit(lotId, *record);
  }
  // visit(holder, record) for every lot in the dense table; the holders'
  // own maps are not visited.
  template <typename Visit>
  void ForEachFirstPlace(Visit visit) const {
    for (const Place& place : places_) {
      if (place.holder != nullptr) visit(*place.holder, *place.record);
    }
  }

 private:
  struct Place {
    Holder* holder = nullptr;
    Record* record = nullptr;
  };
  bool Indexed(int32_t lotId) const {
    return IdIndex<Record>::Indexable(lotId) && static_cast<size_t>(lotId) < places_.size();
  }
  const Place* PlaceOf(int32_t lotId) const {
    return Indexed(lotId) ? &places_[static_cast<size_t>(lotId)] : nullptr;
  }
  Place* PlaceOf(int32_t lotId) {
    return Indexed(lotId) ? &places_[static_cast<size_t>(lotId)] : nullptr;
  }

  std::vector<Place> places_;
};
