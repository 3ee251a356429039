#pragma once
// One lot of the initial work in process (a row of the wip table): where it
// is, in which state and with which times. The lot release turns each into a
// Lot at build time, in the order of the store's WIP list.
#include <cstdint>
#include <string>

class Equipment;
class Fab;
class Product;
class Step;

enum class WipLotState : int {
  InProcess = 0,  // processing on an equipment
  Waiting = 1,    // waiting at its step
  OnHold = 2,     // held at its step for a duration
};

class WipLot {
 public:
  // A waiting or held lot: no start-process or schedule time, no equipment.
  WipLot(Fab* fab, std::string lot_id, Product* product, int64_t fab_start_date,
         int64_t fab_due_date, int64_t arrival_time, int lot_size, Step* step, WipLotState state);

  // LOT_ID: the key of the store's WIP index by lot id.
  const std::string& GetName() const { return lot_id_; }
  int GetId() const { return id_; }
  Fab* GetFab() const { return fab_; }
  Product* GetProduct() const { return product_; }
  int64_t GetArrivalTime() const { return arrival_time_; }
  int64_t GetStartProcessTime() const { return start_process_time_; }
  int64_t GetScheduleTime() const { return schedule_time_; }
  int64_t GetFabStartDate() const { return fab_start_date_; }
  int64_t GetFabDueDate() const { return fab_due_date_; }
  Step* GetStep() const { return step_; }
  int GetLotSize() const { return lot_size_; }
  Equipment* GetEquipment() const { return equipment_; }
  WipLotState GetState() const { return state_; }

  // Advances the WipLot id counter and returns the new value without
  // creating a record.
  static int NextId();

 private:
  std::string lot_id_;
  int id_;
  Fab* fab_;
  Product* product_;
  int64_t arrival_time_;
  int64_t start_process_time_ = 0;
  int64_t schedule_time_ = 0;
  int64_t fab_start_date_;
  int64_t fab_due_date_;
  Step* step_;
  int lot_size_;
  Equipment* equipment_ = nullptr;
  WipLotState state_;
};
