#pragma once
// One lot of a factory snapshot (a row of snapshot_wip read back, or a row the
// snapshot writer makes from the running factory): the lot's place and the
// move it was in at the snapshot instant, so that the lot release can schedule
// its next event. Every pointer it holds is non-owning.
#include <cstdint>
#include <string>
#include <utility>

#include "model/SnapshotEvent.h"

class Equipment;
class Product;
class Route;
class Step;

class SnapshotLot {
 public:
  // The creator sets the step entry time, the equipment and the event; until
  // then the lot reads as ARRIVAL at time 0 without equipment.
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
  // When the lot entered its current step.
  int64_t GetStepEntryTime() const { return step_entry_time_; }
  void SetStepEntryTime(int64_t time) { step_entry_time_ = time; }
  Step* GetStep() const { return step_; }
  int GetLotSize() const { return lot_size_; }
  Equipment* GetEquipment() const { return equipment_; }
  void SetEquipment(Equipment* equipment) { equipment_ = equipment; }
  int GetPriority() const { return priority_; }

  SnapshotEvent GetEvent() const { return event_; }
  int64_t GetEventTime() const { return event_time_; }
  std::pair<SnapshotEvent, int64_t> GetEventAndTime() const { return {event_, event_time_}; }
  void SetEvent(SnapshotEvent event, int64_t time);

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
  int64_t step_entry_time_ = 0;
  Step* step_;
  int lot_size_;
  Equipment* equipment_ = nullptr;
  int priority_;
  int id_;
  SnapshotEvent event_ = SnapshotEvent::ARRIVAL;
  int64_t event_time_ = 0;
};
