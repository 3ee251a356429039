// Lot queues of groups, work centres and equipment, the lots in the factory
// with their route, product, stage and kanban counts, the lots each equipment
// holds and processes, and the one cleanup of a lot that is destroyed.
//
// Node index. Queue operations run for every lot at every step, so a lot
// must leave a queue without a search through it. Every lot keeps, in
// lot_places_, the list node it holds in each queue and equipment list it
// is in (its group, its work centre, the equipment that may run it, its
// holder), so finding a node is a walk over the lot's own slots,
// independent of the queues' lengths. A lot of a large group waits in
// hundreds of equipment queues: it leaves them all in one walk, not one walk
// per queue. std::list keeps its iterators valid through sort and splice,
// so the rankings that reorder the queues in place leave the index intact.
// A lot held twice in one list (no operation prevents it) is the one case
// that looks at the list itself, to find the first occurrence.
//
// The lots an equipment holds and processes are no queues: at most its
// capacity at a time, mostly one or two. They sit in a short array per
// equipment, searched by value at a removal, which reads the equipment's
// line and no other lot's; the lot's slot there records only that it is
// in the array, for the cleanup of a destroyed lot.
#include <algorithm>
#include <charconv>
#include <cinttypes>
#include <utility>

#include "factory/FactoryState.h"
#include "kernel/Console.h"
#include "kernel/RunStop.h"
#include "model/DedicationManager.h"
#include "model/Equipment.h"
#include "model/EquipmentGroup.h"
#include "model/Kanban.h"
#include "model/Lot.h"
#include "model/ModelData.h"
#include "model/OutputSwitches.h"
#include "model/Product.h"
#include "model/Recipe.h"
#include "model/Route.h"
#include "model/RuleAttribute.h"
#include "model/RuleAttributeStore.h"
#include "model/Step.h"
#include "model/UserDefineValueStore.h"
#include "model/Workcenter.h"

namespace {

const FactoryState::LotList kNoLots;
const FactoryState::EquipmentLots kNoEquipmentLots;

// Slots and queueing entries a lot keeps reserved between its steps.
constexpr size_t kKeptPlaces = 8;

// An alternative step stands for its route step in the kanban and push-pull
// tables.
const Step* AsRouteStep(const Step* step) {
  if (step != nullptr && step->IsSubStep() && step->GetGroupStep() != nullptr) {
    return step->GetGroupStep();
  }
  return step;
}

// The dispatch class of a rule-attribute priority outside schedule mode.
int DispatchClassOf(int priority) {
  switch (priority) {
    case 0: return 11;
    case 3: return 14;
    case 4: return 15;
    default: return Lot::kDefaultPriority;
  }
}

int32_t IdOf(const Equipment* equipment) { return equipment->GetId(); }

}  // namespace

// --- node index --------------------------------------------------------------

FactoryState::LotList* FactoryState::ListAt(ListKind kind, int32_t index) {
  return const_cast<LotList*>(static_cast<const FactoryState*>(this)->ListAt(kind, index));
}

const FactoryState::LotList* FactoryState::ListAt(ListKind kind, int32_t index) const {
  if (kind == ListKind::kHeld) {
    if (index < 0 || static_cast<size_t>(index) >= held_lots_.size()) return nullptr;
    return &held_lots_[static_cast<size_t>(index)];
  }
  const std::vector<LotList>* lists = nullptr;
  switch (kind) {
    case ListKind::kGroupQueue: lists = &equipmentgroup_queuelot_; break;
    case ListKind::kWorkcenterQueue: lists = &workcenter_queuelot_; break;
    case ListKind::kEquipmentQueue: lists = &equipment_queuelot_; break;
    case ListKind::kContained:
    case ListKind::kProcessing:
    case ListKind::kHeld: break;
  }
  if (lists == nullptr || index < 0 || static_cast<size_t>(index) >= lists->size()) return nullptr;
  return &(*lists)[static_cast<size_t>(index)];
}

FactoryState::EquipmentLots* FactoryState::EquipmentLotsAt(ListKind kind, int32_t index) {
  std::vector<EquipmentLots>* lists = nullptr;
  if (kind == ListKind::kContained) lists = &equipment_contain_lot_;
  else if (kind == ListKind::kProcessing) lists = &equipment_processinglot_;
  if (lists == nullptr || index < 0 || static_cast<size_t>(index) >= lists->size()) return nullptr;
  return &(*lists)[static_cast<size_t>(index)];
}

FactoryState::LotPlaces* FactoryState::PlacesFor(const Lot* lot) {
  return lot_places_.Make(lot->GetId());
}

FactoryState::LotPlaces* FactoryState::FindPlaces(const Lot* lot) {
  return lot != nullptr ? lot_places_.Find(lot->GetId()) : nullptr;
}

const FactoryState::LotPlaces* FactoryState::FindPlaces(const Lot* lot) const {
  return lot != nullptr ? lot_places_.Find(lot->GetId()) : nullptr;
}

void FactoryState::InsertIntoList(ListKind kind, int32_t index, Lot* lot, bool at_front) {
  LotPlaces* places = PlacesFor(lot);
  if (places == nullptr) return;
  if (EquipmentLots* lots = EquipmentLotsAt(kind, index)) {
    lots->push_back(lot);
    places->slots.push_back(ListSlot{LotList::iterator(), index, kind});
    return;
  }
  LotList* list = ListAt(kind, index);
  if (list == nullptr) return;
  const LotList::iterator at = at_front ? list->begin() : list->end();
  LotList::iterator node;
  if (spare_nodes_.empty()) {
    node = list->insert(at, lot);
  } else {
    node = spare_nodes_.begin();
    *node = lot;
    list->splice(at, spare_nodes_, node);
  }
  if (kind == ListKind::kGroupQueue) ++group_queue_length_[static_cast<size_t>(index)];
  places->slots.push_back(ListSlot{node, index, kind});
  NoteQueueJoin(kind, index, at_front);
}

