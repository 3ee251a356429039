// Queue refresh after a group or dedication change, and the push-pull wait
// lists.
//
// The wait lists are handed to the plug-in (which reads them by index and
// may reorder them), so nothing here keeps a node of them: a lot's
// membership is known from the pull indices it was put under
// (lot_pushpull_index_), and a lot leaves a list by value. A user that takes
// a lot out of a list itself does no harm; the lot is then only taken to be
// there still. One that puts a lot into another list would leave a pointer
// behind when the lot is destroyed, so once a list was handed out a lot
// leaving the factory is looked for in all of them.
#include <algorithm>

#include "factory/FactoryState.h"
#include "kernel/Console.h"
#include "model/DedicationManager.h"
#include "model/Equipment.h"
#include "model/EquipmentGroup.h"
#include "model/Lot.h"
#include "model/ModelData.h"
#include "model/OutputSwitches.h"
#include "model/PushPull.h"
#include "model/Step.h"

namespace {

// The pull index of the first push-pull segment at the lot's step (an
// alternative step stands for its route step); -1 when none.
int32_t PullIndexAt(const ModelData& model, const Step* step) {
  if (step != nullptr && step->IsSubStep() && step->GetGroupStep() != nullptr) {
    step = step->GetGroupStep();
  }
  if (step == nullptr) return -1;
  const std::vector<PushPull*> segments = model.GetPushPullsAt(step);
  return segments.empty() || segments.front() == nullptr ? -1 : segments.front()->GetPullId();
}

}  // namespace

// --- wait lists --------------------------------------------------------------

void FactoryState::InitPushPullWaitLists(int32_t count) {
  if (count <= 0) return;
  pushpull_wait_signal_lot_.insert(pushpull_wait_signal_lot_.begin(), static_cast<size_t>(count),
                                   LotList());
  // Lists already filled moved back by `count`.
  for (auto& [lot, pulls] : lot_pushpull_index_) {
    for (int32_t& pull : pulls) pull += count;
  }
}

int32_t FactoryState::CountPushPullWaitLists() const {
  return static_cast<int32_t>(pushpull_wait_signal_lot_.size());
}

FactoryState::LotList* FactoryState::GetPushPullWaitList(int32_t pull_index) {
  if (pull_index < 0 || static_cast<size_t>(pull_index) >= pushpull_wait_signal_lot_.size()) {
    return nullptr;
  }
  return &pushpull_wait_signal_lot_[static_cast<size_t>(pull_index)];
}

FactoryState::LotList* FactoryState::HandOutPushPullWaitList(int32_t pull_index) {
  LotList* list = GetPushPullWaitList(pull_index);
  if (list != nullptr) wait_lists_handed_out_ = true;
  return list;
}

const FactoryState::LotList& FactoryState::ViewPushPullWaitList(int32_t pull_index) const {
  static const LotList kNone;
  const LotList* list = const_cast<FactoryState*>(this)->GetPushPullWaitList(pull_index);
  return list != nullptr ? *list : kNone;
}

void FactoryState::RegisterPushPullWait(Lot* lot) {
  if (model_data_ == nullptr || !model_data_->GetOption(OPTION_PUSH_PULL)) return;
  const int32_t pull = PullIndexAt(*model_data_, StepOf(lot));
  if (pull < 0) return;
  if (LotList* list = GetPushPullWaitList(pull)) {
    std::vector<int32_t>& pulls = lot_pushpull_index_[lot->GetId()];
    if (std::find(pulls.begin(), pulls.end(), pull) == pulls.end()) {
      list->push_back(lot);
      pulls.push_back(pull);
    }
  }
  lot->SetPushPullMarker(true);
  if (model_data_->IsOutputOn(SWITCH_DISPATCH_TRACE)) {
    consoleWrite(formatText("===PushPullSignalSet===,%s,%s,%d,%d\n", FormatSimTime(now_).c_str(),
                            lot->GetName().c_str(), lot->GetId(), pull));
  }
}

void FactoryState::RemovePushPullWait(Lot* lot) {
  if (model_data_ == nullptr || !model_data_->GetOption(OPTION_PUSH_PULL)) return;
  const int32_t pull = PullIndexAt(*model_data_, StepOf(lot));
  if (pull < 0) return;
  if (LotList* list = GetPushPullWaitList(pull)) list->remove(lot);
  auto recorded = lot_pushpull_index_.find(lot->GetId());
  if (recorded == lot_pushpull_index_.end()) return;
  std::vector<int32_t>& pulls = recorded->second;
  pulls.erase(std::remove(pulls.begin(), pulls.end(), pull), pulls.end());
  if (pulls.empty()) lot_pushpull_index_.erase(recorded);
}

