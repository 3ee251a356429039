#pragma once
// Reaches the members of a FactoryState that the operations under test read
// but that other areas of the state fill (queues, the up bits, the ranked
// queue entries), so that a test can set them up directly.
#include <cstdint>

#include "factory/FactoryState.h"
#include "model/Equipment.h"
#include "model/EquipmentGroup.h"
#include "model/Lot.h"

class FactoryStateTestAccess {
 public:
  explicit FactoryStateTestAccess(FactoryState& state) : state_(state) {}

  FactoryState::LotList& OwnQueue(const Equipment& equipment) {
    return state_.equipment_queuelot_.at(Id(equipment));
  }
  FactoryState::LotList& GroupQueue(const EquipmentGroup& group) {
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
    state_.equipment_queuelot_ranked_[lot.GetId()].insert(equipment);
  }
  void SetStageCount(int32_t stage_id, int32_t count) { state_.stage_lot_count_[stage_id] = count; }

 private:
  static size_t Id(const Equipment& equipment) { return static_cast<size_t>(equipment.GetId()); }

  FactoryState& state_;
};
