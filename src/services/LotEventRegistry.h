#pragma once
// The events a lot may have to cancel, and lot families.
//
// Pending events: group arrivals (22), hold ends (70) and batch-size
// expiries (43) per lot and type, and the watched time-window expiries (44).
// A lot's first live arrival sits in the lot's own slot (Lot::ArrivalSlot),
// any further one in the table; the rest are per lot in the order they were
// registered. Cancels set a flag only, so no order among them matters. References carry the record's
// generation, so an event that fired and went back to its pool is never
// reached again, even when a handler did not unregister it. A lot has an
// entry only while it has events. The tables are looked up by lot, never
// walked, so their pointer keys decide no order; they never follow their lot
// pointers, but the arrival and hold-end events do, so ForgetLotEvents
// detaches them before a lot is destroyed.
//
// An arrival files two batch-size expiries per batch tool of its group, so a
// lot may have hundreds listed at once. Registering and unregistering one
// therefore reads no record but its own: an unregistered event leaves a
// blank in its place (the others keep their places), found near the one
// unregistered before it, as the expiries of one arrival fire in about the
// order they were filed. Blanks and the references of events gone without
// being unregistered are swept out when a registration finds the list at
// twice its length after the last sweep (kSweepFrom at least), or when an
// unregistered event is not found; a cancel sweeps first. An expiry that is
// cancelled is forgotten at once and lets go of its lot, so that its handler
// does not look for it in the lists when it fires.
#include <cstdint>
#include <unordered_map>
#include <vector>

#include "kernel/InlineVector.h"
#include "kernel/SimEvent.h"

class FactoryState;
class Lot;
class Step;

class LotEventRegistry {
 public:
  explicit LotEventRegistry(FactoryState& factory) : factory_(factory) {}

  static constexpr uint32_t kSweepFrom = 16;

  // Other types than 22, 43 and 70 are ignored.
  void RegisterLotEvent(const Lot* lot, SimEvent* ev, int type);
  // Handlers call this when the event fires, cancelled or not.
  void UnregisterLotEvent(const Lot* lot, const SimEvent* ev);
  // Types 22 and 70: cancels the lot's events of the type, which stay
  // listed until unregistered; true when there is one. Type 43: cancels
  // them and forgets them, and they let go of the lot (their payload's lot
  // is null), so that their handler has nothing to unregister; true when
  // there was one. Other types: false.
  bool CancelLotEvents(const Lot* lot, int type);
  // Ends the children of the lot's family (the lot's own, or its parent's
  // when it is a child): each is marked finished and its events cancelled;
  // a child that had no group arrival or hold end pending is discarded from
  // the factory state. The parent's children list is emptied.
  void CancelLotFamilyEvents(Lot* lot);
  // Time-window expiries of the lot, each once.
  void WatchLotEvent(const Lot* lot, SimEvent* ev);
  // Cancels and forgets the watched event.
  void CancelLotEvent(const Lot* lot, const SimEvent* ev);
  // Cancels and forgets every watched expiry of the lot for that time window.
  void CancelLotEventsFor(const Lot* lot, const void* window);
  // Cancels every event of the lot this registry keeps and forgets the lot;
  // its arrivals, hold ends and batch-size expiries let go of it. Call it
  // before a lot is destroyed.
  void ForgetLotEvents(const Lot* lot);
  // Whether the lot has an entry of that type (22, 43, 70, or 44 for the
  // watched events); for checks and tests.
  bool HasPendingLotEvents(const Lot* lot, int type) const;

  // A copy of the parent under a new lot id (root id = parent's id), placed
  // at the step on the parent's route, and added to the parent's children.
  // The factory state owns it; it does not enter the factory on its own.
  Lot* CreateChildLot(Lot* parent, const Step* step);
  // The lot's children, or its parent's children when it is a child, or the
  // lot alone. The parent is never in the list.
  static std::vector<Lot*> GetLotFamily(Lot* lot);
  // The lot when it has children, its parent when it is a child, else null.
  static Lot* GetFamilyHead(Lot* lot);
  static bool IsInFamily(const Lot* lot);

 private:
  // A lot's events of one kind, in the order they were registered. A lot
  // mostly has one or two: they sit in its table entry, so that a look at
  // them waits for the entry alone. The watched expiries use the references
  // only; a reused entry comes with its counts reset.
  using EventRefs = InlineVector<EventRef, 2>;
  struct LotEventList {
    EventRefs events;                // blanks where events were unregistered
    uint32_t open = 0;               // references not blank (some may be dead)
    uint32_t sweep_at = kSweepFrom;  // the length at which a registration sweeps
    uint32_t hint = 0;               // where an unregistered event is looked for first
  };
  using LotEventTable = std::unordered_map<const Lot*, LotEventList>;
  // The table of pending events of type 22, 43 or 70; null for others.
  LotEventTable* PendingTable(int type);
  const LotEventTable* PendingTable(int type) const;

  // The entry of the lot in the table, made when absent from a spare entry
  // if there is one.
  LotEventList& EntryOf(LotEventTable& table, const Lot* lot);
  // Takes the entry out of the table and keeps it, emptied, as a spare.
  void DropEntry(LotEventTable& table, LotEventTable::iterator entry);

  FactoryState& factory_;
  LotEventTable pending_machset_events_;  // type 22
  LotEventTable pending_hold_events_;     // type 70
  LotEventTable pending_batch_events_;    // type 43
  LotEventTable watched_events_;          // type 44, each event once
  // Entries taken out of the tables, their lists emptied but their memory
  // kept: a lot gets and loses an entry at every move, and a reused one
  // costs no allocation for its node or its list.
  std::vector<LotEventTable::node_type> spare_entries_;
};
