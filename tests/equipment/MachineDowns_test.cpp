// The down machinery every equipment shares: postponed downs and their
// start, pending downs, the delayed production after ups, the lots an
// interruption sends back to the queue and the re-timing after a change of
// chambers.
#include <string>
#include <vector>

#include "MachineTestSupport.h"
#include "equipment/UnitProcessor.h"
#include "kernel/RunStop.h"
#include "model/Chamber.h"
#include "model/DownKind.h"
#include "model/UnscheduledDown.h"
#include "services/ObjectDirectory.h"

namespace machine_downs_test {

namespace {

// Exercises a machine's down handling by calling its operations directly instead of running the
// event loop. Tests build the model, set the clock by hand, hand over events or list entries they
// made themselves, and then take the resulting events out by type. The chamber tests use
// ChamberTool in place of the built machine, with free chambers chosen by the test and a log of
// the masks released and occupied. A mask is a text with one character per chamber position,
// position 1 first. Expected stops show as a thrown RunStop plus a line on standard output, so the
// capture starts just before the call.
constexpr const char* kTwoChambers = "110000000000000000";
constexpr const char* kFirstChamber = "100000000000000000";
constexpr const char* kSecondChamber = "010000000000000000";

class MachineDownsTest : public MachineTest {
 protected:
  // A planned (62) or unscheduled (63) down of E1 that may wait while the
  // queue holds `threshold` lots, until `latest`.
  SimEvent* Down(int type, int id, int64_t latest, int threshold) {
    if (type == PLAN_MACH_SCHEDULE_DOWN) {
      return PlannedDownEvent(DownOf(DOWN_SD, 1200), id, latest, threshold);
    }
    // This window of ten seconds differs from the run's, so a test can tell whether a start kept
    // the window or replaced it.
    return UnscheduledDownEvent(DownOf(DOWN_UD, 1200), id, kStart + 10, kStart + 20, latest,
                                threshold);
  }
  SimEvent* Up(int id, int64_t delay, const UnscheduledDown* rule) {
    Machine& machine = BuiltMachine();
    // The up is stamped with the machine's current time, so a test that checks times sets the
    // clock before calling this. The event is not scheduled; it goes straight into the operation
    // under test.
    SimEvent* ev = machine.createEvent(MACH_UP_EVENT, machine.GetSimTime(), &machine);
    ev->SetMachUpData(id, rule, nullptr, delay, DOWN_UD, "UP");
    return ev;
  }
  void QueueLots(int count) {
    for (int i = 0; i < count; ++i) {
      // Numbering by the size of queued_ keeps the names distinct over several calls, and the
      // pointers stay in queue order for a later dequeue.
      queued_.push_back(QueueLot("Q" + std::to_string(queued_.size()), step1_, kStart));
    }
  }
  // A process or interval completion of the lot registered with the machine.
  SimEvent* Completion(Machine& machine, int type, Lot* lot, int64_t time, const char* mask) {
    // The rate of 1.0 is the base the re-timing scales, and the mask names the chambers the lot
    // holds. The machine finds the event again through the lot's pending events. Process
    // completions must also enter the list of process events, which CountProcessEvents and
    // FirstProcessEvent read; interval completions stay out of it.
    SimEvent* ev = machine.createEvent(type, time, &machine);
    ev->SetLotProcessData(lot, nullptr, 1.0, mask);
    SimObj::schedule(ev);
    machine.AddLotPendingEvent(lot, ev);
    if (type == LOT_COMPLETE_PROCESS_EVENT) machine.InsertProcessEvent(ev);
    return ev;
  }

  // Build, with a free slot in the object table for a test double.
  void BuildWithRoomForOneMore() {
    // The limit is set before the manager is created, because a ChamberTool joins the table only
    // after the build and needs a slot of its own.
    LPManager::setMaxSimObj(static_cast<int>(Model().ViewAllEquipmentGroups().size() +
                                             Model().ViewAllEquipment().size()) +
                            6);
    manager_ = std::make_unique<ManufManager>();
    manager_->Build();
    FactoryState::Get()->AddEquipmentToGroup(nullptr, equipment_, group_);
  }