void FactoryState::EraseSlot(ListSlots& slots, size_t at, const Lot* lot) {
  if (EquipmentLots* lots = EquipmentLotsAt(slots[at].kind, slots[at].index)) {
    Lot* const* first = std::find(lots->begin(), lots->end(), lot);
    const auto from = static_cast<size_t>(first - lots->begin());
    if (from < lots->size()) lots->erase(from, from + 1);
  } else {
    LotList* list = ListAt(slots[at].kind, slots[at].index);
    // The node goes to the front, where the next insertion takes it while
    // its line is still in the cache.
    spare_nodes_.splice(spare_nodes_.begin(), *list, slots[at].node);
    if (slots[at].kind == ListKind::kGroupQueue) {
      --group_queue_length_[static_cast<size_t>(slots[at].index)];
    }
  }
  slots[at] = slots[slots.size() - 1];
  slots.pop_back();
}

bool FactoryState::EraseFirstFromList(ListKind kind, int32_t index, const Lot* lot) {
  LotPlaces* places = FindPlaces(lot);
  if (places == nullptr) return false;
  ListSlots& slots = places->slots;
  size_t found = slots.size();
  size_t matches = 0;
  for (size_t i = 0; i < slots.size(); ++i) {
    if (slots[i].kind == kind && slots[i].index == index) {
      if (matches == 0) found = i;
      ++matches;
    }
  }
  if (matches == 0) return false;
  if (matches > 1 && ListAt(kind, index) != nullptr) {
    // Held more than once: the first occurrence in list order goes (an
    // equipment's held and processing lots erase by value).
    const LotList* list = ListAt(kind, index);
    const auto first = std::find(list->begin(), list->end(), lot);
    for (size_t i = 0; i < slots.size(); ++i) {
      if (slots[i].kind == kind && slots[i].index == index && slots[i].node == first) {
        found = i;
        break;
      }
    }
  }
  EraseSlot(slots, found, lot);
  return true;
}

void FactoryState::EraseAllFromList(ListKind kind, int32_t index, const Lot* lot) {
  LotPlaces* places = FindPlaces(lot);
  if (places == nullptr) return;
  ListSlots& slots = places->slots;
  for (size_t i = slots.size(); i-- > 0;) {
    if (slots[i].kind == kind && slots[i].index == index) EraseSlot(slots, i, lot);
  }
}

bool FactoryState::ListHolds(ListKind kind, int32_t index, const Lot* lot) const {
  const LotPlaces* places = FindPlaces(lot);
  if (places == nullptr) return false;
  for (const ListSlot& slot : places->slots) {
    if (slot.kind == kind && slot.index == index) return true;
  }
  return false;
}

void FactoryState::LeaveEquipmentQueues(LotPlaces& places, const Lot* lot) {
  ListSlots& slots = places.slots;
  const bool many_slots = slots.size() > kKeptPlaces;
  if (!places.maybe_repeated) {
    // Each equipment-queue node is the lot's only one in a queue of its
    // queueing equipment. Walking down, the node swapped into a freed place
    // has been looked at already.
    for (size_t i = slots.size(); i-- > 0;) {
      if (slots[i].kind == ListKind::kEquipmentQueue) EraseSlot(slots, i, lot);
    }
  } else {
    for (const Equipment* equipment : places.queueing) {
      EraseFirstFromList(ListKind::kEquipmentQueue, IdOf(equipment), lot);
    }
    // Nodes of a second entry may stay behind; once none does, the one-pass
    // way holds again.
    places.maybe_repeated =
        std::any_of(slots.begin(), slots.end(),
                    [](const ListSlot& slot) { return slot.kind == ListKind::kEquipmentQueue; });
  }
  // A lot of a large group held an entry per equipment of the group; most
  // lots wait somewhere at any time, so the memory goes back rather than
  // stay reserved for each lot.
  // Only a large entry gives its memory back: a lot of a small group keeps
  // its few slots for the next step instead of a free and two allocations
  // per step.
  if (places.queueing.capacity() > kKeptPlaces) places.queueing = EquipmentList();
  else places.queueing.clear();
  if (many_slots) {
    // The slot list keeps the block it grew into: the nodes left move to a
    // list of their own, and the block goes with the old one.
    ListSlots kept;
    for (const ListSlot& slot : slots) kept.push_back(slot);
    slots = std::move(kept);
  }
}

// --- queues ------------------------------------------------------------------

