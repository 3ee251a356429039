// Pending lot events (register, cancel, unregister, watched time-window
// expiries) and lot families.
#include <algorithm>
#include <memory>
#include <numeric>
#include <string>
#include <vector>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
#endif

#include "ManufManagerServicesFixture.h"
#include "model/EquipmentGroup.h"
#include "model/Fab.h"
#include "model/Recipe.h"
#include "model/Route.h"
#include "model/Step.h"
#include "model/TimeWindow.h"

namespace manuf_manager_lot_events_test {

namespace {

using LotEventsTest = ManufManagerServicesTest;

TEST_F(LotEventsTest, CancelledArrivalsStayListedUntilUnregistered) {
  ManufManager& manager = Manager();
  Lot* lot = NewLot("L");
  SimEvent* first = NewEvent(LOT_TO_MACHSET_EVENT, 10);
  SimEvent* second = NewEvent(LOT_TO_MACHSET_EVENT, 20);
  manager.RegisterLotEvent(lot, first, LOT_TO_MACHSET_EVENT);
  manager.RegisterLotEvent(lot, second, LOT_TO_MACHSET_EVENT);
  manager.RegisterLotEvent(lot, first, TIME_WINDOW_EXPIRE_EVENT);  // not a pending type

  EXPECT_TRUE(manager.CancelLotEvents(lot, LOT_TO_MACHSET_EVENT));
  EXPECT_TRUE(first->isCancelled());
  EXPECT_TRUE(second->isCancelled());
  EXPECT_TRUE(manager.CancelLotEvents(lot, LOT_TO_MACHSET_EVENT));  // still listed
  EXPECT_FALSE(manager.CancelLotEvents(lot, TIME_WINDOW_EXPIRE_EVENT));
  EXPECT_FALSE(manager.CancelLotEvents(lot, LOT_END_HOLD_EVENT));

  manager.UnregisterLotEvent(lot, first);
  EXPECT_TRUE(manager.HasPendingLotEvents(lot, LOT_TO_MACHSET_EVENT));
  manager.UnregisterLotEvent(lot, second);
  EXPECT_FALSE(manager.HasPendingLotEvents(lot, LOT_TO_MACHSET_EVENT));
  EXPECT_FALSE(manager.CancelLotEvents(lot, LOT_TO_MACHSET_EVENT));
}

// A lot's first arrival is kept apart from further ones: arrivals that come
// and go while another one waits are each found, whichever place holds them.
TEST_F(LotEventsTest, OverlappingArrivalsAreEachFoundUntilUnregistered) {
  ManufManager& manager = Manager();
  Lot* lot = NewLot("L");
  SimEvent* first = NewEvent(LOT_TO_MACHSET_EVENT, 10);
  SimEvent* second = NewEvent(LOT_TO_MACHSET_EVENT, 20);
  SimEvent* third = NewEvent(LOT_TO_MACHSET_EVENT, 30);
  manager.RegisterLotEvent(lot, first, LOT_TO_MACHSET_EVENT);
  manager.RegisterLotEvent(lot, second, LOT_TO_MACHSET_EVENT);
  manager.UnregisterLotEvent(lot, first);
  manager.RegisterLotEvent(lot, third, LOT_TO_MACHSET_EVENT);
  manager.UnregisterLotEvent(lot, second);
  EXPECT_TRUE(manager.HasPendingLotEvents(lot, LOT_TO_MACHSET_EVENT));

  EXPECT_TRUE(manager.CancelLotEvents(lot, LOT_TO_MACHSET_EVENT));
  EXPECT_TRUE(third->isCancelled());
  EXPECT_FALSE(first->isCancelled());
  EXPECT_FALSE(second->isCancelled());
  manager.UnregisterLotEvent(lot, third);
  EXPECT_FALSE(manager.HasPendingLotEvents(lot, LOT_TO_MACHSET_EVENT));
  EXPECT_FALSE(manager.CancelLotEvents(lot, LOT_TO_MACHSET_EVENT));
  for (SimEvent* ev : {first, second, third}) recorder_.free_event(ev, ev->type);
}

// A cancelled arrival or hold end stays in the event list and its handler
// looks at its lot when it fires; a lot destroyed before then must not be
// reached through it.
TEST_F(LotEventsTest, ForgettingALotDetachesItFromItsCancelledArrivalsAndHoldEnds) {
  ManufManager& manager = Manager();
  Lot* lot = NewLot("L");
  Lot* other = NewLot("M");
  SimEvent* arrival = NewEvent(LOT_TO_MACHSET_EVENT, 10);
  arrival->SetLotToMachSetData(lot, 0);
  SimEvent* hold = NewEvent(LOT_END_HOLD_EVENT, 20);
  hold->SetLotHoldData(lot);
  SimEvent* kept = NewEvent(LOT_TO_MACHSET_EVENT, 30);
  kept->SetLotToMachSetData(other, 0);
  manager.RegisterLotEvent(lot, arrival, LOT_TO_MACHSET_EVENT);
  manager.RegisterLotEvent(lot, hold, LOT_END_HOLD_EVENT);
  manager.RegisterLotEvent(other, kept, LOT_TO_MACHSET_EVENT);
  manager.CancelLotEvents(lot, LOT_TO_MACHSET_EVENT);

  manager.ForgetLotEvents(lot);
  EXPECT_TRUE(arrival->isCancelled());
  EXPECT_TRUE(hold->isCancelled());
  EXPECT_EQ(arrival->as<LotToMachSetData>().lot, nullptr);
  EXPECT_EQ(hold->as<LotHoldData>().lot, nullptr);
  EXPECT_EQ(kept->as<LotToMachSetData>().lot, other);  // another lot's event is untouched
  EXPECT_FALSE(kept->isCancelled());
  for (SimEvent* ev : {arrival, hold, kept}) recorder_.free_event(ev, ev->type);
}

TEST_F(LotEventsTest, BatchExpiriesAreForgottenWhenCancelled) {
  ManufManager& manager = Manager();
  Lot* lot = NewLot("L");
  SimEvent* expiry = NewEvent(BATCH_SIZE_EXPIRE_EVENT, 10);
  manager.RegisterLotEvent(lot, expiry, BATCH_SIZE_EXPIRE_EVENT);
  EXPECT_TRUE(manager.CancelLotEvents(lot, BATCH_SIZE_EXPIRE_EVENT));
  EXPECT_TRUE(expiry->isCancelled());
  EXPECT_FALSE(manager.HasPendingLotEvents(lot, BATCH_SIZE_EXPIRE_EVENT));
  EXPECT_FALSE(manager.CancelLotEvents(lot, BATCH_SIZE_EXPIRE_EVENT));
}

// A lot with many events of one kind: some unregistered out of their order,
// some gone without being unregistered and their records handed out again
// to events registered after them. A cancel reaches exactly the events still
// registered; arrivals and hold ends stay listed until the last of them is
// unregistered, batch-size expiries are forgotten by the cancel.
TEST_F(LotEventsTest, ManyEventsOfOneLotAreKeptAndCancelledExactly) {
  constexpr int kEvents = 100;
  ManufManager& manager = Manager();
  for (int type : {LOT_TO_MACHSET_EVENT, LOT_END_HOLD_EVENT, BATCH_SIZE_EXPIRE_EVENT}) {
    SCOPED_TRACE(type);
    Lot* lot = NewLot("L" + std::to_string(type));
    Lot* other = NewLot("M" + std::to_string(type));
    SimEvent* others = NewEvent(type, 5);
    manager.RegisterLotEvent(other, others, type);

    auto add = [&](int64_t time) {
      SimEvent* ev = NewEvent(type, time);
      if (type == BATCH_SIZE_EXPIRE_EVENT) ev->SetBatchExpireData(time, lot);
      manager.RegisterLotEvent(lot, ev, type);
      return ev;
    };
    std::vector<SimEvent*> registered;
    for (int i = 0; i < kEvents; ++i) registered.push_back(add(10 + i));
    std::vector<SimEvent*> listed;        // to be cancelled
    std::vector<SimEvent*> unregistered;  // still alive, no longer listed
    for (int i = 0; i < kEvents; ++i) {
      SimEvent* ev = registered[static_cast<size_t>(i)];
      if (i % 3 == 0) {
        recorder_.free_event(ev, type);  // handled without unregistering
      } else if (i % 3 == 1) {
        listed.push_back(ev);
      } else {
        unregistered.push_back(ev);
      }
    }
    // Unregistered from the far end, then every other one back from the
    // start: the order the events fire in need not be the order they came in.
    std::reverse(unregistered.begin(), unregistered.end());
    for (size_t first : {size_t{0}, size_t{1}}) {
      for (size_t i = first; i < unregistered.size(); i += 2) {
        manager.UnregisterLotEvent(lot, unregistered[i]);
      }
    }
    // More come, in the records of the ones gone.
    for (int i = 0; i < kEvents; ++i) listed.push_back(add(200 + i));
    EXPECT_TRUE(manager.HasPendingLotEvents(lot, type));

    EXPECT_TRUE(manager.CancelLotEvents(lot, type));
    for (SimEvent* ev : listed) EXPECT_TRUE(ev->isCancelled());
    for (SimEvent* ev : unregistered) EXPECT_FALSE(ev->isCancelled());
    EXPECT_FALSE(others->isCancelled());
    EXPECT_TRUE(manager.HasPendingLotEvents(other, type));

    if (type == BATCH_SIZE_EXPIRE_EVENT) {
      EXPECT_FALSE(manager.HasPendingLotEvents(lot, type));
      EXPECT_FALSE(manager.CancelLotEvents(lot, type));
      // The cancelled ones let go of the lot: their handler has nothing to
      // unregister when they fire.
      for (SimEvent* ev : listed) EXPECT_EQ(ev->as<BatchSizeExpireData>().lot, nullptr);
      for (SimEvent* ev : unregistered) EXPECT_EQ(ev->as<BatchSizeExpireData>().lot, lot);
      // A fresh expiry is listed alone, even if the cancelled ones were
      // unregistered all the same.
      SimEvent* fresh = add(400);
      for (SimEvent* ev : listed) manager.UnregisterLotEvent(lot, ev);
      EXPECT_TRUE(manager.HasPendingLotEvents(lot, type));
      EXPECT_FALSE(fresh->isCancelled());
      EXPECT_EQ(fresh->as<BatchSizeExpireData>().lot, lot);
      manager.UnregisterLotEvent(lot, fresh);
      EXPECT_FALSE(manager.HasPendingLotEvents(lot, type));
      recorder_.free_event(fresh, type);
    } else {
      EXPECT_TRUE(manager.CancelLotEvents(lot, type));  // still listed
      // A stride prime to the count visits each once, all over the list.
      constexpr size_t kStride = 11;
      ASSERT_EQ(std::gcd(listed.size(), kStride), 1u);
      for (size_t i = 0; i < listed.size(); ++i) {
        EXPECT_TRUE(manager.HasPendingLotEvents(lot, type)) << i;
        manager.UnregisterLotEvent(lot, listed[(i * kStride) % listed.size()]);
      }
      EXPECT_FALSE(manager.HasPendingLotEvents(lot, type));
      EXPECT_FALSE(manager.CancelLotEvents(lot, type));
    }
    manager.UnregisterLotEvent(other, others);
    EXPECT_FALSE(manager.HasPendingLotEvents(other, type));
    for (std::vector<SimEvent*>* events : {&listed, &unregistered}) {
      for (SimEvent* ev : *events) recorder_.free_event(ev, type);
    }
    recorder_.free_event(others, type);
  }
}

#if defined(__SANITIZE_ADDRESS__)
// An arrival at a group of batch tools files two expiries per tool under the
// lot, so a lot may have hundreds listed. Filing one, or unregistering one as
// it fires, reads no record of the others (they are made unreadable here)
// but when the list is swept, which comes at kSweepFrom entries and then at
// twice the length the last sweep left: so a lot's list costs each of its
// events a constant on average, however long it is.
TEST_F(LotEventsTest, FilingOrUnregisteringAnEventReadsNoOtherEventOfTheLot) {
  constexpr size_t kTools = 300;
  auto hide = [](SimEvent* ev) { ASAN_POISON_MEMORY_REGION(ev, sizeof(SimEvent)); };
  auto show = [](SimEvent* ev) { ASAN_UNPOISON_MEMORY_REGION(ev, sizeof(SimEvent)); };
  ManufManager& manager = Manager();
  for (int type : {BATCH_SIZE_EXPIRE_EVENT, LOT_END_HOLD_EVENT}) {
    SCOPED_TRACE(type);
    Lot* lot = NewLot("L" + std::to_string(type));
    std::vector<SimEvent*> events;
    size_t sweep_at = LotEventRegistry::kSweepFrom;
    for (size_t i = 0; i < 2 * kTools; ++i) {
      SimEvent* ev = NewEvent(type, static_cast<int64_t>(i % 2 == 0 ? 10 : 20));
      const bool sweeps = events.size() == sweep_at;
      if (sweeps) {
        for (SimEvent* listed : events) show(listed);
        sweep_at *= 2;
      }
      manager.RegisterLotEvent(lot, ev, type);
      if (sweeps) {
        for (SimEvent* listed : events) hide(listed);
      }
      hide(ev);
      events.push_back(ev);
    }
    // The expiries at the maximum wait fire first, tool by tool, then those
    // at the minimum wait.
    for (size_t first : {size_t{0}, size_t{1}}) {
      for (size_t i = first; i < events.size(); i += 2) {
        show(events[i]);
        manager.UnregisterLotEvent(lot, events[i]);
        hide(events[i]);
      }
    }
    for (SimEvent* ev : events) show(ev);
    EXPECT_FALSE(manager.HasPendingLotEvents(lot, type));
    for (SimEvent* ev : events) EXPECT_FALSE(ev->isCancelled());
    for (SimEvent* ev : events) recorder_.free_event(ev, type);
  }
}
#endif

// The entry a lot gives up is kept and serves the next lot that gets one,
// in any table: it must come without the events it held, or the next lot
// would stay listed after its own event is unregistered.
TEST_F(LotEventsTest, AnEntryGivenUpServesTheNextLotWithoutItsEvents) {
  struct Case {
    const char* name;
    int type;  // of the first lot's event
    void (*give_up)(ManufManager&, Lot*, SimEvent*);
  };
  const Case cases[] = {
      {"batch expiry cancelled", BATCH_SIZE_EXPIRE_EVENT,
       [](ManufManager& m, Lot* lot, SimEvent*) { m.CancelLotEvents(lot, BATCH_SIZE_EXPIRE_EVENT); }},
      {"arrival forgotten", LOT_TO_MACHSET_EVENT,
       [](ManufManager& m, Lot* lot, SimEvent*) { m.ForgetLotEvents(lot); }},
      {"hold end unregistered", LOT_END_HOLD_EVENT,
       [](ManufManager& m, Lot* lot, SimEvent* ev) { m.UnregisterLotEvent(lot, ev); }},
  };
  ManufManager& manager = Manager();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Lot* first = NewLot(std::string("A") + c.name);
    Lot* next = NewLot(std::string("B") + c.name);
    SimEvent* old_event = NewEvent(c.type, 10);
    manager.RegisterLotEvent(first, old_event, c.type);
    c.give_up(manager, first, old_event);
    EXPECT_FALSE(manager.HasPendingLotEvents(first, c.type));

    SimEvent* arrival = NewEvent(LOT_TO_MACHSET_EVENT, 20);
    manager.RegisterLotEvent(next, arrival, LOT_TO_MACHSET_EVENT);
    EXPECT_TRUE(manager.HasPendingLotEvents(next, LOT_TO_MACHSET_EVENT));
    EXPECT_FALSE(manager.HasPendingLotEvents(first, c.type));
    manager.UnregisterLotEvent(next, arrival);
    EXPECT_FALSE(manager.HasPendingLotEvents(next, LOT_TO_MACHSET_EVENT));
    EXPECT_FALSE(manager.CancelLotEvents(next, LOT_TO_MACHSET_EVENT));
    EXPECT_FALSE(arrival->isCancelled());

    // The first lot gets an entry again, and only its new event is in it.
    SimEvent* again = NewEvent(LOT_END_HOLD_EVENT, 30);
    manager.RegisterLotEvent(first, again, LOT_END_HOLD_EVENT);
    EXPECT_TRUE(manager.CancelLotEvents(first, LOT_END_HOLD_EVENT));
    EXPECT_TRUE(again->isCancelled());
    manager.UnregisterLotEvent(first, again);
    EXPECT_FALSE(manager.HasPendingLotEvents(first, LOT_END_HOLD_EVENT));
    for (SimEvent* ev : {old_event, arrival, again}) recorder_.free_event(ev, ev->type);
  }
}

// An event that fired and went back to its pool is never reached through
// the lists again, even when its handler did not unregister it and its
// record already carries a new event.
TEST_F(LotEventsTest, AFiredEventLeavesNothingBehind) {
  ManufManager& manager = Manager();
  Lot* lot = NewLot("L");
  TimeWindow window("W");
  for (int type : {LOT_TO_MACHSET_EVENT, BATCH_SIZE_EXPIRE_EVENT, TIME_WINDOW_EXPIRE_EVENT}) {
    SCOPED_TRACE(type);
    SimEvent* fired = NewEvent(type, 10);
    if (type == TIME_WINDOW_EXPIRE_EVENT) {
      fired->SetTimeWindowData(&window, lot, 0);
      manager.WatchLotEvent(lot, fired);
    } else {
      manager.RegisterLotEvent(lot, fired, type);
    }
    recorder_.free_event(fired, type);  // handled without unregistering
    SimEvent* reused = NewEvent(type, 20);
    ASSERT_EQ(reused, fired);  // the pool hands the same record out again
    if (type == TIME_WINDOW_EXPIRE_EVENT) reused->SetTimeWindowData(&window, lot, 1);

    EXPECT_FALSE(manager.CancelLotEvents(lot, type));
    manager.CancelLotEventsFor(lot, &window);
    manager.CancelLotEvent(lot, reused);
    manager.CancelLotFamilyEvents(lot);
    EXPECT_FALSE(reused->isCancelled());
    EXPECT_FALSE(manager.HasPendingLotEvents(lot, type));
    recorder_.free_event(reused, type);
  }
}

TEST_F(LotEventsTest, WatchedExpiriesAreCancelledByEventOrByWindow) {
  ManufManager& manager = Manager();
  Lot* lot = NewLot("L");
  TimeWindow near("NEAR");
  TimeWindow far("FAR");
  std::vector<SimEvent*> levels;
  for (int level = 0; level < 3; ++level) {
    SimEvent* ev = NewEvent(TIME_WINDOW_EXPIRE_EVENT, 100 + level);
    ev->SetTimeWindowData(&near, lot, level);
    manager.WatchLotEvent(lot, ev);
    manager.WatchLotEvent(lot, ev);  // once only
    levels.push_back(ev);
  }
  SimEvent* other = NewEvent(TIME_WINDOW_EXPIRE_EVENT, 200);
  other->SetTimeWindowData(&far, lot, 0);
  manager.WatchLotEvent(lot, other);

  TimeWindow unrelated("NONE");
  manager.CancelLotEventsFor(lot, &unrelated);
  for (SimEvent* ev : levels) EXPECT_FALSE(ev->isCancelled());

  manager.CancelLotEventsFor(lot, &near);
  for (SimEvent* ev : levels) EXPECT_TRUE(ev->isCancelled());
  EXPECT_FALSE(other->isCancelled());
  EXPECT_TRUE(manager.HasPendingLotEvents(lot, TIME_WINDOW_EXPIRE_EVENT));

  manager.CancelLotEvent(lot, other);
  EXPECT_TRUE(other->isCancelled());
  EXPECT_FALSE(manager.HasPendingLotEvents(lot, TIME_WINDOW_EXPIRE_EVENT));
}

class LotFamilyTest : public ManufManagerServicesTest {
 protected:
  void SetUp() override {
    ManufManagerServicesTest::SetUp();
    group_ = new EquipmentGroup(nullptr, Model().FindOrAddFab("FAB"), "G");
    Model().AddEquipmentGroup(group_);
    Model().AppendToList(group_);
    route_ = new Route("R", Model().FindOrAddFab("FAB"));
    Model().AddRoute(route_);
    Model().AppendToList(route_);
    auto* recipe = new Recipe("RC");
    Model().AddRecipe(recipe);
    Model().AppendToList(recipe);
    step_ = new Step("S", route_);
    step_->SetEquipmentGroup(group_);
    step_->SetRecipe(recipe);
  }
  void TearDown() override {
    delete step_;
    ManufManagerServicesTest::TearDown();
  }
  EquipmentGroup* group_ = nullptr;
  Route* route_ = nullptr;
  Step* step_ = nullptr;
};

TEST_F(LotFamilyTest, ChildrenFormTheFamilyWithoutTheParent) {
  ManufManager& manager = Manager();
  Lot* parent = NewLot("P");
  Lot* single = NewLot("S");
  std::vector<Lot*> children;
  for (int i = 0; i < 3; ++i) children.push_back(manager.CreateChildLot(parent, step_));

  Lot* child = children[1];
  EXPECT_NE(child->GetId(), parent->GetId());
  EXPECT_EQ(child->GetRootId(), parent->GetId());
  EXPECT_EQ(child->GetStepId(), step_->GetId());
  EXPECT_EQ(child->GetGroupId(), group_->GetId());
  EXPECT_EQ(child->GetRecipeId(), step_->GetRecipe()->GetId());
  EXPECT_EQ(child->GetReticleId(), -1);
  EXPECT_TRUE(child->IsChild());
  EXPECT_EQ(child->GetParent(), parent);

  EXPECT_EQ(manager.GetLotFamily(child), children);
  EXPECT_EQ(manager.GetLotFamily(parent), children);
  EXPECT_EQ(manager.GetLotFamily(single), std::vector<Lot*>{single});
  EXPECT_EQ(manager.GetFamilyHead(child), parent);
  EXPECT_EQ(manager.GetFamilyHead(parent), parent);
  EXPECT_EQ(manager.GetFamilyHead(single), nullptr);
  EXPECT_TRUE(manager.IsInFamily(child));
  EXPECT_TRUE(manager.IsInFamily(parent));
  EXPECT_FALSE(manager.IsInFamily(single));

  manager.CancelLotFamilyEvents(single);  // no family: nothing happens
  EXPECT_FALSE(single->IsFinished());
}

// A child is a copy of its parent made while the parent has events
// pending: it must start without any of them, and what is done to the
// child's events must leave the parent's alone, in every table.
TEST_F(LotFamilyTest, AChildStartsWithoutItsParentsEvents) {
  const int types[] = {LOT_TO_MACHSET_EVENT, LOT_END_HOLD_EVENT, BATCH_SIZE_EXPIRE_EVENT,
                       TIME_WINDOW_EXPIRE_EVENT};
  auto add = [](ManufManager& m, Lot* lot, SimEvent* ev, int type) {
    if (type == TIME_WINDOW_EXPIRE_EVENT) {
      m.WatchLotEvent(lot, ev);
    } else {
      m.RegisterLotEvent(lot, ev, type);
    }
  };
  ManufManager& manager = Manager();
  for (int type : types) {
    SCOPED_TRACE(type);
    Lot* parent = NewLot("P" + std::to_string(type));
    SimEvent* parents = NewEvent(type, 10);
    add(manager, parent, parents, type);
    Lot* child = manager.CreateChildLot(parent, step_);
    EXPECT_FALSE(manager.HasPendingLotEvents(child, type));
    EXPECT_FALSE(manager.CancelLotEvents(child, type));

    SimEvent* childs = NewEvent(type, 20);
    add(manager, child, childs, type);
    manager.ForgetLotEvents(child);
    EXPECT_TRUE(childs->isCancelled());
    EXPECT_FALSE(manager.HasPendingLotEvents(child, type));
    EXPECT_FALSE(parents->isCancelled());
    EXPECT_TRUE(manager.HasPendingLotEvents(parent, type));
    manager.ForgetLotEvents(parent);
    EXPECT_TRUE(parents->isCancelled());
    EXPECT_FALSE(manager.HasPendingLotEvents(parent, type));
    for (SimEvent* ev : {parents, childs}) recorder_.free_event(ev, ev->type);
  }
}

// Ending a family from one child ends every child; a child that nothing
// will bring back is discarded from the factory, one with a pending group
// arrival or hold end stays until that event is handled.
TEST_F(LotFamilyTest, EndingAFamilyDiscardsTheChildrenNothingWaitsFor) {
  ManufManager& manager = Built();
  FactoryState& factory = *FactoryState::Get();
  Lot* parent = NewLot("P");
  Lot* arriving = manager.CreateChildLot(parent, step_);
  Lot* holding = manager.CreateChildLot(parent, step_);
  Lot* batched = manager.CreateChildLot(parent, step_);  // discarded below
  for (Lot* child : {arriving, holding, batched}) factory.EnqueueLot(child, group_, nullptr);

  SimEvent* arrival = NewEvent(LOT_TO_MACHSET_EVENT, 10);
  manager.RegisterLotEvent(arriving, arrival, LOT_TO_MACHSET_EVENT);
  SimEvent* hold = NewEvent(LOT_END_HOLD_EVENT, 10);
  manager.RegisterLotEvent(holding, hold, LOT_END_HOLD_EVENT);
  SimEvent* expiry = NewEvent(BATCH_SIZE_EXPIRE_EVENT, 10);
  manager.RegisterLotEvent(batched, expiry, BATCH_SIZE_EXPIRE_EVENT);
  TimeWindow window("W");
  SimEvent* watched = NewEvent(TIME_WINDOW_EXPIRE_EVENT, 10);
  watched->SetTimeWindowData(&window, batched, 0);
  manager.WatchLotEvent(batched, watched);

  manager.CancelLotFamilyEvents(holding);

  EXPECT_TRUE(parent->ViewChildren().empty());
  EXPECT_TRUE(arriving->IsFinished());
  EXPECT_TRUE(holding->IsFinished());
  EXPECT_TRUE(arrival->isCancelled());
  EXPECT_TRUE(hold->isCancelled());
  EXPECT_TRUE(expiry->isCancelled());
  // The discarded child's time-window expiry cannot reach it any more.
  EXPECT_TRUE(watched->isCancelled());
  EXPECT_EQ(factory.ViewGroupQueue(group_), (FactoryState::LotList{arriving, holding}));
  // The factory state made the children and destroyed only the discarded one.
  EXPECT_TRUE(factory.OwnsLot(arriving));
  EXPECT_TRUE(factory.OwnsLot(holding));
  EXPECT_FALSE(factory.OwnsLot(batched));
  EXPECT_TRUE(manager.HasPendingLotEvents(arriving, LOT_TO_MACHSET_EVENT));
  EXPECT_TRUE(manager.HasPendingLotEvents(holding, LOT_END_HOLD_EVENT));
}

// A child left waiting for its cancelled arrival lets go of its parent when
// the family ends, so the parent may be destroyed first.
TEST_F(LotFamilyTest, AChildLeftAfterItsFamilyEndedOutlivesItsParent) {
  ManufManager& manager = Built();
  FactoryState& factory = *FactoryState::Get();
  Lot* parent = NewLot("P");
  Lot* arriving = manager.CreateChildLot(parent, step_);
  factory.EnqueueLot(arriving, group_, nullptr);
  SimEvent* arrival = NewEvent(LOT_TO_MACHSET_EVENT, 10);
  manager.RegisterLotEvent(arriving, arrival, LOT_TO_MACHSET_EVENT);

  manager.CancelLotFamilyEvents(arriving);
  EXPECT_EQ(arriving->GetParent(), nullptr);
  EXPECT_TRUE(arriving->IsChild());

  DropLot(parent);  // the parent goes first
  manager.ForgetLotEvents(arriving);
  factory.DequeueLot(arriving);  // reaches no parent (AddressSanitizer would say)
  EXPECT_FALSE(factory.OwnsLot(arriving));
}

}  // namespace

}  // namespace manuf_manager_lot_events_test
