#include "services/LotEventRegistry.h"

#include <algorithm>
#include <vector>

#include "factory/FactoryState.h"
#include "model/Lot.h"
#include "model/Recipe.h"
#include "model/EquipmentGroup.h"
#include "model/Step.h"
#include "model/RecordId.h"

namespace {


// Drops the references to events that have fired and gone back to their
// pool, and the blanks, keeping the others in order.
template <class List>
void DropDead(List& events) {
  events.erase_if([](const EventRef& ref) { return !ref.isLive(); });
}

// Sweeps a lot's pending list: what is left is open, and the list may grow
// to twice that before the next sweep, so that sweeps cost a registration
// no more than a constant on average.
template <class Entry>
void Sweep(Entry& entry) {
  DropDead(entry.events);
  const auto left = static_cast<uint32_t>(entry.events.size());
  entry.open = left;
  entry.sweep_at = std::max(LotEventRegistry::kSweepFrom, 2 * left);
  entry.hint = 0;
}

// Cancels every live event of a lot's pending list; true when there was one.
template <class Entry>
bool CancelAll(Entry& entry) {
  Sweep(entry);
  for (EventRef& ref : entry.events) ref.cancel();
  return !entry.events.empty();
}

// The index of the reference to ev in a lot's pending list, or the list's
// length when it is not there. It looks on both sides of the hint, nearest
// first, and compares addresses: no record but ev's is read.
template <class Entry>
size_t Find(const Entry& entry, const SimEvent* ev) {
  const EventRef* refs = entry.events.begin();
  const size_t n = entry.events.size();
  if (n == 0) return 0;
  const size_t hint = std::min<size_t>(entry.hint, n - 1);
  for (size_t d = 0; d < n; ++d) {
    const bool above = hint + d < n;
    const bool below = d != 0 && d <= hint;
    if (!above && !below) break;
    if (above && refs[hint + d].refersTo(ev)) return hint + d;
    if (below && refs[hint - d].refersTo(ev)) return hint - d;
  }
  return n;
}

// A forgotten event lets go of its lot. A cancelled arrival or hold end
// still reaches its handler, which looks at its lot, and the lot may be
// destroyed before that. A batch-size expiry's handler unregisters only
// an expiry that still has its lot: a search for a forgotten one would walk
// whatever list the lot has by then in vain.
void LetGoOfLot(SimEvent* ev) {
  if (ev == nullptr) return;
  switch (ev->type) {
    case LOT_TO_MACHSET_EVENT:
      ev->as<LotToMachSetData>().lot = nullptr;
      break;
    case LOT_END_HOLD_EVENT:
      ev->as<LotHoldData>().lot = nullptr;
      break;
    case BATCH_SIZE_EXPIRE_EVENT:
      ev->as<BatchSizeExpireData>().lot = nullptr;
      break;
    default:
      break;
  }
}

}  // namespace

LotEventRegistry::LotEventList& LotEventRegistry::EntryOf(LotEventTable& table, const Lot* lot) {
  const auto found = table.find(lot);
  if (found != table.end()) return found->second;
  if (spare_entries_.empty()) return table[lot];
  LotEventTable::node_type spare = std::move(spare_entries_.back());
  spare_entries_.pop_back();
  spare.key() = lot;
  return table.insert(std::move(spare)).position->second;
}

void LotEventRegistry::DropEntry(LotEventTable& table, LotEventTable::iterator entry) {
  LotEventTable::node_type node = table.extract(entry);
  LotEventList& list = node.mapped();
  list.events.clear();  // keeps its memory
  list.open = 0;
  list.sweep_at = kSweepFrom;
  list.hint = 0;
  spare_entries_.push_back(std::move(node));
}

LotEventRegistry::LotEventTable* LotEventRegistry::PendingTable(int type) {
  switch (type) {
    case LOT_TO_MACHSET_EVENT:
      return &pending_machset_events_;
    case LOT_END_HOLD_EVENT:
      return &pending_hold_events_;
    case BATCH_SIZE_EXPIRE_EVENT:
      return &pending_batch_events_;
    default:
      return nullptr;
  }
}