void FactoryState::EnqueueLot(Lot* lot, EquipmentGroup* group, Equipment* equipment) {
  if (lot == nullptr || group == nullptr) return;
  CountLotIntoKanbans(lot);

  const bool pipe = model_data_ != nullptr && model_data_->GetOption(OPTION_PIPE);
  if (pipe &&
      !model_data_->GetRouteDedicationFlag(model_data_->GetRoute(lot->GetRouteId()),
                                           model_data_->GetRecipe(lot->GetRecipeId()), group)) {
    // The agent keeps the lot's route and recipe away from the group: the
    // lot waits there, held, until the agent allows the triple again.
    const int32_t held = HoldIndexOf({lot->GetRouteId(), lot->GetRecipeId(), group->GetId()});
    if (!ListHolds(ListKind::kHeld, held, lot)) InsertIntoList(ListKind::kHeld, held, lot, false);
    return;
  }

  const Step* step = StepOf(lot);
  if (keep_workcenter_queues_ && step != nullptr && step->GetWorkcenter() != nullptr) {
    InsertIntoList(ListKind::kWorkcenterQueue, step->GetWorkcenter()->GetId(), lot, false);
  }
  const bool rejoined = lot->GetRejoin() != 0;
  InsertIntoList(ListKind::kGroupQueue, group->GetId(), lot, rejoined);

  // A shared-queue equipment waits on the group queue just filled; only the
  // others keep a queue of their own. A group of shared-queue equipment
  // alone (every group of a fab without dedications) needs no walk over its
  // equipment at all.
  const GroupQueueFacts& facts = QueueFactsOf(group);
  const bool schedule_mode = facts.schedule_members && model_data_ != nullptr &&
                             model_data_->GetOption(OPTION_SCHEDULE_DISPATCH);

  if (model_data_ != nullptr && step != nullptr && model_data_->HasKanbanStarts()) {
    for (const Kanban* kanban : model_data_->ViewKanbansAt(AsRouteStep(step))) {
      if (!lot->IsInKanban(kanban->GetName())) lot->AddWaitingKanban(kanban);
    }
  }

  const bool preempting = equipment != nullptr && equipment->IsPreemption();
  for (Equipment* candidate : facts.own_queue_members) {
    if (dedication_manager_ != nullptr && !dedication_manager_->IsAllowed(lot, candidate)) continue;
    if (!candidate->IsSchedulePolicy()) {
      if (schedule_mode) continue;
      if (preempting && candidate != equipment) continue;
    } else if (!TakeScheduleRow(lot, candidate)) {
      continue;
    }
    AddToEquipmentQueue(candidate, lot);
    MarkForRerank(candidate);
  }

  RegisterPushPullWait(lot);
  if (!schedule_mode) SetDispatchClassFromRules(lot);
  UpdateLotFastEquipment(lot);
}

const FactoryState::GroupQueueFacts& FactoryState::QueueFactsOf(const EquipmentGroup* group) {
  // Slot 0 serves a group without an id and is made again at every use.
  const size_t slot = group->GetId() >= 0 ? static_cast<size_t>(group->GetId()) + 1 : 0;
  if (slot >= group_queue_facts_.size()) group_queue_facts_.resize(slot + 1);
  GroupQueueFacts& facts = group_queue_facts_[slot];
  const uint64_t flags_version = Equipment::QueueFlagsVersion();
  if (facts.version == membership_version_ && facts.flags_version == flags_version && slot != 0) {
    return facts;
  }
  facts.version = membership_version_;
  facts.flags_version = flags_version;
  const EquipmentList& members = ViewGroupEquipment(group);
  facts.schedule_members = std::any_of(members.begin(), members.end(),
                                       [](const Equipment* e) { return e->IsSchedulePolicy(); });
  facts.own_queue_members.clear();
  enqueue_equipment_.clear();
  AppendGroupEquipment(group, enqueue_equipment_);
  for (Equipment* equipment : enqueue_equipment_) {
    if (!equipment->IsHomogeneous()) facts.own_queue_members.push_back(equipment);
  }
  return facts;
}

bool FactoryState::TakeScheduleRow(Lot* lot, const Equipment* equipment) const {
  const RuleAttribute* row =
      model_data_ != nullptr
          ? model_data_->GetRuleAttributeStore().FindRuleAttribute(*lot, equipment, now_)
          : nullptr;
  if (row == nullptr) return false;
  lot->SetRuleAttributePriority(row->GetPriority());
  lot->SetRuleAttributeValues(row->GetParams());
  return true;
}

void FactoryState::SetDispatchClassFromRules(Lot* lot) const {
  const int priority =
      model_data_ != nullptr
          ? model_data_->GetRuleAttributeStore().MatchesRuleAttribute(*lot, nullptr, now_)
          : RuleAttribute::kNoMatch;
  lot->SetRuleAttributePriority(DispatchClassOf(priority));
}

void FactoryState::AddToEquipmentQueue(Equipment* equipment, Lot* lot) {
  if (equipment == nullptr || lot == nullptr) return;
  InsertIntoList(ListKind::kEquipmentQueue, IdOf(equipment), lot, lot->GetRejoin() != 0);
  LotPlaces* places = PlacesFor(lot);
  if (places != nullptr && !InsertIntoEquipmentList(places->queueing, equipment)) {
    places->maybe_repeated = true;
  }
}

void FactoryState::RemoveFromEquipmentQueue(Equipment* equipment, Lot* lot) {
  if (equipment == nullptr || lot == nullptr) return;
  EraseFirstFromList(ListKind::kEquipmentQueue, IdOf(equipment), lot);
  if (LotPlaces* places = FindPlaces(lot)) places->fast = nullptr;
}