  std::vector<Lot*> queued_;
};

TEST_F(MachineDownsTest, PostponedDownWaitsForAShortQueueThenStartsUnpostponable) {
  Build();
  Machine& machine = BuiltMachine();
  const int64_t now = kStart + 60;
  machine.SetSimTime(now);
  QueueLots(5);
  // Five lots wait against a threshold of 3 and the latest start is an hour away, so the down
  // stays listed and the call returns false.
  machine.InsertLatestDown(Down(PLAN_MACH_SCHEDULE_DOWN, 9, now + 3600, 3));
  EXPECT_FALSE(machine.ProcessLatestDownStartEvent());
  EXPECT_EQ(machine.CountLatestDowns(), 1u);

  // Taking out three of the five lots leaves 2, below the threshold of 3. The printed line ends
  // with these two numbers, after the current time and the latest start.
  for (int i = 0; i < 3; ++i) FactoryState::Get()->DequeueLot(queued_[static_cast<size_t>(i)]);
  testing::internal::CaptureStdout();
  EXPECT_TRUE(machine.ProcessLatestDownStartEvent());
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "PROCESS_LATEST_LOWWIP,2024-01-01 00:01:00,2024-01-01 01:01:00,E1,2,3\n");
  EXPECT_EQ(machine.CountLatestDowns(), 0u);

  // A short queue does not produce a MACH_UNSCHEDULE_DOWN. The down leaves the list and comes back
  // as this other event type, timed at its latest start, an hour from now.
  std::vector<SimEvent*> postponed = TakeEvents(POSTPONE_TO_IMMEDIATE_DOWN);
  ASSERT_EQ(postponed.size(), 1u);
  EXPECT_EQ(postponed[0]->time, now + 3600);
  EXPECT_EQ(postponed[0]->as<PostponeDownData>().downId, 9);
}

TEST_F(MachineDownsTest, StartedDownIsAnUnscheduledDownOfThresholdZero) {
  Build();
  Machine& machine = BuiltMachine();
  const int64_t now = kStart + 60;
  machine.SetSimTime(now);
  QueueLots(5);
  // A planned down whose latest start has come starts whatever the queue;
  // its window becomes the run's. An unscheduled one keeps its window.
  machine.InsertLatestDown(Down(PLAN_MACH_SCHEDULE_DOWN, 4, now, 3));
  // Both downs have their latest start now, so the five queued lots, though above the threshold of
  // 3, hold neither back.
  machine.InsertLatestDown(Down(MACH_UNSCHEDULE_DOWN, 5, now, 3));
  testing::internal::CaptureStdout();
  // One call starts every down that is due. The two printed lines are identical because they show
  // the queue and the threshold but not the down's id.
  EXPECT_TRUE(machine.ProcessLatestDownStartEvent());
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "PROCESS_LATEST,2024-01-01 00:01:00,2024-01-01 00:01:00,E1,5,3\n"
            "PROCESS_LATEST,2024-01-01 00:01:00,2024-01-01 00:01:00,E1,5,3\n");
  std::vector<SimEvent*> started = TakeEvents(MACH_UNSCHEDULE_DOWN);
  ASSERT_EQ(started.size(), 2u);
  // Both kinds come out as the same event type at the current time. The threshold drops from 3 to
  // 0 while the duration of 1200 is carried over.
  for (const SimEvent* ev : started) {
    const UnscheduledDownData& data = ev->as<UnscheduledDownData>();
    EXPECT_EQ(ev->time, now);
    EXPECT_EQ(data.triggerLatestWip, 0);
    EXPECT_EQ(data.duration, 1200);
    // The downs are told apart by id, so the test does not depend on the order of two events at
    // one instant. The planned one keeps its kind DOWN_SD although its event type is now that of
    // an unscheduled down.
    if (ev->GetDownId() == 4) {
      EXPECT_EQ(data.windowStart, kStart);
      EXPECT_EQ(data.windowEnd, kStart + 30 * kDay);
      EXPECT_EQ(data.downKind, DOWN_SD);
      EXPECT_EQ(ev->GetUnscheduledDownName(), "PM");
    } else {
      EXPECT_EQ(data.windowStart, kStart + 10);
      EXPECT_EQ(data.windowEnd, kStart + 20);
    }
  }
}

TEST_F(MachineDownsTest, LatestDownOperationsRefuseOtherEventTypes) {
  Build();
  Machine& machine = BuiltMachine();
  SimEvent* up = Up(1, 0, nullptr);
  testing::internal::CaptureStdout();
  EXPECT_THROW(machine.InsertLatestDown(up), RunStop);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "InsertLatestDown error\n");
  // The record stays listed: the next start refuses it too.
  testing::internal::CaptureStdout();
  EXPECT_THROW(machine.ProcessLatestDownStartEvent(), RunStop);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "ProcessLatestDownStartEvent error\n");
}

