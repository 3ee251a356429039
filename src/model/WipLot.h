#pragma once
// One lot of the initial work in process (a row of the wip table, or a lot the
// lot release restores from a snapshot): where it is, in which state and with
// which times. The lot release turns each into a Lot at build time, in the
// order of the store's WIP list (WipLotBefore). Every pointer it holds is
// non-owning.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "model/TargetScrapPlan.h"

class Equipment;
class Fab;
class Product;
class ProductChain;
class Route;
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
  // A lot in process on the equipment.
  WipLot(Fab* fab, std::string lot_id, Product* product, int64_t fab_start_date,
         int64_t fab_due_date, int64_t arrival_time, int64_t schedule_time,
         int64_t start_process_time, int lot_size, Step* step, Equipment* equipment,
         WipLotState state);

  // LOT_ID: the key of the store's WIP index by lot id.
  const std::string& GetName() const { return lot_id_; }
  int GetId() const { return id_; }
  Fab* GetFab() const { return fab_; }
  Product* GetProduct() const { return product_; }
  int64_t GetArrivalTime() const { return arrival_time_; }
  // 0 unless in process.
  int64_t GetStartProcessTime() const { return start_process_time_; }
  int64_t GetScheduleTime() const { return schedule_time_; }
  int64_t GetFabStartDate() const { return fab_start_date_; }
  int64_t GetFabDueDate() const { return fab_due_date_; }
  // TW_START_TIME; 0 when none.
  int64_t GetTimeWindowStart() const { return time_window_start_; }
  void SetTimeWindowStart(int64_t time) { time_window_start_ = time; }
  // The current step; in the rework route while the lot is in rework.
  Step* GetStep() const { return step_; }
  int GetLotSize() const { return lot_size_; }
  Equipment* GetEquipment() const { return equipment_; }
  WipLotState GetState() const { return state_; }

  // Rework: the route the lot is reworked in and the step of the product's
  // route it returns to.
  void SetRework(Route* route, Step* return_step);
  bool IsInRework() const { return in_rework_; }
  Route* GetReworkRoute() const { return rework_route_; }
  Step* GetReworkReturnStep() const { return rework_return_step_; }

  // Seconds an OnHold lot is held; 0 otherwise.
  int GetHoldDuration() const { return hold_duration_; }
  void SetHoldDuration(int seconds) { hold_duration_ = seconds; }
  Step* GetEndStep() const { return end_step_; }
  void SetEndStep(Step* step) { end_step_ = step; }
  const std::string& GetLotType() const { return lot_type_; }
  void SetLotType(std::string lot_type) { lot_type_ = std::move(lot_type); }
  int64_t GetOrigPlanFabOutDate() const { return orig_plan_fab_out_date_; }
  void SetOrigPlanFabOutDate(int64_t time) { orig_plan_fab_out_date_ = time; }
  int64_t GetCurrPlanFabOutDate() const { return curr_plan_fab_out_date_; }
  void SetCurrPlanFabOutDate(int64_t time) { curr_plan_fab_out_date_ = time; }
  int GetPriority() const { return priority_; }
  void SetPriority(int priority) { priority_ = priority; }
  ProductChain* GetProductChain() const { return product_chain_; }
  void SetProductChain(ProductChain* chain) { product_chain_ = chain; }

  // Planned scrap: a step keeps the first quantity planned for it.
  void AddTargetScrap(Step* step, int quantity) { target_scrap_.Add(step, quantity); }
  int GetTargetScrap(const Step* step) const { return target_scrap_.Get(step); }
  std::vector<Step*> GetTargetScrapSteps() const { return target_scrap_.GetSteps(); }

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
  int64_t time_window_start_ = 0;
  Step* step_;
  int lot_size_;
  Equipment* equipment_ = nullptr;
  Route* rework_route_ = nullptr;
  Step* rework_return_step_ = nullptr;
  int hold_duration_ = 0;
  WipLotState state_;
  bool in_rework_ = false;
  Step* end_step_ = nullptr;
  std::string lot_type_;
  // The creator sets these three; they start as "none" rather than
  // indeterminate.
  int64_t orig_plan_fab_out_date_ = 0;
  int64_t curr_plan_fab_out_date_ = 0;
  int priority_ = 9999;
  ProductChain* product_chain_ = nullptr;
  TargetScrapPlan target_scrap_;
};

// The order of the store's WIP list, used with a stable sort: start-process
// time, then arrival time, then lot id compared byte by byte (a proper prefix
// first). Waiting and held lots (start-process time 0) so come before the
// lots in process.
bool WipLotBefore(const WipLot* a, const WipLot* b);