void FactoryState::WithdrawLot(Lot* lot) {
  if (lot == nullptr) return;
  if (!EraseFirstFromList(ListKind::kGroupQueue, lot->GetGroupId(), lot) &&
      ListAt(ListKind::kGroupQueue, lot->GetGroupId()) == nullptr) {
    // The lot's group id names no group: the lot must still leave the group
    // queue it waits in, or an equipment would take it a second time.
    for (size_t g = 0; g < equipmentgroup_queuelot_.size(); ++g) {
      if (EraseFirstFromList(ListKind::kGroupQueue, static_cast<int32_t>(g), lot)) break;
    }
  }
  if (keep_workcenter_queues_) {
    const Step* step = StepOf(lot);
    if (step != nullptr && step->GetWorkcenter() != nullptr) {
      EraseFirstFromList(ListKind::kWorkcenterQueue, step->GetWorkcenter()->GetId(), lot);
    }
  }
  CountLotOutOfKanbans(lot);
  if (LotPlaces* places = FindPlaces(lot)) {
    LeaveEquipmentQueues(*places, lot);
    places->fast = nullptr;
  }
  lot->ClearDecisions();
}

// --- the lots' owner and the cleanup of a destroyed lot -----------------------

Lot* FactoryState::CreateLot(int product_id, int route_id, int step_id, int recipe_id,
                             int quantity, int64_t release_time, int64_t due_date,
                             std::string name, std::string lot_type) {
  return lot_store_.Create(product_id, route_id, step_id, recipe_id, quantity, release_time,
                           due_date, std::move(name), std::move(lot_type));
}

Lot* FactoryState::CreateLotCopy(const Lot& lot) { return lot_store_.CreateCopy(lot); }

Lot* FactoryState::SplitOffLot(Lot& lot, int q, int split_rule_id) {
  return lot_store_.SplitOff(lot, q, split_rule_id);
}

bool FactoryState::OwnsLot(const Lot* lot) const { return lot_store_.Owns(lot); }

void FactoryState::DequeueLot(Lot* lot) {
  if (lot == nullptr) return;
  if (model_data_ != nullptr && model_data_->HasKanbanStarts() && WaitsAtItsStep(lot)) {
    // A copy dropped while it still waits was counted into its step's
    // kanbans when it joined the queue; left there, the count would show a
    // waiting lot that is gone. A copy taken for processing was counted out
    // then, and one whose arrival was still pending never joined.
    CountLotOutOfKanbans(lot);
  }
  DestroyLot(lot);
}

bool FactoryState::WaitsAtItsStep(const Lot* lot) const {
  // A detached copy under the id of a lot of the factory: the entry is the
  // other lot's.
  const auto placed = current_lot_position_.find(lot->GetId());
  if (placed != current_lot_position_.end() && placed->second != lot) return false;
  const LotPlaces* places = FindPlaces(lot);
  if (places == nullptr) return false;
  // The lists EnqueueLot puts a lot into: its group's queue, or the list
  // that holds it there for the agent.
  return std::any_of(places->slots.begin(), places->slots.end(), [](const ListSlot& slot) {
    return slot.kind == ListKind::kGroupQueue || slot.kind == ListKind::kHeld;
  });
}

void FactoryState::RemoveLot(Lot* lot) {
  if (lot == nullptr) return;
  auto placed = current_lot_position_.find(lot->GetId());
  if (placed == current_lot_position_.end() || placed->second != lot) return;
  DestroyLot(lot);
}

void FactoryState::DestroyRemainingLots() {
  std::vector<Lot*> placed;
  placed.reserve(current_lot_position_.size());
  for (const auto& [id, lot] : current_lot_position_) placed.push_back(lot);
  std::sort(placed.begin(), placed.end(),
            [](const Lot* a, const Lot* b) { return a->GetId() < b->GetId(); });
  for (Lot* lot : placed) DestroyLot(lot);
  // What the store still holds was never entered on its own (children of a
  // family, some of them ended but still awaited by a cancelled event). All
  // of it goes now, so no family link is mended: a link to a lot destroyed
  // earlier in the run would not even be safe to follow.
  const std::vector<Lot*> rest = lot_store_.ListById();
  for (Lot* lot : rest) {
    lot->SetParent(nullptr);
    lot->ClearChildren();
  }
  for (Lot* lot : rest) DestroyLot(lot);
}

FactoryState::LotPlaces* FactoryState::PlacedEntry(const Lot* lot) {
  const auto placed = current_lot_position_.find(lot->GetId());
  if (placed == current_lot_position_.end() || placed->second != lot) return nullptr;
  return FindPlaces(lot);
}

FactoryState::LotSet* FactoryState::RouteSetAt(int32_t route) {
  return route >= 0 && static_cast<size_t>(route) < route_lot_.size()
             ? &route_lot_[static_cast<size_t>(route)]
             : nullptr;
}

FactoryState::IdHashSet<Lot>* FactoryState::ProductSetAt(int32_t product) {
  return product >= 0 && static_cast<size_t>(product) < product_lot_.size()
             ? &product_lot_[static_cast<size_t>(product)]
             : nullptr;
}

void FactoryState::PutIntoRouteSet(Lot* lot, LotPlaces& places, int32_t route) {
  if (LotSet* from = RouteSetAt(places.route_set)) from->erase(lot);
  LotSet* to = RouteSetAt(route);
  if (to != nullptr) to->insert(lot);
  places.route_set = to != nullptr ? route : -1;
}

void FactoryState::PutIntoProductSet(Lot* lot, LotPlaces& places, int32_t product) {
  if (IdHashSet<Lot>* from = ProductSetAt(places.product_set)) from->erase(lot->GetId());
  IdHashSet<Lot>* to = ProductSetAt(product);
  if (to != nullptr) (*to)[lot->GetId()] = lot;
  places.product_set = to != nullptr ? product : -1;
}