// --- refresh -----------------------------------------------------------------

void FactoryState::RefreshEquipment(Equipment* equipment) {
  if (equipment == nullptr || equipment->IsHomogeneous()) return;
  RemoveUndedicatedLots(equipment);
  RemoveLotsOfLeftGroups(equipment);
  // A copy: the walk must not depend on the membership staying put.
  for (EquipmentGroup* group : GetEquipmentGroups(equipment)) {
    ComputePushPullSignalSet(equipment, group);
  }
  MarkForRerank(equipment);
}

void FactoryState::RemoveUndedicatedLots(Equipment* equipment) {
  LotList* queue = SlotOf(equipment_queuelot_, equipment);
  if (queue == nullptr || dedication_manager_ == nullptr) return;
  for (auto it = queue->begin(); it != queue->end();) {
    Lot* lot = *it;
    ++it;
    if (dedication_manager_->IsAllowed(lot, equipment)) continue;
    // Every earlier occurrence of the lot is gone already, so the first one
    // is the node just passed.
    EraseFirstFromList(ListKind::kEquipmentQueue, equipment->GetId(), lot);
    if (LotPlaces* places = FindPlaces(lot)) {
      EraseFromEquipmentList(places->queueing, equipment);
      places->fast = nullptr;
    }
    RemovePushPullWait(lot);
  }
}

void FactoryState::RemoveLotsOfLeftGroups(Equipment* equipment) {
  LotList* queue = SlotOf(equipment_queuelot_, equipment);
  if (queue == nullptr || queue->empty()) return;
  // The dedication check alone does not do: with no dedication data it
  // accepts any lot whose recipe the lot's own group runs, whichever
  // equipment asks, so a lot the equipment took while it was in that group
  // would stay in its queue, and be started there, after it left the group.
  const GroupSet& groups = ViewEquipmentGroups(equipment);
  const auto is_member = [&groups](int32_t group_id) {
    for (const EquipmentGroup* group : groups) {
      if (group->GetId() == group_id) return true;
    }
    return false;
  };
  for (auto it = queue->begin(); it != queue->end();) {
    Lot* lot = *it;
    ++it;
    if (is_member(lot->GetGroupId()) || GetLotEquipment(lot) != nullptr) continue;
    LotPlaces* places = FindPlaces(lot);
    if (places != nullptr &&
        std::any_of(places->slots.begin(), places->slots.end(), [&](const ListSlot& slot) {
          return slot.kind == ListKind::kGroupQueue && is_member(slot.index);
        })) {
      continue;
    }
    // Every earlier occurrence of the lot is gone already, so the first one
    // is the node just passed.
    EraseFirstFromList(ListKind::kEquipmentQueue, equipment->GetId(), lot);
    if (places != nullptr) {
      EraseFromEquipmentList(places->queueing, equipment);
      // The equipment may have been the lot's fast one; with no queueing
      // equipment left the choice would keep it.
      places->fast = nullptr;
    }
    UpdateLotFastEquipment(lot);
  }
}

void FactoryState::ComputePushPullSignalSet(Equipment* equipment, EquipmentGroup* group) {
  if (equipment == nullptr || group == nullptr) return;
  bool schedule_group = false;
  if (model_data_ != nullptr && model_data_->GetOption(OPTION_SCHEDULE_DISPATCH)) {
    for (const Equipment* member : ViewGroupEquipment(group)) {
      if (member->IsSchedulePolicy()) schedule_group = true;
    }
  }
  for (Lot* lot : ViewGroupQueue(group)) {
    RegisterPushPullWait(lot);
    const LotPlaces* places = FindPlaces(lot);
    if (places != nullptr && ListsEquipment(places->queueing, equipment)) continue;
    if (dedication_manager_ != nullptr && !dedication_manager_->IsAllowed(lot, equipment)) continue;
    if (equipment->IsSchedulePolicy() ? !TakeScheduleRow(lot, equipment) : schedule_group) {
      continue;
    }
    AddToEquipmentQueue(equipment, lot);
    MarkForRerank(equipment);
    UpdateLotFastEquipment(lot);
  }
}

void FactoryState::RefreshGroup(EquipmentGroup* group) {
  for (Equipment* equipment : GetGroupEquipment(group)) {
    MarkForRerank(equipment);
    if (equipment->IsHomogeneous()) break;
    RemoveUndedicatedLots(equipment);
    ComputePushPullSignalSet(equipment, group);
  }
}