TEST_F(MachineDownsTest, PendingDownsComeBackOldestFirst) {
  Build();
  Machine& machine = BuiltMachine();
  // The two downs differ in type but share the latest start, so the order of queuing is what
  // decides. Popping the emptied queue gives null instead of stopping the run.
  SimEvent* first = Down(MACH_UNSCHEDULE_DOWN, 1, kStart, 0);
  SimEvent* second = Down(PLAN_MACH_SCHEDULE_DOWN, 2, kStart, 0);
  machine.QueuePendingDown(first);
  machine.QueuePendingDown(second);
  EXPECT_EQ(machine.PopPendingDown(), first);
  EXPECT_EQ(machine.PopPendingDown(), second);
  EXPECT_EQ(machine.PopPendingDown(), nullptr);
}

TEST_F(MachineDownsTest, OnlyTheLastUpsDelayAllowsProduction) {
  Build();
  Machine& machine = BuiltMachine();
  machine.SetSimTime(kStart + 100);
  machine.SetProductionAllowed(false);
  SimEvent* first = machine.DelayProductionAfterUp(Up(1, 600, nullptr));
  machine.SetSimTime(kStart + 200);
  // The second up supersedes the first although its delay ends sooner, at 200 against 700: the
  // last up counts, not the latest end.
  SimEvent* second = machine.DelayProductionAfterUp(Up(2, -50, nullptr));
  EXPECT_EQ(first->time, kStart + 700);
  EXPECT_EQ(second->time, kStart + 200);  // a negative offset counts as none
  EXPECT_TRUE(first->IsSuperseded());
  EXPECT_FALSE(second->IsSuperseded());

  // The handler itself has to ignore a superseded end. Otherwise the first up would allow
  // production and leave a completion record while the second is the one in force.
  machine.ProcessDelayProductionEnd(first);
  EXPECT_FALSE(machine.IsProductionAllowed());
  EXPECT_TRUE(RecordsOfType(StatEventType::MACH_DOWN_DELAY_COMPLETE_EVENT).empty());
  machine.ProcessDelayProductionEnd(second);
  EXPECT_TRUE(machine.IsProductionAllowed());
  std::vector<const StatRecord*> done = RecordsOfType(StatEventType::MACH_DOWN_DELAY_COMPLETE_EVENT);
  ASSERT_EQ(done.size(), 1u);
  EXPECT_EQ(done[0]->down_id_, 2);
}

TEST_F(MachineDownsTest, UpEndingAFailureAsksForTheNextOne) {
  auto* rule = new UnscheduledDown();
  Model().AddUnscheduledDown(rule);
  Build();
  Machine& machine = BuiltMachine();
  machine.SetSimTime(kStart + 100);
  // An up without a failure rule asks for nothing, so the one event found below belongs to down 3.
  // It is addressed to the down scheduler, not to the machine.
  machine.ScheduleGeneratedDown(Up(1, 0, nullptr));
  machine.ScheduleGeneratedDown(Up(3, 0, rule));
  std::vector<SimEvent*> generated = TakeEvents(GENERATE_MACH_DOWN_EVENT);
  ASSERT_EQ(generated.size(), 1u);
  EXPECT_EQ(generated[0]->time, kStart + 100);
  EXPECT_EQ(generated[0]->GetDownId(), 3);
  EXPECT_EQ(generated[0]->targetId, manager_->Services().directory->GetDownScheduler()->getId());
  EXPECT_EQ(generated[0]->as<GenerateDownData>().failureRule, rule);
  EXPECT_EQ(generated[0]->as<GenerateDownData>().equipment, equipment_);
}

