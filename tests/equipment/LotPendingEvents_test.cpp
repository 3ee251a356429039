// The per-lot event registry of a machine: lots walked by ascending id
// whatever the order they came in, each lot's events in the order added,
// dead references dropped with a removal that misses or before the list
// grows, one lot dropped without touching the others.
#include "equipment/LotPendingEvents.h"

#include <memory>
#include <vector>

#include "MachineTestSupport.h"

namespace lot_pending_events_test {

namespace {

std::vector<SimEvent*> Live(std::span<const LotPendingEvents::Entry> entries) {
  std::vector<SimEvent*> live;
  for (const LotPendingEvents::Entry& entry : entries) live.push_back(entry.ref.get());
  return live;
}

TEST_F(MachineTest, PendingEventsAreKeptByLotIdInTheOrderAdded) {
  Build();
  Machine& machine = BuiltMachine();
  Lot* early = NewLot("L1", step1_);
  Lot* late = NewLot("L2", step1_);
  ASSERT_LT(early->GetId(), late->GetId());
  std::vector<SimEvent*> events;
  for (int i = 0; i < 5; ++i) {
    events.push_back(machine.createEvent(LOT_COMPLETE_LOAD_EVENT, kStart + 10 + i, &machine));
  }
  LotPendingEvents pending;
  pending.Add(late, events[0]);
  pending.Add(early, events[1]);
  pending.Add(late, events[2]);
  pending.Add(early, events[3]);
  pending.Add(nullptr, events[4]);
  pending.Add(early, nullptr);

  std::vector<std::pair<const Lot*, std::vector<SimEvent*>>> walked;
  pending.ForEachLot([&](const Lot* lot, std::span<const LotPendingEvents::Entry> entries) {
    walked.emplace_back(lot, Live(entries));
  });
  EXPECT_EQ(walked, (std::vector<std::pair<const Lot*, std::vector<SimEvent*>>>{
                        {early, {events[1], events[3]}}, {late, {events[0], events[2]}}}));

  // A removal that finds no event of its own forgets every reference of the
  // lot that died.
  machine.free_event(events[1], LOT_COMPLETE_LOAD_EVENT);
  pending.Remove(early, events[0]);  // not the lot's: only the dead one goes
  EXPECT_EQ(Live(pending.Of(early)), (std::vector<SimEvent*>{events[3]}));
  pending.Remove(late, events[2]);
  EXPECT_EQ(Live(pending.Of(late)), (std::vector<SimEvent*>{events[0]}));

  // A lot whose references all died stays until a sweep; the sweep before
  // a walk over every lot leaves none such.
  machine.free_event(events[3], LOT_COMPLETE_LOAD_EVENT);
  EXPECT_EQ(pending.Of(early).size(), 1u);
  pending.DropDead();
  std::vector<const Lot*> lots;
  pending.ForEachLot([&](const Lot* lot, std::span<const LotPendingEvents::Entry> entries) {
    lots.push_back(lot);
    EXPECT_EQ(Live(entries).size(), entries.size());
  });
  EXPECT_EQ(lots, (std::vector<const Lot*>{late}));

  pending.Drop(early);
  EXPECT_TRUE(pending.Of(early).empty());
  EXPECT_EQ(Live(pending.Of(late)), (std::vector<SimEvent*>{events[0]}));
  pending.Drop(late);
  EXPECT_TRUE(pending.Empty());
  for (size_t i = 0; i < events.size(); ++i) {
    if (i != 1 && i != 3) machine.free_event(events[i], LOT_COMPLETE_LOAD_EVENT);
  }
}

// A cancelled event can fire after its lot left the factory (a re-timed copy
// ended the step first): removing it must not read the lot, and must still
// forget the event.
TEST_F(MachineTest, ACancelledEventIsForgottenWithoutItsLot) {
  Build();
  Machine& machine = BuiltMachine();
  Lot* kept = NewLot("L1", step1_);
  auto gone = std::make_unique<Lot>(0, route_->GetId(), step1_->GetId(), -1, 25, kStart,
                                    kStart + 10 * kDay, "L2", "PROD");
  const Lot* dangling = gone.get();
  SimEvent* stale = machine.createEvent(LOT_COMPLETE_PROCESS_EVENT, kStart + 10, &machine);
  SimEvent* other = machine.createEvent(LOT_COMPLETE_PROCESS_EVENT, kStart + 20, &machine);
  LotPendingEvents pending;
  pending.Add(dangling, stale);
  pending.Add(kept, other);
  machine.AddLotPendingEvent(dangling, stale);
  machine.AddLotPendingEvent(kept, other);
  stale->cancel();
  gone.reset();

  pending.RemoveEvent(stale);
  std::vector<const Lot*> walked;
  pending.ForEachLot([&](const Lot* lot, std::span<const LotPendingEvents::Entry> entries) {
    walked.push_back(lot);
    EXPECT_EQ(Live(entries), std::vector<SimEvent*>{other});
  });
  EXPECT_EQ(walked, std::vector<const Lot*>{kept});

  // Through the machine (the sanitizer sees any read of the lot).
  machine.RemoveLotPendingEvent(dangling, stale);
  EXPECT_EQ(machine.GetLotPendingEvents(kept), std::vector<SimEvent*>{other});
  machine.free_event(stale, LOT_COMPLETE_PROCESS_EVENT);
  machine.free_event(other, LOT_COMPLETE_PROCESS_EVENT);
}

// The first few entries are kept inside the object and a longer list in a
// vector: the order and the removals hold on both sides of the move, and a
// list emptied on the vector side fills up again from the start.
TEST_F(MachineTest, PendingEventsKeepTheirOrderPastTheFirstFew) {
  Build();
  Machine& machine = BuiltMachine();
  Lot* lots[3] = {NewLot("L1", step1_), NewLot("L2", step1_), NewLot("L3", step1_)};
  std::vector<SimEvent*> events;
  for (int i = 0; i < 9; ++i) {
    events.push_back(machine.createEvent(LOT_COMPLETE_LOAD_EVENT, kStart + 10 + i, &machine));
  }
  // Lot index per event, mixed so that inserts land before, among and after
  // the others.
  const int lot_of[9] = {2, 0, 2, 1, 0, 2, 1, 0, 1};
  LotPendingEvents pending;
  for (int round = 0; round < 2; ++round) {
    for (int i = 0; i < 9; ++i) pending.Add(lots[lot_of[i]], events[i]);
    std::vector<std::vector<SimEvent*>> expected(3);
    for (int i = 0; i < 9; ++i) expected[lot_of[i]].push_back(events[i]);
    for (int k = 0; k < 3; ++k) EXPECT_EQ(Live(pending.Of(lots[k])), expected[k]) << round;

    pending.Remove(lots[1], events[6]);
    pending.RemoveEvent(events[4]);
    EXPECT_EQ(Live(pending.Of(lots[0])), (std::vector<SimEvent*>{events[1], events[7]}));
    EXPECT_EQ(Live(pending.Of(lots[1])), (std::vector<SimEvent*>{events[3], events[8]}));
    pending.Drop(lots[2]);
    pending.Drop(lots[0]);
    EXPECT_EQ(Live(pending.Of(lots[1])), (std::vector<SimEvent*>{events[3], events[8]}));
    pending.Drop(lots[1]);
    EXPECT_TRUE(pending.Empty());
  }
  for (SimEvent* ev : events) machine.free_event(ev, LOT_COMPLETE_LOAD_EVENT);
}

// A removal finds its event without reading the others, so a reference whose
// handler never removed it stays: it must go before the list grows past the
// size of a sweep, and the live ones keep their order.
TEST_F(MachineTest, DeadReferencesGoBeforeTheListGrows) {
  Build();
  Machine& machine = BuiltMachine();
  Lot* lots[2] = {NewLot("L1", step1_), NewLot("L2", step1_)};
  const size_t full = LotPendingEvents::kSweepFrom;
  std::vector<SimEvent*> events;
  for (size_t i = 0; i <= full; ++i) {
    events.push_back(machine.createEvent(LOT_COMPLETE_LOAD_EVENT, kStart + 10 + i, &machine));
  }
  LotPendingEvents pending;
  for (size_t i = 0; i < full; ++i) pending.Add(lots[i % 2], events[i]);
  machine.free_event(events[0], LOT_COMPLETE_LOAD_EVENT);
  machine.free_event(events[1], LOT_COMPLETE_LOAD_EVENT);
  pending.Remove(lots[0], events[2]);
  pending.Add(lots[1], events[2]);  // back to kSweepFrom entries, two dead

  pending.Add(lots[0], events[full]);
  std::vector<SimEvent*> expected[2];
  for (size_t i = 3; i < full; ++i) expected[i % 2].push_back(events[i]);
  expected[1].push_back(events[2]);
  expected[0].push_back(events[full]);
  for (int k = 0; k < 2; ++k) EXPECT_EQ(Live(pending.Of(lots[k])), expected[k]) << k;
  for (size_t i = 2; i <= full; ++i) machine.free_event(events[i], LOT_COMPLETE_LOAD_EVENT);
}

}  // namespace

}  // namespace lot_pending_events_test