void FactoryState::DestroyLot(Lot* lot) {
  const int32_t id = lot->GetId();
  auto placed = current_lot_position_.find(id);
  if (placed != current_lot_position_.end() && placed->second != lot) {
    // A detached copy under the id of a lot of the factory: the tables are
    // the other lot's, and the copy is its maker's.
    return;
  }
  RemoveLotTimeWindows(lot);

  // Every queue and equipment list, through the lot's own nodes; then the
  // entry's memory goes. The route and product sets it is in are read
  // first: they are left below.
  int32_t route_set = -1;
  int32_t product_set = -1;
  if (LotPlaces* places = FindPlaces(lot)) {
    for (size_t i = places->slots.size(); i-- > 0;) EraseSlot(places->slots, i, lot);
    route_set = places->route_set;
    product_set = places->product_set;
    lot_places_.Release(id);
  }
  // The push-pull wait lists it was put into (every occurrence); every
  // list once the plug-in was handed one, as it may have put the lot into
  // another.
  auto waits = lot_pushpull_index_.find(id);
  if (wait_lists_handed_out_) {
    for (LotList& list : pushpull_wait_signal_lot_) list.remove(lot);
  } else if (waits != lot_pushpull_index_.end()) {
    for (int32_t pull : waits->second) {
      if (LotList* list = GetPushPullWaitList(pull)) list->remove(lot);
    }
  }
  if (waits != lot_pushpull_index_.end()) lot_pushpull_index_.erase(waits);
  current_lot_inequipment_.erase(id);
  const bool in_factory = current_lot_position_.erase(id) != 0;

  // The route and product sets, left as the entry recorded them: a lot
  // whose id was changed without the Move call is still in the set of its
  // old id, which must not keep a pointer to a destroyed lot. Such a lot is
  // a fault of whatever changed the id, and is named.
  const int32_t route = lot->GetRouteId();
  if (in_factory && route_set != (RouteSetAt(route) != nullptr ? route : -1)) {
    consolePrintf("ERROR: lot %d (%s) is not in the lot set of its route %d but of route %d\n",
                  id, lot->GetName().c_str(), route, route_set);
  }
  if (LotSet* lots = RouteSetAt(route_set)) lots->erase(lot);
  const int32_t product = lot->GetProductId();
  if (in_factory && product_set != (ProductSetAt(product) != nullptr ? product : -1)) {
    consolePrintf(
        "ERROR: lot %d (%s) is not in the lot set of its product %d but of product %d\n", id,
        lot->GetName().c_str(), product, product_set);
  }
  if (IdHashSet<Lot>* lots = ProductSetAt(product_set)) lots->erase(id);
  ClearLotDispatchScores(lot);

  // Family links: a child's parent and a parent's child list may not keep
  // the lot.
  for (Lot* child : lot->GetChildren()) {
    if (child != nullptr && child->GetParent() == lot) child->SetParent(nullptr);
  }
  if (Lot* parent = lot->GetParent()) {
    std::vector<Lot*> siblings = parent->GetChildren();
    if (std::find(siblings.begin(), siblings.end(), lot) != siblings.end()) {
      parent->ClearChildren();
      for (Lot* sibling : siblings) {
        if (sibling != lot) parent->AddChild(sibling);
      }
    }
  }
  lot_store_.Destroy(lot);
}

// --- positions ---------------------------------------------------------------

void FactoryState::SetLotPosition(Lot* lot, bool add_workload) {
  if (lot == nullptr) return;
  current_lot_position_[lot->GetId()] = lot;
  const int32_t product = lot->GetProductId();
  if (LotPlaces* places = PlacesFor(lot)) {
    PutIntoRouteSet(lot, *places, lot->GetRouteId());
    PutIntoProductSet(lot, *places, product);
  }
  if (ProductSetAt(product) != nullptr) {
    const size_t slot = static_cast<size_t>(product);
    ++product_release_count_[slot];
    product_last_release_time_[slot] = now_;
  }
  if (add_workload && model_data_ != nullptr) {
    AddProductWorkload(model_data_->GetProduct(product));
  }
  if (model_data_ != nullptr) {
    if (const UserDefineValueStore* store = model_data_->GetUserDefineValueStore()) {
      lot->SetUserDefineValues(store->FindLotValues(lot->GetName()));
    }
  }
}

void FactoryState::MoveLotToRoute(Lot* lot, const Route* route) {
  if (lot == nullptr || route == nullptr) return;
  if (LotPlaces* places = PlacedEntry(lot)) PutIntoRouteSet(lot, *places, route->GetId());
  lot->SetRouteId(route->GetId());
}

void FactoryState::MoveLotToProduct(Lot* lot, const Product* product) {
  if (lot == nullptr || product == nullptr) return;
  if (LotPlaces* places = PlacedEntry(lot)) PutIntoProductSet(lot, *places, product->GetId());
  lot->SetProductId(product->GetId());
}

bool FactoryState::IsLotInFactory(const Lot* lot) const {
  return lot != nullptr && current_lot_position_.count(lot->GetId()) != 0;
}

int32_t FactoryState::CountLotsInFactory() const {
  return static_cast<int32_t>(current_lot_position_.size());
}

void FactoryState::GetAllLotPositions(LotSet& lots) const {
  lots.clear();
  for (const auto& entry : current_lot_position_) lots.insert(entry.second);
}