TEST_F(MachineDownsTest, InterruptionSendsLotsBackAndLetsUnloadsGoOn) {
  Build();
  Machine& machine = BuiltMachine();
  const int64_t now = kStart + 100;
  machine.SetSimTime(now);
  Lot* processing = NewLot("PROC", step1_);
  Lot* loading = NewLot("LOAD", step1_);
  Lot* unloading = NewLot("UNLOAD", step1_);
  Lot* waiting = NewLot("WAIT", step1_);
  // These events name only the second chamber while the interruption names both, so the rejoin
  // shows which of the two masks it took.
  SimEvent* interval = Completion(machine, MACH_INTERVAL_COMPLETE_EVENT, processing, now + 50,
                                  kSecondChamber);
  SimEvent* completion = Completion(machine, LOT_COMPLETE_PROCESS_EVENT, processing, now + 90,
                                    kSecondChamber);
  // The list entries carry no chambers, so a mask found in their rejoins can only come from the
  // interruption.
  machine.AddPendingLoadLot(loading, Machine::kNoChamberMask);
  machine.AddPendingProcessLot(waiting, Machine::kNoChamberMask);
  machine.AddPendingUnloadLot(unloading, Machine::kNoChamberMask);

  // Both events are cancelled and the load and process lists emptied, but the lot waiting to
  // unload stays, as its processing is over.
  machine.CancelLotEvents(kTwoChambers);
  EXPECT_TRUE(interval->isCancelled());
  EXPECT_TRUE(completion->isCancelled());
  EXPECT_EQ(machine.CountPendingLoadLots(), 0);
  EXPECT_EQ(machine.CountPendingProcessLots(), 0);
  EXPECT_EQ(machine.CountPendingUnloadLots(), 1);
  EXPECT_TRUE(machine.GetLotPendingEvents(processing).empty());

  // The defaulted comparison lets whole vectors be compared at once. The flag is 0 for the lot
  // still waiting to load and 1 for the lots in process or waiting to process. PROC had two events
  // and must still rejoin only once.
  struct Rejoin {
    std::string lot;
    int flag;
    std::string mask;
    bool operator==(const Rejoin&) const = default;
  };
  std::vector<Rejoin> rejoins;
  for (const SimEvent* ev : TakeEvents(LOT_REJOIN_QUEUE_EVENT)) {
    EXPECT_EQ(ev->time, now);
    const LotRejoinData& data = ev->as<LotRejoinData>();
    rejoins.push_back({data.lot->GetName(), data.flag, ev->GetRejoinText()});
  }
  // Event order: by lot id; the lot in process keeps the mask its events
  // carried, the lot waiting to process gets the interruption's.
  const std::vector<Rejoin> expected = {
      {"PROC", 1, kSecondChamber}, {"LOAD", 0, kTwoChambers}, {"WAIT", 1, kTwoChambers}};
  EXPECT_EQ(rejoins, expected);
}

TEST_F(MachineDownsTest, InterruptionStopsOnAnEventItCannotCancel) {
  Build();
  Machine& machine = BuiltMachine();
  Lot* lot = NewLot("L1", step1_);
  // The event is registered with the machine but not scheduled, since the interruption finds
  // events through the lot. An unload completion found there stops the run, whereas an entry in
  // the unload list is simply left alone.
  SimEvent* unload = machine.createEvent(LOT_COMPLETE_UNLOAD_EVENT, kStart + 10, &machine);
  unload->SetUnloadData(nullptr, lot);
  machine.AddLotPendingEvent(lot, unload);
  testing::internal::CaptureStdout();
  EXPECT_THROW(machine.CancelLotEvents(Machine::kNoChamberMask), RunStop);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "uncancellable event 41\n");
}

// A cluster tool as the re-timing sees it: the chambers free now are given,
// every release is remembered.
class ChamberTool : public UnitProcessor {
 public:
  ChamberTool(Equipment* equipment, const RunServices& services)
      : UnitProcessor(equipment, services) {}
  ChamberMask GetAvailableChamberMask(const EquipmentGroup*) const override { return free_; }
  ChamberMask GetEquipmentGroupChamberMask(const EquipmentGroup*) const override {
    return usable_;
  }
  // These overrides only log the masks, so a test sees each call and its order, and a repeated
  // release for one lot shows as an extra entry.
  void ReleaseChambers(ChamberMask mask) override { released_.push_back(mask.ToText()); }
  void OccupyChambers(ChamberMask mask) override { occupied_.push_back(mask.ToText()); }

  ChamberMask free_ = ChamberMask::FromText(kTwoChambers);
  // Starts empty; only the case in which a lot gains a chamber sets it to both chambers.
  ChamberMask usable_;
  std::vector<std::string> released_;
  std::vector<std::string> occupied_;
};

