// The machine core: the event frame and its time checks, event creation,
// the pending lists and the in-process events, the ways a machine wakes its
// groups, and moving a lot to a step.
#include "equipment/Machine.h"

#include "MachineTestSupport.h"
#include "control/MachineSet.h"
#include "model/Chamber.h"
#include "model/OperatorGroup.h"
#include "model/Reticle.h"

namespace machine_test {

namespace {

// ---- Event frame

TEST_F(MachineTest, EventAtTheMachineTimeIsHandledOneSecondEarlierStops) {
  Build();
  Machine& machine = BuiltMachine();
  // Two deliveries at the same second are both handled, so the time check refuses only an event
  // earlier than the machine's own time. The factory clock moves along with the machine's.
  Deliver(&machine, SIGNAL_SIMOBJ_EVENT, kStart + 100);
  Deliver(&machine, SIGNAL_SIMOBJ_EVENT, kStart + 100);
  EXPECT_EQ(machine.GetSimTime(), kStart + 100);
  EXPECT_EQ(machine.GetEventCounts().Get(SIGNAL_SIMOBJ_EVENT), 2);
  EXPECT_EQ(FactoryState::Get()->GetNow(), kStart + 100);

  // One second back is enough to stop the run. The message opens with the machine's time, +100,
  // and not with the +99 of the event that was refused.
  const StopResult stop =
      runExpectingStop([&] { Deliver(&machine, SIGNAL_SIMOBJ_EVENT, kStart + 99); });
  EXPECT_TRUE(stop.stopped);
  EXPECT_EQ(stop.code, EXIT_CODE_FAILURE);
  EXPECT_EQ(stop.output, std::to_string(kStart + 100) + "," + std::to_string(machine.getId()) +
                             ", equipment: E1, etype: 80;event flow backward \n");
}

TEST_F(MachineTest, CreateEventChecksTypeAndTime) {
  Build();
  Machine& machine = BuiltMachine();

  // The type is a valid one here, so only the time can be refused. A negative time has its own
  // exit code, apart from the general failure code that an unknown type gives below.
  const StopResult negative = runExpectingStop(
      [&] { machine.createEvent(LOT_COMPLETE_PROCESS_EVENT, -1, &machine); });
  EXPECT_EQ(negative.code, EXIT_CODE_NEGATIVE_TIME);
  EXPECT_EQ(negative.output,
            "Machine::createEvent -> Invalid timestamp: -1.00 for eventType: 31\n");

  // The time is valid here, so the refusal comes from the type alone: the machine creates only the
  // event types it knows, and RELEASE_LOT_EVENT is not one of them.
  const StopResult unknown =
      runExpectingStop([&] { machine.createEvent(RELEASE_LOT_EVENT, kStart, &machine); });
  EXPECT_EQ(unknown.code, EXIT_CODE_FAILURE);
  EXPECT_EQ(unknown.output, "Machine::createEvent -> Unknown event type: 20\n");

  // The source is the machine that creates the event and the target is the last argument. Both are
  // the same machine here, so the two ids agree.
  SimEvent* ev = machine.createEvent(LOT_COMPLETE_LOAD_EVENT, kStart + 5, &machine);
  EXPECT_EQ(ev->time, kStart + 5);
  EXPECT_EQ(ev->sourceId, machine.getId());
  EXPECT_EQ(ev->targetId, machine.getId());
  EXPECT_EQ(ev->target, &machine);
  EXPECT_EQ(ev->type, uint32_t{LOT_COMPLETE_LOAD_EVENT});
  // The event was never queued, so no handler will give it back. It is freed under the same type
  // it was created with.
  machine.free_event(ev, LOT_COMPLETE_LOAD_EVENT);
}

// A negative clock value ends with the kernel exit code, unlike an event that runs backward, which
// ends with EXIT_CODE_FAILURE.
TEST_F(MachineTest, NegativeSimulationTimeIsAKernelError) {
  Build();
  const StopResult stop = runExpectingStop([&] { BuiltMachine().SetSimTime(-5); });
  EXPECT_EQ(stop.code, EXIT_CODE_KERNEL);
  EXPECT_EQ(stop.output, "ERROR: SimObj::Invalid simultime\n");
}

// ---- Pending lists and masks

TEST_F(MachineTest, PendingListsKeepOnlyChamberMasksAndRefuseDuplicates) {
  Build();
  Machine& machine = BuiltMachine();
  Lot* plain = NewLot("L1", step1_);
  Lot* masked = NewLot("L2", step1_);

  machine.AddPendingLoadLot(plain, Machine::kNoChamberMask);
  machine.AddPendingLoadLot(masked, "110000000000000000");
  EXPECT_EQ(machine.CountPendingLoadLots(), 2);
  // A lot listed without a mask reads back as kNoChamberMask, the same answer a lot that is not
  // listed gets further down. The mask therefore cannot tell whether a lot is pending; the count
  // or the result of the removal can.
  EXPECT_EQ(machine.GetLoadChamberMask(plain), Machine::kNoChamberMask);
  EXPECT_EQ(machine.GetLoadChamberMask(masked), "110000000000000000");
  // The lists are independent: the lot has no process mask.
  EXPECT_EQ(machine.GetProcessChamberMask(masked), Machine::kNoChamberMask);
  // The first removal finds the lot and takes its mask along. The second finds nothing and reports
  // false without stopping the run, whereas adding a lot twice does stop it.
  EXPECT_TRUE(machine.RemovePendingLoadLot(masked));
  EXPECT_FALSE(machine.RemovePendingLoadLot(masked));
  EXPECT_EQ(machine.GetLoadChamberMask(masked), Machine::kNoChamberMask);

  // Each add method is paired with the text that names its list, so one loop can check all three.
  // A wrong pairing would show up in the message comparison.
  const struct {
    void (Machine::*add)(Lot*, const std::string&);
    const char* text;
  } lists[] = {{&Machine::AddPendingLoadLot, " duplicate lot in pending load list, eq:"},
               {&Machine::AddPendingProcessLot, " duplicate lot in pending process list, eq:"},
               {&Machine::AddPendingUnloadLot, " duplicate lot in pending unload list, eq:"}};
  for (const auto& list : lists) {
    SCOPED_TRACE(list.text);
    // A fresh lot for each list makes the first add succeed, so the stop can only come from the
    // second add to the same list.
    Lot* lot = NewLot("D" + std::to_string(lots_.size()), step1_);
    (machine.*list.add)(lot, Machine::kNoChamberMask);
    const StopResult stop = runExpectingStop([&] { (machine.*list.add)(lot, Machine::kNoChamberMask); });
    EXPECT_EQ(stop.code, EXIT_CODE_FAILURE);
    EXPECT_EQ(stop.output, std::to_string(machine.GetSimTime()) + list.text + "E1,lot:" +
                               std::to_string(lot->GetId()) + "\n");
  }
}

TEST_F(MachineTest, ProcessEventsStayInEventOrderAndChamberSearchSkipsCancelled) {
  Build();
  Machine& machine = BuiltMachine();
  Lot* a = NewLot("A", step1_);
  Lot* b = NewLot("B", step1_);
  Lot* c = NewLot("C", step1_);
  // Creates a completion event, ties it to a lot and a chamber mask and puts it in the machine's
  // own list of process events. The list is searched directly, without any event being delivered.
  const auto process_event = [&](Lot* lot, int64_t time, const char* mask) {
    SimEvent* ev = machine.createEvent(LOT_COMPLETE_PROCESS_EVENT, time, &machine);
    ev->SetLotProcessData(lot, nullptr, 1.0, mask);
    machine.InsertProcessEvent(ev);
    return ev;
  };
  // Inserted as +300, +100, +200, so a list in order of insertion would put the +300 event first.
  // The machine has to order them by event time instead.
  SimEvent* late = process_event(a, kStart + 300, "010000000000000000");
  SimEvent* early = process_event(b, kStart + 100, "010000000000000000");
  SimEvent* middle = process_event(c, kStart + 200, "001000000000000000");
  EXPECT_EQ(machine.FirstProcessEvent(), early);

  // A chamber's number picks the mask character at that place, counted from one: number 2 matches
  // "010...", number 3 matches "001...", and no mask here has its first character set for number
  // 1.
  Chamber second("CH2", nullptr, 2);
  Chamber third("CH3", nullptr, 3);
  Chamber first("CH1", nullptr, 1);
  EXPECT_EQ(machine.FindProcessEventForChamber(&second), early);
  // Two events use chamber 2, at +100 and at +300. Once the earlier one is cancelled the search
  // passes over it and gives the +300 event, not the +200 one, whose mask names chamber 3.
  early->cancel();
  EXPECT_EQ(machine.FindProcessEventForChamber(&second), late);
  EXPECT_EQ(machine.FindProcessEventForChamber(&third), middle);
  EXPECT_EQ(machine.FindProcessEventForChamber(&first), nullptr);

  machine.RemoveProcessEvent(early);
  EXPECT_EQ(machine.FirstProcessEvent(), middle);
  for (SimEvent* ev : {early, middle, late}) machine.free_event(ev, LOT_COMPLETE_PROCESS_EVENT);
}

TEST_F(MachineTest, LotPendingEventsForgetFiredRecords) {
  Build();
  Machine& machine = BuiltMachine();
  Lot* lot = NewLot("L1", step1_);
  SimEvent* load = machine.createEvent(LOT_COMPLETE_LOAD_EVENT, kStart + 10, &machine);
  SimEvent* unload = machine.createEvent(LOT_COMPLETE_UNLOAD_EVENT, kStart + 20, &machine);
  machine.AddLotPendingEvent(lot, load);
  machine.AddLotPendingEvent(lot, unload);
  EXPECT_EQ(machine.GetLotPendingEvents(lot), (std::vector<SimEvent*>{load, unload}));

  // A record that went back to its pool is no longer the lot's event, even
  // when the pool hands it out again.
  machine.free_event(load, LOT_COMPLETE_LOAD_EVENT);
  SimEvent* reused = machine.alloc_event(LOT_COMPLETE_LOAD_EVENT);
  // The load event was freed without RemoveLotPendingEvent being called for it, so the lot's list
  // has to tell a stale record from a live one by itself when it is read.
  EXPECT_EQ(machine.GetLotPendingEvents(lot), (std::vector<SimEvent*>{unload}));

  // An event that is still live leaves the list through an explicit removal, and it goes back to
  // its pool only afterwards.
  machine.RemoveLotPendingEvent(lot, unload);
  EXPECT_TRUE(machine.GetLotPendingEvents(lot).empty());
  machine.free_event(unload, LOT_COMPLETE_UNLOAD_EVENT);
  machine.free_event(reused, LOT_COMPLETE_LOAD_EVENT);
}

// ---- Signals

TEST_F(MachineTest, DispatchSignalWithoutResourceRegistersForThisInstantOnly) {
  ManufManager& manager = Build();
  Machine& machine = BuiltMachine();
  MachineSet* set = manager.GetMachineSet(group_->GetId());
  // Empties the queue of signals left from building the machine, so that the later check sees only
  // what SignalDispatch itself would send.
  TakeEvents(SIGNAL_SIMOBJ_EVENT);
  Deliver(&machine, SIGNAL_SIMOBJ_EVENT, kStart + 60);

  // With no resource given, the time +3600 plays no part: the group is marked at the machine's
  // present time, +60, and no signal event is queued for later.
  machine.SignalDispatch(nullptr, nullptr, nullptr, nullptr, kStart + 3600);
  EXPECT_TRUE(set->inEndOfStep());
  EXPECT_EQ(set->getSimTime(), kStart + 60);
  EXPECT_TRUE(TakeEvents(SIGNAL_SIMOBJ_EVENT).empty());
  // Nothing to start: no pending lot and no queued lot.
  EXPECT_FALSE(manager.IsReady(machine.getId()));
  EXPECT_FALSE(machine.inEndOfStep());

  // A pending lot gives the machine something to do, so the same signal now also marks the machine
  // itself as ready and not just its group.
  Lot* lot = NewLot("L1", step1_);
  machine.AddPendingUnloadLot(lot, Machine::kNoChamberMask);
  machine.SignalDispatch();
  EXPECT_TRUE(manager.IsReady(machine.getId()));
  EXPECT_TRUE(machine.inEndOfStep());
}

TEST_F(MachineTest, DispatchSignalWithoutResourceFollowsTheGroupsOfNow) {
  EquipmentGroup* other = AddGroup("G2");
  ManufManager& manager = Build();
  Machine& machine = BuiltMachine();
  MachineSet* first = manager.GetMachineSet(group_->GetId());
  MachineSet* second = manager.GetMachineSet(other->GetId());
  FactoryState& factory = *FactoryState::Get();
  // in G1, in both, in G2 alone: the groups the plain signal registers.
  struct Case {
    bool add_second;
    bool remove_first;
    bool first_woken;
    bool second_woken;
  };
  // The cases build on each other, because a change of groups stays in force for the next one: G1
  // alone, then both, then G2 alone once G1 is taken away. Reordering them would change what they
  // test.
  const Case cases[] = {
      {false, false, true, false},
      {true, false, true, true},
      {false, true, false, true},
  };
  for (const Case& c : cases) {
    if (c.add_second) factory.AddEquipmentToGroup(nullptr, equipment_, other);
    if (c.remove_first) factory.RemoveEquipmentFromGroup(nullptr, equipment_, group_);
    // The marks outlast a case. Without clearing them, G1 would still look woken in the last case,
    // where the signal must leave it alone.
    first->setEndOfStepFlag(false);
    second->setEndOfStepFlag(false);
    machine.SignalDispatch();
    EXPECT_EQ(first->inEndOfStep(), c.first_woken);
    EXPECT_EQ(second->inEndOfStep(), c.second_woken);
  }
}

TEST_F(MachineTest, ResourceSignalsReachEachWaitingGroupOncePerCall) {
  auto* operators = new OperatorGroup("OP");
  Model().AddOperatorGroup(operators);
  Model().AddGroupOfOperatorGroup(operators, group_);
  auto* reticle = new Reticle("RT", 2);
  Model().AddReticle(reticle);
  Model().AddGroupOfReticle(reticle, group_);
  ManufManager& manager = Build();
  Machine& machine = BuiltMachine();
  // Resource signals are events addressed to the group's MachineSet, so its id is what the target
  // is compared with, not the machine's.
  const int32_t set_id = manager.GetMachineSet(group_->GetId())->getId();
  TakeEvents(SIGNAL_SIMOBJ_EVENT);

  // Both resources lead to G1: one signal, at the later of now and time.
  machine.SignalDispatch(operators, reticle, nullptr, nullptr, kStart + 50);
  std::vector<SimEvent*> sent = TakeEvents(SIGNAL_SIMOBJ_EVENT);
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0]->targetId, set_id);
  EXPECT_EQ(sent[0]->time, kStart + 50);
  // The signal was taken out of the queue before anyone handled it, so the test has to return it
  // to the pool.
  machine.free_event(sent[0], SIGNAL_SIMOBJ_EVENT);

