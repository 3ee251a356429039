/*
 * Resets, orders and sums up the members of a batch, so that one Batch object can serve several
 * grouping attempts in turn.
 */
#include "equipment/Batch.h"

#include <algorithm>

#include "model/Lot.h"

void Batch::Reset(Equipment* equipment, int64_t end_time) {
  equipment_ = equipment;
  ready_ = false;
  // Starting from the run's end lets LowerEarliestArrival find the minimum: with an end of 1000,
  // arrivals at 400 and 250 leave 250.
  earliest_arrival_ = end_time;
  lots_.clear();
  batch_setup_ = nullptr;
  batch_number_ = kNoBatchNumber;
}

void Batch::SortLotsById() {
  std::stable_sort(lots_.begin(), lots_.end(),
                   [](const Lot* a, const Lot* b) { return a->GetId() < b->GetId(); });
}

std::unique_ptr<Lot> Batch::MakeBatchLot(int64_t now) const {
  const Lot* first = GetFirstLot();
  if (first == nullptr) return nullptr;
  int wafers = 0;
  for (const Lot* member : lots_) wafers += member->GetQuantity();
  auto batch_lot = std::make_unique<Lot>(first->GetProductId(), first->GetRouteId(),
                                         first->GetStepId(), first->GetRecipeId(), wafers, now, now,
                                         first->GetName(), first->GetLotType());
  batch_lot->SetGroupId(first->GetGroupId());
  return batch_lot;
}