TEST_F(MachineDownsTest, LosingOneOfTwoChambersHalvesTheRateAndDoublesTheTimeLeft) {
  for (int position = 1; position <= 2; ++position) {
    auto* chamber = new Chamber("C" + std::to_string(position), equipment_, position);
    Model().AddChamber(chamber);
    equipment_->SetChamber(chamber);
  }
  BuildWithRoomForOneMore();
  ChamberTool tool(equipment_, manager_->Services());
  LPManager::add_simObj(&tool);
  const int64_t now = kStart + 1000;
  tool.SetSimTime(now);
  Lot* lot = NewLot("L1", step1_);
  Lot* kept = NewLot("KEEP", step1_);
  // With both chambers at rate 1.0 the lot has 100 s to its interval end and 300 s to its
  // completion. On one chamber the rate is 0.5, so these become 200 s and 600 s.
  SimEvent* interval = Completion(tool, MACH_INTERVAL_COMPLETE_EVENT, lot, now + 100, kTwoChambers);
  SimEvent* completion =
      Completion(tool, LOT_COMPLETE_PROCESS_EVENT, lot, now + 300, kTwoChambers);
  // This lot is passed to the re-timing as the one to leave out, so its event must survive
  // unchanged although it names both chambers.
  SimEvent* untouched = Completion(tool, LOT_COMPLETE_PROCESS_EVENT, kept, now + 50, kTwoChambers);

  tool.free_ = ChamberMask::FromText(kFirstChamber);
  tool.RescheduleLotEvents(kept);

  EXPECT_TRUE(interval->isCancelled());
  EXPECT_TRUE(completion->isCancelled());
  EXPECT_FALSE(untouched->isCancelled());
  // Only the difference between the held and the free mask is released, and once for the lot
  // although two events carried it.
  EXPECT_EQ(tool.released_, std::vector<std::string>{kSecondChamber});
  EXPECT_TRUE(tool.occupied_.empty());
  // Events of a lot in process are replaced, not moved: the old ones are cancelled and new ones
  // registered in their place, so pointers to the old ones no longer show the lot's times.
  std::vector<SimEvent*> live = tool.GetLotPendingEvents(lot);
  ASSERT_EQ(live.size(), 2u);
  EXPECT_EQ(live[0]->type, MACH_INTERVAL_COMPLETE_EVENT);
  EXPECT_EQ(live[0]->time, now + 200);
  EXPECT_EQ(live[1]->type, LOT_COMPLETE_PROCESS_EVENT);
  EXPECT_EQ(live[1]->time, now + 600);
  for (const SimEvent* ev : live) {
    EXPECT_EQ(ev->GetIntervalText(), kFirstChamber);
    EXPECT_DOUBLE_EQ(ev->as<LotProcessData>().rate, 0.5);
  }
  // The two are the kept lot's completion at now + 50 and the new one at now + 600. The cancelled
  // completion must have left the list, or there would be three.
  EXPECT_EQ(tool.CountProcessEvents(), 2u);
  EXPECT_EQ(tool.FirstProcessEvent(), untouched);
  EXPECT_EQ(RecordsOfType(StatEventType::UPDATE_CHAMBER_STR_EVENT).size(), 1u);
  // The free time has to reach at least the new interval end, now + 200; a later value is
  // accepted.
  EXPECT_EQ(FactoryState::Get()->GetStoredEquipmentFreeTime(equipment_) >= now + 200, true);
}