const LotEventRegistry::LotEventTable* LotEventRegistry::PendingTable(int type) const {
  return const_cast<LotEventRegistry*>(this)->PendingTable(type);
}

void LotEventRegistry::RegisterLotEvent(const Lot* lot, SimEvent* ev, int type) {
  LotEventTable* table = PendingTable(type);
  if (table == nullptr || lot == nullptr || ev == nullptr) return;
  if (type == LOT_TO_MACHSET_EVENT) {
    EventRef& slot = lot->ArrivalSlot();
    if (!slot.isLive()) {
      slot = EventRef(ev);
      return;
    }
  }
  LotEventList& list = EntryOf(*table, lot);
  if (list.events.size() >= list.sweep_at) Sweep(list);
  list.events.push_back(EventRef(ev));
  ++list.open;
}

void LotEventRegistry::UnregisterLotEvent(const Lot* lot, const SimEvent* ev) {
  if (ev == nullptr) return;
  LotEventTable* table = PendingTable(static_cast<int>(ev->type));
  if (table == nullptr || lot == nullptr) return;
  if (ev->type == LOT_TO_MACHSET_EVENT) {
    EventRef& slot = lot->ArrivalSlot();
    if (!slot.isLive() || slot.get() == ev) slot = EventRef();
    // A second arrival at once is rare: the table is mostly empty.
    if (table->empty()) return;
  }
  const auto entry = table->find(lot);
  if (entry == table->end()) return;
  LotEventList& list = entry->second;
  const size_t at = Find(list, ev);
  if (at < list.events.size()) {
    list.events[at] = EventRef();
    list.hint = static_cast<uint32_t>(at + 1);
    if (--list.open == 0) DropEntry(*table, entry);
    return;
  }
  // Not listed (an arrival that sat in the lot's slot, say): the references
  // whose events are gone go instead, and the entry with them if that was all.
  Sweep(list);
  if (list.events.empty()) DropEntry(*table, entry);
}

bool LotEventRegistry::CancelLotEvents(const Lot* lot, int type) {
  LotEventTable* table = PendingTable(type);
  if (table == nullptr || lot == nullptr) return false;
  bool any = false;
  if (type == LOT_TO_MACHSET_EVENT) {
    // A cancelled arrival stays in its slot until its handler unregisters it.
    EventRef& slot = lot->ArrivalSlot();
    any = slot.cancel();
    if (!any) slot = EventRef();
  }
  const auto entry = table->find(lot);
  if (entry == table->end()) return any;
  any = CancelAll(entry->second) || any;
  // Arrivals and hold ends stay listed until their handlers unregister
  // them; batch-size expiries are forgotten at once.
  if (type == BATCH_SIZE_EXPIRE_EVENT) {
    for (EventRef& ref : entry->second.events) LetGoOfLot(ref.get());
    DropEntry(*table, entry);
  } else if (entry->second.events.empty()) {
    DropEntry(*table, entry);
  }
  return any;
}

void LotEventRegistry::CancelLotFamilyEvents(Lot* lot) {
  if (lot == nullptr) return;
  Lot* head = lot->IsChild() ? lot->GetParent() : lot;
  if (head == nullptr || head->ViewChildren().empty()) return;
  const std::vector<Lot*> children = head->GetChildren();
  std::vector<Lot*> staying;
  for (Lot* child : children) {
    if (child == nullptr) continue;
    child->SetFinished(true);
    const bool arrival = CancelLotEvents(child, LOT_TO_MACHSET_EVENT);
    const bool hold = CancelLotEvents(child, LOT_END_HOLD_EVENT);
    CancelLotEvents(child, BATCH_SIZE_EXPIRE_EVENT);
    if (!arrival && !hold) {
      // Nothing will bring the child back: it is discarded (and destroyed)
      // now, so nothing of it may stay here.
      ForgetLotEvents(child);
      factory_.DequeueLot(child);
    } else {
      staying.push_back(child);
    }
  }
  head->ClearChildren();
  // A child that waits for its cancelled event to discard it is no longer
  // in the head's list, so the head's destruction could not reach it: it
  // lets go of the head now, or it would follow a dangling parent when it
  // is discarded after the head is gone.
  for (Lot* child : staying) {
    if (child->GetParent() == head) child->SetParent(nullptr);
  }
}

