#include "equipment/Batch.h"

#include <algorithm>

#include "model/Lot.h"

void Batch::Reset(Equipment* equipment, int64_t end_time) {
  equipment_ = equipment;
  ready_ = false;
  earliest_arrival_ = end_time;
  lots_.clear();
  batch_setup_ = nullptr;
  batch_number_ = kNoBatchNumber;
}

void Batch::SortLotsById() {
  std::stable_sort(lots_.begin(), lots_.end(),
                   [](const Lot* a, const Lot* b) { return a->GetId() < b->GetId(); });
}