  // Inside a handler of the same instant the guard refuses a second signal.
  manager.SuspendSignals();
  machine.SignalDispatch(nullptr, reticle, nullptr, nullptr, kStart + 50);
  EXPECT_TRUE(TakeEvents(SIGNAL_SIMOBJ_EVENT).empty());
  // The default operator group needs no operators: nobody waits for it.
  machine.SignalDispatch(Model().GetDefaultOperatorGroup(), nullptr, nullptr, nullptr, kStart + 70);
  EXPECT_TRUE(TakeEvents(SIGNAL_SIMOBJ_EVENT).empty());
}

// ---- Lot position

TEST_F(MachineTest, SetLotStepMovesRouteStageAndClearsStepMarks) {
  auto* other = new Route("R2", fab_);
  Model().AddRoute(other);
  Model().AppendToList(other);
  auto* foreign = new Step("X1", other);
  foreign->SetEquipmentGroup(group_);
  // This step lies on another route but shares the stage of step2_ and the group of step1_. Route
  // and stage can thus change separately in the moves below.
  foreign->SetStage(step2_->GetStage());
  Model().AddStep(foreign);
  other->AddStep(foreign);
  Build();
  Machine& machine = BuiltMachine();
  Deliver(&machine, SIGNAL_SIMOBJ_EVENT, kStart + 30);
  FactoryState& factory = *FactoryState::Get();

  Lot* lot = NewLot("L1", step1_);
  // The marks get values that differ from their cleared state, so the checks after the move can
  // see that each was reset.
  lot->SetReticleId(4);
  lot->SetMismatchTime(kStart);
  lot->SetMismatch(true);
  lot->SetAgentSequence(3);
  machine.SetLotStep(lot, step1_);
  const int32_t stage_a = step1_->GetStage()->GetId();
  const int32_t stage_b = step2_->GetStage()->GetId();
  EXPECT_EQ(lot->GetStageId(), stage_a);
  EXPECT_EQ(lot->GetStageEntryTime(), kStart + 30);
  EXPECT_EQ(factory.GetStageLotCount(stage_a), 1);
  EXPECT_EQ(lot->GetReticleId(), -1);
  EXPECT_EQ(lot->GetMismatchTime(), -1);
  EXPECT_FALSE(lot->IsMismatch());
  EXPECT_EQ(lot->GetAgentSequence(), Lot::kNoAgentSequence);

  // The move changes route and stage together. The lot leaves the count of the old stage, 1 to 0,
  // and enters that of the new one, 0 to 1, so it is counted in one stage at a time.
  machine.SetLotStep(lot, foreign);
  EXPECT_EQ(lot->GetRouteId(), other->GetId());
  EXPECT_EQ(lot->GetStepId(), foreign->GetId());
  EXPECT_EQ(lot->GetGroupId(), group_->GetId());
  EXPECT_EQ(factory.GetStageLotCount(stage_a), 0);
  EXPECT_EQ(factory.GetStageLotCount(stage_b), 1);

  // Same stage: the counts stay.
  machine.SetLotStep(lot, step2_);
  EXPECT_EQ(factory.GetStageLotCount(stage_b), 1);
  EXPECT_EQ(lot->GetRouteId(), route_->GetId());
}

}  // namespace

}  // namespace machine_test
