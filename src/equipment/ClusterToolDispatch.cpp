// The dispatch work both cluster tool models share: the chamber test of the
// dispatch decision and the common start of a dispatch.
//
// The chamber test runs at every dispatch decision of a cluster tool, over
// queues of hundreds of lots of a few recipes: it reads the queue in place,
// looks at each step of the queue once and asks each distinct (group,
// recipe) pair once, and keeps its scratch between calls, so that with the
// mode memo warm it allocates nothing.
#include <algorithm>

#include "equipment/ClusterTool.h"
#include "factory/EquipmentState.h"
#include "factory/FactoryState.h"
#include "model/Equipment.h"
#include "model/Lot.h"
#include "model/ModelData.h"
#include "model/Step.h"
#include "services/MachineStates.h"

bool ClusterTool::CanQueuedLotStartOnChambers() {
  const FactoryState::LotList* queue = services_.factory->GetCurrentQueuePointer(equipment_);
  if (queue == nullptr) return false;
  const ModelData& model = *services_.model;
  asked_pairs_.clear();
  ++check_stamp_;
  for (const Lot* lot : *queue) {
    const int step_id = lot->GetStepId();
    const size_t slot = step_id >= 0 ? static_cast<size_t>(step_id) + 1 : 0;  // 0: no step
    if (slot >= step_seen_.size()) step_seen_.resize(slot + 1, 0);
    if (step_seen_[slot] == check_stamp_) continue;
    step_seen_[slot] = check_stamp_;
    const Step* step = step_id >= 0 ? model.GetStep(step_id) : nullptr;
    const EquipmentGroup* group = step != nullptr ? step->GetEquipmentGroup() : nullptr;
    const Recipe* recipe = step != nullptr ? step->GetRecipe() : nullptr;
    const std::pair<const EquipmentGroup*, const Recipe*> pair(group, recipe);
    if (std::find(asked_pairs_.begin(), asked_pairs_.end(), pair) != asked_pairs_.end()) continue;
    if (CanStartLotOnChambers(recipe, group)) return true;
    asked_pairs_.push_back(pair);
  }
  return false;
}

bool ClusterTool::HasUsableChamber() const {
  return std::any_of(chambers_.begin(), chambers_.end(), [](const ChamberSlot& slot) {
    return slot.state == EQUIPMENT_IDLE || (slot.state == EQUIPMENT_BUSY && slot.open);
  });
}

const std::list<Lot*>* ClusterTool::PrepareRankedQueue() {
  FactoryState& factory = *services_.factory;
  if (factory.CountLotQueue(equipment_) <= 0 || free_capacity_ <= 0 || !IsUp() ||
      production_allowed_ == 0 || (idle_ == 0 && equipment_->GetModeType() != 1)) {
    return nullptr;
  }
  if (!HasUsableChamber()) return nullptr;
  MakeDispatchDecision();
  // The decision may have answered without pointing the tool at its queue.
  factory.SetCurrentLotQueue(equipment_);
  const FactoryState::LotList* queue = factory.GetCurrentQueuePointer(equipment_);
  if (queue == nullptr || queue->empty()) return nullptr;
  return queue;
}

bool ClusterTool::PrepareDispatch(std::vector<Lot*>& walk) {
  const FactoryState::LotList* queue = PrepareRankedQueue();
  if (queue == nullptr) return false;
  walk.assign(queue->begin(), queue->end());
  return true;
}