// A lot holds its chambers from its start on. Before its processing its use
// counts follow the chambers it loses or gains, once for the lot however
// many lists and events show it, and without chamber records; a lot that no
// chamber can run any more goes back with the chambers it held.
TEST_F(MachineDownsTest, ALotNotYetProcessingMovesItsUseCountsOnce) {
  const char* none = Machine::kNoChamberMask.c_str();
  struct Case {
    const char* name;
    const char* held;
    bool loading;  // a load event carries the mask
    bool to_load;
    bool to_process;
    const char* free;
    const char* usable;
    std::vector<std::string> released;
    std::vector<std::string> occupied;
    const char* after;  // the mask it keeps; null: sent back
  };
  // The fourth row shows one mask in three places and still expects a single release. The last row
  // expects neither release nor occupation, as the held mask goes out with the rejoin event
  // instead.
  const Case cases[] = {
      {"waiting to load, loses C2", kTwoChambers, false, true, false, kFirstChamber, none,
       {kSecondChamber}, {}, kFirstChamber},
      {"loading, loses C2", kTwoChambers, true, false, false, kFirstChamber, none,
       {kSecondChamber}, {}, kFirstChamber},
      {"waiting to process, loses C2", kTwoChambers, false, false, true, kFirstChamber, none,
       {kSecondChamber}, {}, kFirstChamber},
      {"loading and on both lists, loses C2", kTwoChambers, true, true, true, kFirstChamber, none,
       {kSecondChamber}, {}, kFirstChamber},
      {"waiting to process, takes C2", kFirstChamber, false, false, true, kTwoChambers,
       kTwoChambers, {}, {kSecondChamber}, kTwoChambers},
      {"loading, keeps both", kTwoChambers, true, false, false, kTwoChambers, none, {}, {},
       kTwoChambers},
      {"loading, no chamber left", kTwoChambers, true, false, true, none, none, {}, {}, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The framework sets the fixture up once per test, so each row resets it by hand to start with
    // a new model, empty event lists and no records. The previous row's tool is already gone, as
    // it lives inside the loop body.
    TearDown();
    SetUp();
    for (int position = 1; position <= 2; ++position) {
      auto* chamber = new Chamber("C" + std::to_string(position), equipment_, position);
      Model().AddChamber(chamber);
      equipment_->SetChamber(chamber);
    }
    BuildWithRoomForOneMore();
    ChamberTool tool(equipment_, manager_->Services());
    LPManager::add_simObj(&tool);
    tool.SetSimTime(kStart + 1000);
    Lot* lot = NewLot("L1", step1_);
    SimEvent* load = nullptr;
    if (c.loading) {
      load = tool.createEvent(LOT_COMPLETE_LOAD_EVENT, kStart + 1300, &tool);
      load->SetLoadData(nullptr, lot, c.held);
      SimObj::schedule(load);
      tool.AddLotPendingEvent(lot, load);
    }
    if (c.to_load) tool.AddPendingLoadLot(lot, c.held);
    if (c.to_process) tool.AddPendingProcessLot(lot, c.held);
    tool.free_ = ChamberMask::FromText(c.free);
    tool.usable_ = ChamberMask::FromText(c.usable);

    // Null leaves no lot out of the re-timing.
    tool.RescheduleLotEvents(nullptr);

    EXPECT_EQ(tool.released_, c.released);
    EXPECT_EQ(tool.occupied_, c.occupied);
    EXPECT_TRUE(RecordsOfType(StatEventType::UPDATE_CHAMBER_STR_EVENT).empty());
    EXPECT_TRUE(RecordsOfType(StatEventType::CONSUME_EXTRA_CHAMBER_EVENT).empty());
    if (c.after != nullptr) {
      if (c.loading) {
        // The load event itself gets the new mask, unlike the completions of a lot in process,
        // which are cancelled and replaced.
        EXPECT_EQ(load->GetLoadText(), c.after);
      }
      if (c.to_load) {
        EXPECT_EQ(tool.GetLoadChamberMask(lot), c.after);
      }
      if (c.to_process) {
        EXPECT_EQ(tool.GetProcessChamberMask(lot), c.after);
      }
    } else {
      EXPECT_EQ(tool.CountPendingLoadLots() + tool.CountPendingProcessLots(), 0);
    }
    const std::vector<SimEvent*> rejoins = TakeEvents(LOT_REJOIN_QUEUE_EVENT);
    // A lot sent back rejoins once, although the last row shows it both in a load event and in the
    // process list.
    ASSERT_EQ(rejoins.size(), c.after == nullptr ? 1u : 0u);
    if (c.after == nullptr) {
      EXPECT_EQ(rejoins[0]->GetRejoinText(), c.held);
    }
  }
}

TEST_F(MachineDownsTest, LosingEveryChamberSendsTheLotBack) {
  auto* chamber = new Chamber("C1", equipment_, 1);
  Model().AddChamber(chamber);
  equipment_->SetChamber(chamber);
  BuildWithRoomForOneMore();
  ChamberTool tool(equipment_, manager_->Services());
  LPManager::add_simObj(&tool);
  tool.SetSimTime(kStart + 1000);
  Lot* lot = NewLot("L1", step1_);
  SimEvent* completion =
      Completion(tool, LOT_COMPLETE_PROCESS_EVENT, lot, kStart + 1300, kFirstChamber);
  // An empty mask leaves nothing to process on, so the completion is cancelled without a
  // successor. The rejoin has flag 1, as the lot was in process, and names the chamber it held,
  // not the empty mask.
  tool.free_ = ChamberMask();
  tool.RescheduleLotEvents(nullptr);
  EXPECT_TRUE(completion->isCancelled());
  EXPECT_TRUE(tool.GetLotPendingEvents(lot).empty());
  std::vector<SimEvent*> rejoins = TakeEvents(LOT_REJOIN_QUEUE_EVENT);
  ASSERT_EQ(rejoins.size(), 1u);
  EXPECT_EQ(rejoins[0]->as<LotRejoinData>().flag, 1);
  EXPECT_EQ(rejoins[0]->GetRejoinText(), kFirstChamber);
}

}  // namespace

}  // namespace machine_downs_test