FactoryState::LotSet FactoryState::GetRouteLots(const Route* route) const {
  const LotSet* lots = SlotOf(route_lot_, route);
  return lots != nullptr ? *lots : LotSet();
}

FactoryState::LotSet FactoryState::GetProductLots(const Product* product) const {
  LotSet copy;
  if (const IdHashSet<Lot>* lots = SlotOf(product_lot_, product)) {
    for (const auto& entry : *lots) copy.insert(entry.second);
  }
  return copy;
}

int64_t FactoryState::GetProductLastReleaseTime(const Product* product) const {
  const int64_t* time = SlotOf(product_last_release_time_, product);
  return time != nullptr ? *time : 0;
}

uint64_t FactoryState::GetProductReleaseCount(const Product* product) const {
  const uint64_t* count = SlotOf(product_release_count_, product);
  return count != nullptr ? *count : 0;
}

void FactoryState::ResetProductReleaseCount(const Product* product) {
  if (uint64_t* count = SlotOf(product_release_count_, product)) *count = 0;
}

void FactoryState::AddProductWorkload(const Product* product) {
  if (product == nullptr) return;
  if (auto* workloads = SlotOf(equipmentgroup_product_workload_, product->GetWorkloadGroup())) {
    (*workloads)[product->GetId()] += product->GetWorkloadTotal();
  }
}

void FactoryState::ReduceProductWorkload(const Lot* lot) {
  if (lot == nullptr || model_data_ == nullptr) return;
  const Product* product = model_data_->GetProduct(lot->GetProductId());
  const Step* step = StepOf(lot);
  if (product == nullptr || step == nullptr || product->GetWorkloadGroup() == nullptr ||
      step->GetEquipmentGroup() != product->GetWorkloadGroup()) {
    return;
  }
  auto* workloads = SlotOf(equipmentgroup_product_workload_, product->GetWorkloadGroup());
  if (workloads == nullptr) return;
  auto entry = workloads->find(product->GetId());
  if (entry == workloads->end()) return;
  entry->second = std::max(0.0, entry->second - step->GetWorkload());
}

double FactoryState::GetGroupItemValue(const Product* product) const {
  if (product == nullptr) return 0.0;
  const auto* workloads = SlotOf(equipmentgroup_product_workload_, product->GetWorkloadGroup());
  if (workloads == nullptr) return 0.0;
  auto entry = workloads->find(product->GetId());
  return entry != workloads->end() ? entry->second : 0.0;
}

void FactoryState::CountLotAtStage(int32_t stage_id) { ++stage_lot_count_[stage_id]; }

void FactoryState::DecrementStageLotCount(int32_t stage_id) {
  int32_t& count = stage_lot_count_[stage_id];
  count = count > 0 ? count - 1 : 0;
}

int32_t FactoryState::GetStageLotCount(int32_t stage_id) const {
  auto entry = stage_lot_count_.find(stage_id);
  return entry != stage_lot_count_.end() ? entry->second : 0;
}

int32_t FactoryState::GetStageLotCountByText(const std::string& stage_id) const {
  int32_t id = 0;
  const char* end = stage_id.data() + stage_id.size();
  const auto parsed = std::from_chars(stage_id.data(), end, id);
  if (parsed.ec != std::errc() || parsed.ptr != end) return 0;
  return GetStageLotCount(id);
}

// --- kanbans -----------------------------------------------------------------

int32_t& FactoryState::KanbanWipCount(const Kanban* kanban) {
  const auto [slot, added] = kanban_slots_.Add(kanban);
  if (added) kanban_wip_count_.push_back(kNoKanbanCount);
  return kanban_wip_count_[static_cast<size_t>(slot)];
}

void FactoryState::CountLotIntoKanbans(Lot* lot) {
  if (model_data_ == nullptr || !model_data_->HasKanbanStarts()) return;
  const Step* step = AsRouteStep(StepOf(lot));
  if (step == nullptr) return;
  for (const Kanban* kanban : model_data_->ViewKanbansAt(step)) {
    if (lot->IsInKanban(kanban->GetName())) continue;
    int32_t& count = KanbanWipCount(kanban);
    count = count == kNoKanbanCount ? 1 : count + 1;
  }
}

void FactoryState::CountLotOutOfKanbans(Lot* lot) {
  if (model_data_ == nullptr || !model_data_->HasKanbanStarts()) return;
  const Step* step = AsRouteStep(StepOf(lot));
  if (step == nullptr) return;
  for (const Kanban* kanban : model_data_->ViewKanbansAt(step)) {
    const std::string& name = kanban->GetName();
    if (lot->IsInKanban(name)) continue;
    int32_t& count = KanbanWipCount(kanban);
    if (count > 0) {
      --count;
    } else if (model_data_->GetOption(OPTION_PIPE)) {
      count = 0;
    } else {
      failureStop(name + " : WIP counting error, more leaving than incoming into the kanban," +
                  lot->GetName() + "\n");
    }
  }
}

std::map<std::string, int32_t> FactoryState::GetKanbanWipCounts() const {
  std::map<std::string, int32_t> counts;
  for (const auto& [name, slot] : kanban_slots_.ViewByName()) {
    const int32_t count = kanban_wip_count_[static_cast<size_t>(slot)];
    if (count != kNoKanbanCount) counts.emplace_hint(counts.end(), name, count);
  }
  return counts;
}

// --- held and processing lots ------------------------------------------------

