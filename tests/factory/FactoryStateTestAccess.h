#pragma once
// Reaches the members of a FactoryState that the operations under test read
// but that other areas of the state fill (queues, the up bits, the ranked
// queue entries), so that a test can set them up directly.
#include <cstdint>
#include <map>
#include <string>

#include "factory/FactoryState.h"
#include "model/Equipment.h"
#include "model/EquipmentGroup.h"
#include "model/Lot.h"

class FactoryStateTestAccess {
 public:
  explicit FactoryStateTestAccess(FactoryState& state) : state_(state) {}

  // The list to write directly: the order a ranking remembered is dropped.
  FactoryState::LotList& OwnQueue(const Equipment& equipment) {
    state_.ForgetQueueOrders();
    return state_.equipment_queuelot_.at(Id(equipment));
  }
  FactoryState::LotList& GroupQueue(const EquipmentGroup& group) {
    state_.ForgetQueueOrders();
    return state_.equipmentgroup_queuelot_.at(static_cast<size_t>(group.GetId()));
  }
  // The equipment dispatches from this list.
  void DispatchFrom(const Equipment& equipment, FactoryState::LotList& queue) {
    state_.equipment_current_queue_.at(Id(equipment)) = &queue;
  }
  void SetUp(const Equipment& equipment, bool up) { state_.equipment_up_.at(Id(equipment)) = up; }
  // The lot waits in the equipment's own queue as far as the fast-equipment
  // choice is concerned.
  void Rank(const Lot& lot, Equipment* equipment) {
    FactoryState::InsertIntoEquipmentList(state_.PlacesFor(&lot)->queueing, equipment);
  }
  void SetStageCount(int32_t stage_id, int32_t count) { state_.stage_lot_count_[stage_id] = count; }

  // Time-window tables that the arrival forecast and the setup area fill.
  void SetLotTimeWindowBin(Lot* lot, Equipment* equipment, int32_t bin) {
    state_.lot_timewindow_bin_[lot][equipment] = bin;
  }
  // The setup alone, the recipe left as it was (none on a tool never set up).
  void SetCurrentSetupId(Equipment* equipment, int32_t setup_id) {
    const auto id = static_cast<size_t>(equipment->GetId());
    if (id >= state_.equipment_current_setupid_.size()) {
      state_.equipment_current_setupid_.resize(id + 1, FactoryState::kNoSetupEntry);
      state_.equipment_current_recipeid_.resize(id + 1, FactoryState::kNoSetupEntry);
    }
    state_.equipment_current_setupid_[id] = setup_id;
  }
  bool IsDue(int32_t batch, const Lot* lot) const {
    auto due = state_.batch_due_lot_.find(batch);
    return due != state_.batch_due_lot_.end() && due->second.count(const_cast<Lot*>(lot)) != 0;
  }
  bool HasDueBatch(int32_t batch) const { return state_.batch_due_lot_.count(batch) != 0; }
  bool HasForecastArrival(const Lot* lot, const Equipment* equipment) const {
    auto of_lot = state_.lot_forecast_arrival_.find(const_cast<Lot*>(lot));
    return of_lot != state_.lot_forecast_arrival_.end() &&
           of_lot->second.count(const_cast<Equipment*>(equipment)) != 0;
  }
  // Whether any time-window table still holds the lot (by record or name).
  bool TimeWindowTablesHold(const Lot* lot) const {
    Lot* key = const_cast<Lot*>(lot);
    for (const auto& due : state_.batch_due_lot_) {
      if (due.second.count(key) != 0) return true;
    }
    for (const auto& states : state_.equipment_timewindow_lot_state_) {
      if (states.count(key) != 0) return true;
    }
    for (const auto& named : state_.timewindow_lot_by_name_) {
      if (named.second == lot) return true;
    }
    return state_.lot_timewindow_entry_.count(key) != 0 ||
           state_.lot_forecast_arrival_.count(key) != 0 ||
           state_.lot_timewindow_bin_.count(key) != 0;
  }
  bool BatchFilesName(int32_t batch, const std::string& lot_name) const {
    auto rows = state_.batch_lot_entry_.find(batch);
    return rows != state_.batch_lot_entry_.end() && rows->second.count(lot_name) != 0;
  }
  // The carried bin loads of the equipment; null when it has no bin map.
  const std::map<int32_t, int64_t>* BinLoads(const Equipment* equipment) const {
    auto loads = state_.equipment_timewindow_bin_load_.find(const_cast<Equipment*>(equipment));
    return loads != state_.equipment_timewindow_bin_load_.end() ? &loads->second : nullptr;
  }
  // The lot is in the factory (the position table).
  void Place(Lot* lot) { state_.current_lot_position_.emplace(lot->GetId(), lot); }
  size_t ChamberBits() const { return state_.chamber_up_.size(); }

 private:
  static size_t Id(const Equipment& equipment) { return static_cast<size_t>(equipment.GetId()); }

  FactoryState& state_;
};
