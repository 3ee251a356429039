// Lot transitions on equipment: the hourly processing ticks of schedule
// dispatching, the remaining share of an interrupted lot, the lot processed
// for a child and the bookkeeping of start, completion, unload and rejoin.
#include <string>
#include <vector>

#include "MachineTestSupport.h"
#include "model/ProcessTimeQuery.h"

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
      {3600, 1.0, 0.5, 450, 0.25},                   // a resumed run: p and e·p both scaled by e
      {0, 1.0, 1.0, 100, 1.0},                       // no process time
      {3600, 0.0, 1.0, 100, 1.0},                    // no throughput: nothing is divided by 0
      {3601, 1.0, 0.5, 900, 0.0},                    // seconds left are truncated
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Machine::RemainingFractionAfter(c.process, c.throughput, c.fraction, kStart,
                                              kStart + c.elapsed),
              c.want)
        << c.process << " " << c.throughput << " " << c.fraction << " " << c.elapsed;
  }
}

TEST_F(MachineLotTransitionsTest, RejoinResumesFromWhatIsLeftAndMarksTheLot) {
  equipment_->SetResumeProcessTime(true);
  Build();
  Machine& machine = BuiltMachine();
  machine.SetSimTime(kStart);
  Lot* lot = NewLot("L", step1_);
  const double process =
      ProcessTimeQuery(Model()).GetProcessTime(*lot, *equipment_, *FactoryState::Get(), true);
  machine.RegisterLotStart(lot);
  machine.StartLotProcess(lot, kStart);
  machine.SetSimTime(kStart + static_cast<int64_t>(process / 2));
  machine.RejoinLotQueue(nullptr, lot);
  EXPECT_NEAR(lot->GetRemainingFraction(), 0.5, 1.0 / process);
  EXPECT_EQ(lot->GetRejoin(), 1);
  EXPECT_EQ(lot->GetRejoinEquipmentId(), equipment_->GetId());
  EXPECT_EQ(lot->GetEquipmentState(), 1);
  EXPECT_EQ(lot->GetStateEquipmentId(), -1);
  EXPECT_EQ(FactoryState::Get()->GetLotEquipment(lot), nullptr);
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
  // step; the family's children are discarded with it.
  machine.SetSimTime(kStart + 50);
  machine.RemoveLotFromQueue(child);
  EXPECT_EQ(parent->GetStepId(), step2_->GetId());
  EXPECT_TRUE(parent->ViewChildren().empty());
  EXPECT_EQ(machine.GetLastDispatchTime(), kStart + 50);
}

}  // namespace