void LotEventRegistry::WatchLotEvent(const Lot* lot, SimEvent* ev) {
  if (lot == nullptr || ev == nullptr) return;
  EventRefs& events = EntryOf(watched_events_, lot).events;
  DropDead(events);
  for (const EventRef& ref : events) {
    if (ref.get() == ev) return;
  }
  events.push_back(EventRef(ev));
}

void LotEventRegistry::CancelLotEvent(const Lot* lot, const SimEvent* ev) {
  const auto entry = watched_events_.find(lot);
  if (entry == watched_events_.end()) return;
  EventRefs& events = entry->second.events;
  DropDead(events);
  for (size_t i = 0; i < events.size(); ++i) {
    if (events[i].get() != ev) continue;
    events[i].cancel();
    events.erase(i, i + 1);
    break;
  }
  if (events.empty()) DropEntry(watched_events_, entry);
}

void LotEventRegistry::CancelLotEventsFor(const Lot* lot, const void* window) {
  const auto entry = watched_events_.find(lot);
  if (entry == watched_events_.end()) return;
  EventRefs& events = entry->second.events;
  DropDead(events);
  events.erase_if([window](EventRef& ref) {
    const SimEvent* ev = ref.get();
    if (ev->type != TIME_WINDOW_EXPIRE_EVENT ||
        ev->as<TimeWindowExpireData>().window != window) {
      return false;
    }
    ref.cancel();
    return true;
  });
  if (events.empty()) DropEntry(watched_events_, entry);
}

void LotEventRegistry::ForgetLotEvents(const Lot* lot) {
  if (lot == nullptr) return;
  EventRef& slot = lot->ArrivalSlot();
  if (slot.cancel()) slot.get()->as<LotToMachSetData>().lot = nullptr;
  slot = EventRef();
  for (LotEventTable* table : {&pending_machset_events_, &pending_hold_events_,
                               &pending_batch_events_, &watched_events_}) {
    const auto entry = table->find(lot);
    if (entry == table->end()) continue;
    CancelAll(entry->second);
    for (EventRef& ref : entry->second.events) LetGoOfLot(ref.get());
    DropEntry(*table, entry);
  }
}

bool LotEventRegistry::HasPendingLotEvents(const Lot* lot, int type) const {
  const LotEventTable* table =
      type == TIME_WINDOW_EXPIRE_EVENT ? &watched_events_ : PendingTable(type);
  if (table == nullptr || lot == nullptr) return false;
  if (type == LOT_TO_MACHSET_EVENT && lot->ArrivalSlot().isLive()) return true;
  return table->count(lot) != 0;
}

Lot* LotEventRegistry::CreateChildLot(Lot* parent, const Step* step) {
  if (parent == nullptr) return nullptr;
  Lot* child = factory_.CreateLotCopy(*parent);
  if (step != nullptr) {
    child->SetPosition(parent->GetRouteId(), step->GetId(), IdOrNone(step->GetRecipe()),
                       IdOrNone(step->GetEquipmentGroup()));
  }
  parent->AddChild(child);
  child->SetChild(true);
  child->SetParent(parent);
  return child;
}

std::vector<Lot*> LotEventRegistry::GetLotFamily(Lot* lot) {
  if (lot == nullptr) return {};
  if (!lot->ViewChildren().empty()) return lot->GetChildren();
  if (lot->IsChild() && lot->GetParent() != nullptr) return lot->GetParent()->GetChildren();
  return {lot};
}

Lot* LotEventRegistry::GetFamilyHead(Lot* lot) {
  if (lot == nullptr) return nullptr;
  if (!lot->ViewChildren().empty()) return lot;
  if (lot->IsChild()) return lot->GetParent();
  return nullptr;
}

bool LotEventRegistry::IsInFamily(const Lot* lot) {
  return lot != nullptr && (!lot->ViewChildren().empty() || lot->IsChild());
}
