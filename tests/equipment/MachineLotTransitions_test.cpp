// Lot transitions on equipment: the hourly processing ticks of schedule
// dispatching, the remaining share of an interrupted lot, the lot processed
// for a child and the bookkeeping of start, completion, unload and rejoin.
#include <string>
#include <vector>

#include "MachineTestSupport.h"
#include "model/ProcessTimeQuery.h"
#include "model/RuleAttribute.h"
#include "model/TimeWindow.h"

namespace machine_lot_transitions_test {

namespace {

using MachineLotTransitionsTest = MachineTest;

TEST_F(MachineLotTransitionsTest, ScheduleDispatchTicksEveryHourBeforeTheProcessEnds) {
  Model().SetOption(OPTION_SCHEDULE_DISPATCH, true);
  ManufManager& manager = Build();
  Machine& machine = BuiltMachine();
  const int64_t now = kStart + 500;
  machine.SetSimTime(now);
  Lot* lot = NewLot("L", step1_);
  const int64_t process = static_cast<int64_t>(
      ProcessTimeQuery(Model()).GetProcessTime(*lot, *equipment_, *FactoryState::Get(), true));

  // Started so that processing ends 5 hours from now: ticks at 1 to 4 hours.
  machine.StartLotProcess(lot, now + 5 * 3600 - process);
  EXPECT_EQ(lot->GetProcessStartTime(), now + 5 * 3600 - process);
  EXPECT_TRUE(manager.HasPendingLotEvents(lot, TIME_WINDOW_EXPIRE_EVENT));
  std::vector<int64_t> ticks;
  for (SimEvent* ev : TakeEvents(TIME_WINDOW_EXPIRE_EVENT)) {
    EXPECT_EQ(ev->as<TimeWindowExpireData>().level, 3);
    EXPECT_EQ(ev->as<TimeWindowExpireData>().lot, lot);
    ticks.push_back(ev->time - now);
  }
  EXPECT_EQ(ticks, (std::vector<int64_t>{3600, 7200, 10800, 14400}));

  // Ending 59 minutes from now: no tick.
  Lot* short_lot = NewLot("S", step1_);
  machine.StartLotProcess(short_lot, now + 59 * 60 - process);
  EXPECT_TRUE(TakeEvents(TIME_WINDOW_EXPIRE_EVENT).empty());

  // A process that ends before its ticks (drawn shorter, or cut short)
  // takes them with it.
  Lot* early = NewLot("E", step1_);
  machine.StartLotProcess(early, now + 3 * 3600 - process);
  ASSERT_TRUE(manager.HasPendingLotEvents(early, TIME_WINDOW_EXPIRE_EVENT));
  machine.CompleteLotProcess(early);
  EXPECT_FALSE(manager.HasPendingLotEvents(early, TIME_WINDOW_EXPIRE_EVENT));
}

TEST_F(MachineLotTransitionsTest, NoTicksWithoutScheduleDispatch) {
  Build();
  Machine& machine = BuiltMachine();
  machine.SetSimTime(kStart);
  Lot* lot = NewLot("L", step1_);
  machine.StartLotProcess(lot, kStart + 10 * 3600);
  EXPECT_TRUE(TakeEvents(TIME_WINDOW_EXPIRE_EVENT).empty());
}

TEST_F(MachineLotTransitionsTest, RemainingFractionOfAnInterruptedRun) {
  struct Case {
    double process;
    double throughput;
    double fraction;
    int64_t elapsed;
    double want;
  };
  const Case cases[] = {
      {3600, 1.0, 1.0, 1800, 0.5},                   // halfway
      {3600, 1.0, 1.0, 3601, 0.010000000000000009},  // after the planned end
      {3600, 0.5, 1.0, 1800, 0.75},                  // the mode's factor stretches the run
      {3600, 1.0, 0.5, 450, 0.375},                  // a resumed run: the share counts once
      {3600, 1.0, 0.5, 1800, 0.0},                   // a resumed run done exactly at its end
      {0, 1.0, 1.0, 100, 1.0},                       // no process time
      {3600, 0.0, 1.0, 100, 1.0},                    // no throughput: nothing is divided by 0
      {3, 2.0, 1.0, 0, 1.0 / 1.5},                   // 1.5 s left are cut to 1 s
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Machine::RemainingFractionAfter(c.process, c.throughput, c.fraction, kStart,
                                              kStart + c.elapsed),
              c.want)
        << c.process << " " << c.throughput << " " << c.fraction << " " << c.elapsed;
  }
}

TEST_F(MachineLotTransitionsTest, RejoinResumesFromWhatIsLeftAndMarksTheLot) {
  // A lot in process keeps what is left of its run; one interrupted while
  // loading (its process start is an earlier step's) keeps the share it had.
  const struct {
    const char* name;
    int state;
    double fraction_before;
    double fraction_after;
  } cases[] = {
      {"in process, half done", Lot::STATE_PROCESSING, 1.0, 0.5},
      {"loading", Lot::STATE_LOADING, 0.8, 0.8},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TearDown();
    SetUp();
    equipment_->SetResumeProcessTime(true);
    Build();
    Machine& machine = BuiltMachine();
    machine.SetSimTime(kStart);
    Lot* lot = NewLot("L", step1_);
    const double process =
        ProcessTimeQuery(Model()).GetProcessTime(*lot, *equipment_, *FactoryState::Get(), true);
    lot->SetRemainingFraction(c.fraction_before);
    machine.RegisterLotStart(lot);
    if (c.state == Lot::STATE_PROCESSING) machine.StartLotProcess(lot, kStart);
    lot->SetEquipmentState(c.state);
    machine.SetSimTime(kStart + static_cast<int64_t>(process / 2));
    machine.RejoinLotQueue(nullptr, lot);
    EXPECT_NEAR(lot->GetRemainingFraction(), c.fraction_after, 1.0 / process);
    EXPECT_EQ(lot->GetRejoin(), 1);
    EXPECT_EQ(lot->GetRejoinEquipmentId(), equipment_->GetId());
    EXPECT_EQ(lot->GetEquipmentState(), 1);
    EXPECT_EQ(lot->GetStateEquipmentId(), -1);
    EXPECT_EQ(FactoryState::Get()->GetLotEquipment(lot), nullptr);
  }
}

TEST_F(MachineLotTransitionsTest, CompletionAndUnloadUpdateTheLot) {
  Build();
  Machine& machine = BuiltMachine();
  machine.SetSimTime(kStart);
  Lot* lot = NewLot("L", step1_);
  lot->SetRejoin(1, equipment_->GetId());
  lot->SetRemainingFraction(0.5);
  lot->SetBackFromRework(1);
  machine.RegisterLotStart(lot);
  EXPECT_EQ(FactoryState::Get()->GetLotEquipment(lot), equipment_);
  machine.StartLotProcess(lot, kStart);
  machine.SetSimTime(kStart + 600);
  machine.CompleteLotProcess(lot);
  EXPECT_EQ(FactoryState::Get()->GetLotEquipment(lot), nullptr);
  EXPECT_EQ(lot->GetRemainingFraction(), 1.0);
  EXPECT_EQ(lot->GetBackFromRework(), 0);
  EXPECT_EQ(lot->GetRejoin(), 0);
  EXPECT_EQ(lot->GetLastEquipmentId(), equipment_->GetId());
  EXPECT_EQ(lot->GetLastStepId(), step1_->GetId());
  EXPECT_EQ(lot->GetLastCompletionTime(), kStart + 600);

  machine.SetSimTime(kStart + 700);
  machine.CompleteLotUnload(lot);
  EXPECT_EQ(lot->GetEquipmentState(), 0);
  EXPECT_EQ(lot->GetStateEquipmentId(), equipment_->GetId());
  EXPECT_EQ(lot->GetUnloadEndTime(), kStart + 700);
}

TEST_F(MachineLotTransitionsTest, AChildlessChildStandsForItsParent) {
  ManufManager& manager = Build();
  Machine& machine = BuiltMachine();
  Lot* parent = NewLot("P", step1_);
  Lot* child = manager.CreateChildLot(parent, step2_);
  EXPECT_EQ(machine.GetRepresentativeLot(child), parent);
  EXPECT_EQ(machine.GetRepresentativeLot(parent), parent);

  // Dispatching the child withdraws the parent and moves it to the child's
  // step, with the reticle chosen for the child; the family's children are
  // discarded with it.
  child->SetReticleId(7);
  machine.SetSimTime(kStart + 50);
  machine.RemoveLotFromQueue(child);
  EXPECT_EQ(parent->GetStepId(), step2_->GetId());
  EXPECT_EQ(parent->GetReticleId(), 7);
  EXPECT_TRUE(parent->ViewChildren().empty());
  EXPECT_EQ(machine.GetLastDispatchTime(), kStart + 50);
}

TEST_F(MachineLotTransitionsTest, DispatchingAChildCancelsTheParentsArrivalAndHoldEnd) {
  ManufManager& manager = Build();
  Machine& machine = BuiltMachine();
  machine.SetSimTime(kStart);
  Lot* parent = NewLot("P", step1_);
  Lot* child = manager.CreateChildLot(parent, step2_);
  SimEvent* arrival = machine.createEvent(LOT_TO_MACHSET_EVENT, kStart + 100, &machine);
  SimEvent* hold_end = machine.createEvent(LOT_END_HOLD_EVENT, kStart + 200, &machine);
  manager.RegisterLotEvent(parent, arrival, LOT_TO_MACHSET_EVENT);
  manager.RegisterLotEvent(parent, hold_end, LOT_END_HOLD_EVENT);

  machine.RemoveLotFromQueue(child);
  EXPECT_TRUE(arrival->isCancelled());
  EXPECT_TRUE(hold_end->isCancelled());
  // The parent moves to the child's step.
  EXPECT_EQ(parent->GetStepId(), step2_->GetId());

  // A lot that is no child leaves its own events alone.
  Lot* single = NewLot("S", step1_);
  SimEvent* single_arrival = machine.createEvent(LOT_TO_MACHSET_EVENT, kStart + 400, &machine);
  manager.RegisterLotEvent(single, single_arrival, LOT_TO_MACHSET_EVENT);
  machine.RemoveLotFromQueue(single);
  EXPECT_FALSE(single_arrival->isCancelled());
  for (SimEvent* ev : {arrival, hold_end, single_arrival}) machine.free_event(ev, static_cast<int>(ev->type));
}

TEST_F(MachineLotTransitionsTest, ScheduleWithoutTheHookStillRaisesTheFreeTime) {
  Build();
  Machine& machine = BuiltMachine();
  machine.SetSimTime(kStart + 1000);
  Lot* lot = NewLot("L", step1_);
  const int64_t interval = static_cast<int64_t>(
      ProcessTimeQuery(Model()).GetIntervalTime(*lot, *equipment_, FactoryState::Get(), false));
  ASSERT_GT(interval, 0);
  machine.CompleteLotSchedule(lot);
  EXPECT_EQ(FactoryState::Get()->GetStoredEquipmentFreeTime(equipment_), kStart + 1000 + interval);

  // A later free time is never lowered.
  FactoryState::Get()->SetEquipmentFreeTime(equipment_, kStart + kDay, true);
  machine.CompleteLotSchedule(lot);
  EXPECT_EQ(FactoryState::Get()->GetStoredEquipmentFreeTime(equipment_), kStart + kDay);
}

TEST_F(MachineLotTransitionsTest, StartUnderScheduleDispatchMarksEveryLinkedWindowStepDue) {
  Step* step3 = AddStep("S3", "STAGE_C");
  Step* step4 = AddStep("S4", "STAGE_D");
  auto window = [&](const std::string& name, Step* from, Step* to) {
    auto* w = new TimeWindow(name, route_, from, to, 3600, {}, {}, 5);
    for (int i = from->GetPosition(); i <= to->GetPosition(); ++i) {
      w->AddStep(route_->ViewSteps()[static_cast<size_t>(i)]);
    }
    Model().AddTimeWindow(w);
    Model().AppendToList(w);
    Model().AddTimeWindowStartingAt(from, w);
    Model().AddTimeWindowEndingAt(to, w);
    return w;
  };
  // W1 starts at S2 and links to W2, which links back (a cycle) and covers
  // S1 (before the lot's step) to S3. W3 is not linked.
  TimeWindow* w1 = window("W1", step2_, step3);
  TimeWindow* w2 = window("W2", step1_, step3);
  window("W3", step3, step4);
  w1->AddLinkedWindow(w2);
  w2->AddLinkedWindow(w1);
  Model().SetOption(OPTION_SCHEDULE_DISPATCH, true);
  Build();
  Machine& machine = BuiltMachine();
  machine.SetSimTime(kStart);
  FactoryState& factory = *FactoryState::Get();
  Lot* lot = NewLot("L", step2_);
  std::vector<std::unique_ptr<RuleAttribute>> rows;
  for (Step* step : {step1_, step2_, step3, step4}) {
    rows.push_back(std::make_unique<RuleAttribute>("R", equipment_, nullptr, nullptr, nullptr,
                                                   step, nullptr, lot->GetName(), 0, 0, 1, 1, 0,
                                                   false));
    factory.RegisterLotTimeWindows(equipment_, lot, rows.back().get());
  }

  machine.RegisterLotStart(lot);
  EXPECT_EQ(factory.GetLotEquipment(lot), equipment_);
  EXPECT_EQ(factory.GetTimeWindowEntryState(equipment_, lot, step1_), FactoryState::kEntryNotDue);
  EXPECT_EQ(factory.GetTimeWindowEntryState(equipment_, lot, step2_), FactoryState::kEntryDue);
  EXPECT_EQ(factory.GetTimeWindowEntryState(equipment_, lot, step3), FactoryState::kEntryDue);
  EXPECT_EQ(factory.GetTimeWindowEntryState(equipment_, lot, step4), FactoryState::kEntryNotDue);
  factory.RemoveLot(lot);
}

}  // namespace

}  // namespace machine_lot_transitions_test
