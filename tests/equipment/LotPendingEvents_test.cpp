// The per-lot event registry of a machine: lots walked by ascending id
// whatever the order they came in, each lot's events in the order added,
// dead references dropped with a removal, one lot dropped without touching
// the others.
#include "equipment/LotPendingEvents.h"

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

  // A removal forgets the event and every reference of the lot that died.
  machine.free_event(events[1], LOT_COMPLETE_LOAD_EVENT);
  pending.Remove(early, events[0]);  // not the lot's: only the dead one goes
  EXPECT_EQ(Live(pending.Of(early)), (std::vector<SimEvent*>{events[3]}));
  pending.Remove(late, events[2]);
  EXPECT_EQ(Live(pending.Of(late)), (std::vector<SimEvent*>{events[0]}));

  pending.Drop(early);
  EXPECT_TRUE(pending.Of(early).empty());
  EXPECT_EQ(Live(pending.Of(late)), (std::vector<SimEvent*>{events[0]}));
  pending.Drop(late);
  EXPECT_TRUE(pending.Empty());
  for (size_t i = 0; i < events.size(); ++i) {
    if (i != 1) machine.free_event(events[i], LOT_COMPLETE_LOAD_EVENT);
  }
}

}  // namespace

}  // namespace lot_pending_events_test
