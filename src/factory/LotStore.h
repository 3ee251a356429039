#pragma once
// The owner of the lots of a run. A lot is made here (released, copied as a
// new lot of its family, or split off another lot) and lives until the
// factory state destroys it, which it does only after taking the lot out of
// every table of its own; nothing else creates or deletes a lot of the
// factory. Detached copies for look-ahead (Lot::Clone) and the stand-in lot
// of a batch belong to their makers and are never kept here.
//
// The table is keyed by the lot's address: ids are unique within a run, but
// tests start the id counter again between cases while an older state may
// still hold lots. It is looked up, and walked only through ListById, so the
// addresses decide no order.
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

class Lot;

class LotStore {
 public:
  LotStore();
  ~LotStore();  // destroys every lot still held
  LotStore(const LotStore&) = delete;
  LotStore& operator=(const LotStore&) = delete;

  // A new lot (the arguments of Lot's constructor).
  Lot* Create(int product_id, int route_id, int step_id, int recipe_id, int quantity,
              int64_t release_time, int64_t due_date, std::string name, std::string lot_type);
  // A copy of the lot under a new id, rooted at the lot (Lot::CloneAsNewLot).
  Lot* CreateCopy(const Lot& lot);
  // q wafers of the lot split off into a new lot (Lot::Split, which changes
  // the lot as well).
  Lot* SplitOff(Lot& lot, int q, int split_rule_id);

  bool Owns(const Lot* lot) const { return lot != nullptr && lots_.count(lot) != 0; }
  // Destroys the lot; false, changing nothing, for a lot the store does not
  // hold.
  bool Destroy(const Lot* lot);
  // The lots held, in ascending id.
  std::vector<Lot*> ListById() const;
  size_t Count() const { return lots_.size(); }

 private:
  Lot* Keep(std::unique_ptr<Lot> lot);

  std::unordered_map<const Lot*, std::unique_ptr<Lot>> lots_;
};
