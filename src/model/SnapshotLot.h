#pragma once
// One lot of a factory snapshot (a row of snapshot_wip read back, or a row the
// snapshot writer makes from the running factory): the lot's place and the
// move it was in at the snapshot instant, so that the lot release can schedule
// its next event.
#include <cstdint>
#include <string>

class Equipment;
class Product;
class Route;
class Step;

class SnapshotLot {
 public:
  SnapshotLot(std::string lot_id, Product* product, Route* route, Step* step,
              int64_t fab_start_date, int64_t fab_due_date, int lot_size, int priority,
              std::string lot_type);

  // LOT_ID: the key of the store's snapshot index by lot id.
  const std::string& GetName() const { return lot_id_; }
  int GetId() const { return id_; }
  const std::string& GetLotType() const { return lot_type_; }
  Product* GetProduct() const { return product_; }
  Route* GetRoute() const { return route_; }
  int64_t GetFabStartDate() const { return fab_start_date_; }
  int64_t GetFabDueDate() const { return fab_due_date_; }
  Step* GetStep() const { return step_; }
  int GetLotSize() const { return lot_size_; }
  Equipment* GetEquipment() const { return equipment_; }
  int GetPriority() const { return priority_; }

  // Advances the SnapshotLot id counter and returns the new value without
  // creating a record.
  static int NextId();

 private:
  std::string lot_id_;
  std::string lot_type_;
  Product* product_;
  Route* route_;
  int64_t fab_start_date_;
  int64_t fab_due_date_;
  Step* step_;
  int lot_size_;
  Equipment* equipment_ = nullptr;
  int priority_;
  int id_;
};