void FactoryState::AddLotToEquipment(Lot* lot, Equipment* equipment) {
  if (lot == nullptr || equipment == nullptr) return;
  current_lot_inequipment_[lot->GetId()] = equipment;
  InsertIntoList(ListKind::kContained, IdOf(equipment), lot, false);
}

void FactoryState::RemoveLotFromEquipment(Lot* lot, Equipment* equipment) {
  if (lot == nullptr) return;
  current_lot_inequipment_[lot->GetId()] = nullptr;
  if (equipment != nullptr) EraseFirstFromList(ListKind::kContained, IdOf(equipment), lot);
}

Equipment* FactoryState::GetLotEquipment(const Lot* lot) const {
  if (lot == nullptr) return nullptr;
  Equipment* const* entry = current_lot_inequipment_.Find(lot->GetId());
  return entry != nullptr ? *entry : nullptr;
}

void FactoryState::AddProcessingLot(Lot* lot, Equipment* equipment) {
  if (lot == nullptr || equipment == nullptr) return;
  InsertIntoList(ListKind::kProcessing, IdOf(equipment), lot, false);
}

FactoryState::LotList FactoryState::GetEquipmentLots(const Equipment* equipment) const {
  LotList held;
  if (equipment == nullptr) return held;
  for (Lot* lot : ViewContainedLots(equipment)) {
    if (!ListHolds(ListKind::kProcessing, IdOf(equipment), lot)) held.push_back(lot);
  }
  return held;
}

FactoryState::LotList FactoryState::GetProcessingLots(const Equipment* equipment) const {
  const EquipmentLots& processing = ViewProcessingLots(equipment);
  return LotList(processing.begin(), processing.end());
}

void FactoryState::RecordLotProcessed(Lot* lot, Equipment* equipment) {
  if (lot == nullptr || equipment == nullptr) return;
  EraseAllFromList(ListKind::kProcessing, IdOf(equipment), lot);
  if (int64_t* free_time = SlotOf(equipment_free_time_, equipment)) {
    if (*free_time < now_) *free_time = now_;
  }
  RecordProcessedLotHistory(lot, equipment);
}

// --- views and counts --------------------------------------------------------

const FactoryState::LotList& FactoryState::ViewGroupQueue(const EquipmentGroup* group) const {
  const LotList* list = SlotOf(equipmentgroup_queuelot_, group);
  return list != nullptr ? *list : kNoLots;
}

const FactoryState::LotList& FactoryState::ViewEquipmentQueue(const Equipment* equipment) const {
  const LotList* list = SlotOf(equipment_queuelot_, equipment);
  return list != nullptr ? *list : kNoLots;
}

const FactoryState::LotList& FactoryState::ViewWorkcenterQueue(const Workcenter* workcenter) const {
  const LotList* list = SlotOf(workcenter_queuelot_, workcenter);
  return list != nullptr ? *list : kNoLots;
}

const FactoryState::EquipmentLots& FactoryState::ViewProcessingLots(
    const Equipment* equipment) const {
  const EquipmentLots* lots = SlotOf(equipment_processinglot_, equipment);
  return lots != nullptr ? *lots : kNoEquipmentLots;
}

const FactoryState::EquipmentLots& FactoryState::ViewContainedLots(
    const Equipment* equipment) const {
  const EquipmentLots* lots = SlotOf(equipment_contain_lot_, equipment);
  return lots != nullptr ? *lots : kNoEquipmentLots;
}

void FactoryState::GetGroupLotQueue(const EquipmentGroup* group, LotList& lots) const {
  lots = ViewGroupQueue(group);
}

int32_t FactoryState::GetGroupQueueSize(const EquipmentGroup* group) const {
  const int32_t* length = SlotOf(group_queue_length_, group);
#ifndef NDEBUG
  if (length != nullptr && static_cast<size_t>(*length) != ViewGroupQueue(group).size()) {
    failureStop(formatText("group queue %d: length kept as %d, %zu lots in it\n", group->GetId(),
                           *length, ViewGroupQueue(group).size()));
  }
#endif
  return length != nullptr ? *length : 0;
}

int32_t FactoryState::GetGroupQueueQuantity(const EquipmentGroup* group) const {
  int32_t wafers = 0;
  for (const Lot* lot : ViewGroupQueue(group)) wafers += lot->GetQuantity();
  return wafers;
}

FactoryState::LotList FactoryState::GetWorkcenterLotQueue(const Workcenter* workcenter) const {
  return ViewWorkcenterQueue(workcenter);
}

int32_t FactoryState::GetWorkcenterQueueSize(const Workcenter* workcenter) const {
  return static_cast<int32_t>(ViewWorkcenterQueue(workcenter).size());
}

int32_t FactoryState::GetWorkcenterQueueQuantity(const Workcenter* workcenter) const {
  int32_t wafers = 0;
  for (const Lot* lot : ViewWorkcenterQueue(workcenter)) wafers += lot->GetQuantity();
  return wafers;
}

bool FactoryState::IsLotInGroupQueue(const Lot* lot) const {
  return lot != nullptr && ListHolds(ListKind::kGroupQueue, lot->GetGroupId(), lot);
}

bool FactoryState::IsLotInEquipmentQueue(const Lot* lot) const {
  const LotPlaces* places = FindPlaces(lot);
  return places != nullptr && !places->queueing.empty();
}

int32_t FactoryState::GetLotRankedCount(const Lot* lot) const {
  const LotPlaces* places = FindPlaces(lot);
  return places != nullptr ? static_cast<int32_t>(places->queueing.size()) : 0;
}

