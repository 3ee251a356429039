// A queue handed to a dispatch policy, taken back.
//
// Each lot knows its node in every queue it waits in (FactoryStateQueues.cpp).
// A policy that orders its queue with sort, reverse or splice keeps those
// nodes; one that copies the lots out and writes them back frees them, or
// keeps them with other lots in them. Both leave the index pointing at the
// wrong place, and the next removal of a lot would take another lot's node
// or a freed one. So after a policy the nodes are found again from the list
// as it now is, and the same walk proves that the list still holds the
// lots it held: no lot may join, leave or appear twice through a policy.
// Any queue the plug-in asked for during a call is taken back so, the
// calling tool's and any other tool's alike.
#include <functional>
#include <vector>

#include "factory/FactoryState.h"
#include "model/Lot.h"

namespace {

// The position of `list` among `lists`; -1 when it is none of them.
int32_t PositionAmong(const std::vector<FactoryState::LotList>& lists,
                      const FactoryState::LotList* list) {
  if (lists.empty()) return -1;
  const std::less<const FactoryState::LotList*> before;
  if (before(list, lists.data()) || !before(list, lists.data() + lists.size())) return -1;
  return static_cast<int32_t>(list - lists.data());
}

}  // namespace

bool FactoryState::AdoptReorderedQueue(LotList* queue, size_t length_before) {
  if (queue == nullptr) return true;
  ListKind kind = ListKind::kGroupQueue;
  int32_t index = PositionAmong(equipmentgroup_queuelot_, queue);
  if (index < 0) {
    kind = ListKind::kEquipmentQueue;
    index = PositionAmong(equipment_queuelot_, queue);
  }
  if (index < 0) return true;  // no list with nodes in the lots' entries

  // The slots of this list that lots now in it hold lose their nodes; the
  // list's end marks a slot as not yet matched. The slot of a lot that left
  // is not reached, and the count below finds it missing.
  const LotList::iterator unmatched = queue->end();
  for (Lot* lot : *queue) {
    LotPlaces* places = FindPlaces(lot);
    if (places == nullptr) return false;  // a null entry, or no lot of the factory
    for (ListSlot& slot : places->slots) {
      if (slot.kind == kind && slot.index == index) slot.node = unmatched;
    }
  }
  // Each node takes one unmatched slot of its lot. A lot with no slot left
  // waits elsewhere, or was put in twice. Every slot matched once and the
  // length unchanged: the list holds the lots it held, each as often.
  for (auto node = queue->begin(); node != queue->end(); ++node) {
    ListSlot* match = nullptr;
    for (ListSlot& slot : FindPlaces(*node)->slots) {
      if (slot.kind == kind && slot.index == index && slot.node == unmatched) {
        match = &slot;
        break;
      }
    }
    if (match == nullptr) return false;
    match->node = node;
  }
  if (queue->size() != length_before) return false;
  // A policy holding the list from an earlier call may have reordered it
  // without asking for it again: no ranking may trust a remembered order.
  ForgetQueueOrders();
  return true;
}

void FactoryState::NoteHandedQueue(const Equipment* equipment, LotList* queue) {
  if (queue == nullptr) return;
  // A policy asks for its own queue at every call, and may ask again after
  // reordering: the length it had when first handed out is the one to keep.
  for (const HandedQueue& handed : handed_queues_) {
    if (handed.queue == queue) return;
  }
  handed_queues_.push_back(HandedQueue{equipment, queue, queue->size()});
}

const Equipment* FactoryState::TakeBackHandedQueues() {
  // Every list is adopted, also after a refusal, so that the lists that
  // kept their lots have their nodes known again whatever comes next.
  const Equipment* refused = nullptr;
  for (const HandedQueue& handed : handed_queues_) {
    if (!AdoptReorderedQueue(handed.queue, handed.length) && refused == nullptr) {
      refused = handed.equipment;
    }
  }
  handed_queues_.clear();
  return refused;
}
