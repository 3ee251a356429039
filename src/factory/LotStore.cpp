/*
 * Every way of making a lot (new, copied, split off) ends in Keep, which files the lot under its
 * own address and returns a plain pointer, valid until Destroy or the end of the store.
 */
#include "factory/LotStore.h"

#include <algorithm>
#include <utility>

#include "model/Lot.h"

LotStore::LotStore() = default;

// Defined here, where model/Lot.h makes Lot a complete type: unique_ptr cannot delete a Lot that
// is only forward declared.
LotStore::~LotStore() = default;

Lot* LotStore::Keep(std::unique_ptr<Lot> lot) {
  Lot* kept = lot.get();
  lots_.emplace(kept, std::move(lot));
  return kept;
}

Lot* LotStore::Create(int product_id, int route_id, int step_id, int recipe_id, int quantity,
                      int64_t release_time, int64_t due_date, std::string name,
                      std::string lot_type) {
  return Keep(std::make_unique<Lot>(product_id, route_id, step_id, recipe_id, quantity,
                                    release_time, due_date, std::move(name), std::move(lot_type)));
}

Lot* LotStore::CreateCopy(const Lot& lot) { return Keep(lot.CloneAsNewLot()); }

Lot* LotStore::SplitOff(Lot& lot, int q, int split_rule_id) {
  return Keep(lot.Split(q, split_rule_id));
}

bool LotStore::Destroy(const Lot* lot) { return lot != nullptr && lots_.erase(lot) != 0; }

std::vector<Lot*> LotStore::ListById() const {
  std::vector<Lot*> lots;
  lots.reserve(lots_.size());
  for (const auto& [address, lot] : lots_) lots.push_back(lot.get());
  std::sort(lots.begin(), lots.end(),
            [](const Lot* a, const Lot* b) { return a->GetId() < b->GetId(); });
  return lots;
}