// --- the queue an equipment dispatches from ----------------------------------

void FactoryState::StopSharedQueue(const Equipment* equipment, size_t groups) const {
  failureStop(formatText("ERROR: %s,GetLotQueue Homogenous equipment, more than one EG,%s,%zu\n",
                         FormatSimTime(now_).c_str(), equipment->GetName().c_str(), groups));
}

FactoryState::LotList* FactoryState::DispatchQueueOf(const Equipment* equipment,
                                                     bool none_if_no_group) const {
  // Asked several times at every dispatch and wake-up: the known answer is
  // found here, small enough to be inlined into the callers below, and
  // everything else is left to FindDispatchQueue.
  if (equipment != nullptr && dispatch_queue_membership_ == membership_version_ &&
      dispatch_queue_flags_ == Equipment::QueueFlagsVersion()) {
    const auto id = static_cast<size_t>(static_cast<unsigned>(equipment->GetId()));
    if (id < dispatch_queue_known_.size() &&
        dispatch_queue_known_[id].stamp == dispatch_queue_stamp_) {
      return dispatch_queue_known_[id].queue;
    }
  }
  return FindDispatchQueue(equipment, none_if_no_group);
}

[[gnu::noinline]] FactoryState::LotList* FactoryState::FindDispatchQueue(
    const Equipment* equipment, bool none_if_no_group) const {
  if (equipment == nullptr) return nullptr;
  const uint64_t flags = Equipment::QueueFlagsVersion();
  if (dispatch_queue_membership_ != membership_version_ || dispatch_queue_flags_ != flags) {
    dispatch_queue_membership_ = membership_version_;
    dispatch_queue_flags_ = flags;
    ++dispatch_queue_stamp_;
  }
  const auto id = static_cast<size_t>(static_cast<unsigned>(equipment->GetId()));
  if (id < dispatch_queue_known_.size() &&
      dispatch_queue_known_[id].stamp == dispatch_queue_stamp_) {
    return dispatch_queue_known_[id].queue;
  }
  auto* self = const_cast<FactoryState*>(this);
  LotList* queue = nullptr;
  if (!equipment->IsHomogeneous()) {
    queue = SlotOf(self->equipment_queuelot_, equipment);
  } else {
    const GroupSet& groups = ViewEquipmentGroups(equipment);
    if (groups.empty() && none_if_no_group) return nullptr;
    if (groups.size() != 1) StopSharedQueue(equipment, groups.size());
    queue = SlotOf(self->equipmentgroup_queuelot_, *groups.begin());
  }
  if (queue != nullptr && id < equipment_queuelot_.size()) {
    if (dispatch_queue_known_.size() < equipment_queuelot_.size()) {
      dispatch_queue_known_.resize(equipment_queuelot_.size());
    }
    dispatch_queue_known_[id] = KnownDispatchQueue{queue, dispatch_queue_stamp_};
  }
  return queue;
}

void FactoryState::SetCurrentLotQueue(Equipment* equipment) {
  if (LotList** entry = SlotOf(equipment_current_queue_, equipment)) {
    *entry = DispatchQueueOf(equipment, false);
  }
}

void FactoryState::GetLotQueue(Equipment* equipment, LotList& lots) const {
  const LotList* queue = DispatchQueueOf(equipment, false);
  lots = queue != nullptr ? *queue : kNoLots;
}

int32_t FactoryState::GetLotQueueSize(Equipment* equipment) const {
  const LotList* queue = DispatchQueueOf(equipment, false);
  return queue != nullptr ? static_cast<int32_t>(queue->size()) : 0;
}

int32_t FactoryState::CountLotQueue(Equipment* equipment) const {
  const LotList* queue = DispatchQueueOf(equipment, true);
  return queue != nullptr ? static_cast<int32_t>(queue->size()) : 0;
}

FactoryState::LotList FactoryState::GetCurrentLotQueue(const Equipment* equipment) const {
  const LotList* queue = GetCurrentQueuePointer(equipment);
  return queue != nullptr ? *queue : LotList();
}

FactoryState::LotList* FactoryState::GetCurrentQueuePointer(const Equipment* equipment) const {
  LotList* const* entry = SlotOf(equipment_current_queue_, equipment);
  return entry != nullptr ? *entry : nullptr;
}

FactoryState::LotList FactoryState::GetLotsRankedNow(const Equipment* equipment) const {
  LotList marked;
  if (const LotList* queue = GetCurrentQueuePointer(equipment)) {
    for (Lot* lot : *queue) {
      if (lot->GetMismatchTime() == now_) marked.push_back(lot);
    }
  }
  return marked;
}

void FactoryState::SetRerankFlag(const Equipment* equipment, bool on) {
  SetBitOf(equipment_rerank_, equipment, on);
}

bool FactoryState::IsRerankFlagSet(const Equipment* equipment) const {
  return BitOf(equipment_rerank_, equipment);
}

// --- per-equipment values ----------------------------------------------------

void FactoryState::SetEquipmentValue(const Equipment* equipment, void* value) {
  if (equipment != nullptr) equipment_value_map_[Key(equipment)] = value;
}

void* FactoryState::GetEquipmentValue(const Equipment* equipment, void* fallback) const {
  auto entry = equipment_value_map_.find(Key(equipment));
  return entry != equipment_value_map_.end() ? entry->second : fallback;
}

void FactoryState::EraseEquipmentValue(const Equipment* equipment) {
  equipment_value_map_.erase(Key(equipment));
}
