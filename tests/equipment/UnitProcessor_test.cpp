// The unit equipment model: lots started one interval apart up to the
// capacity, the queue walk (operator factor, minimum queue time), the
// capacity errors and the start-of-run lots.
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "MachineTestSupport.h"
#include "control/MachineSet.h"
#include "equipment/UnitProcessor.h"
#include "kernel/RunStop.h"
#include "model/OperatorGroup.h"
#include "model/OutputSwitches.h"
#include "model/Shift.h"
#include "model/WipLot.h"
#include "services/MachineStates.h"
#include "stats/StatManager.h"
#include "stats/StatRecordDemand.h"
#include "stats/TraceManager.h"

namespace unit_processor_test {

namespace {

class UnitProcessorTest : public MachineTest {
 protected:
  UnitProcessor& Unit() { return static_cast<UnitProcessor&>(BuiltMachine()); }

  // (lot, time) of every process start of step S1.
  std::vector<std::pair<int, int64_t>> ProcessStartsAtStep1() const {
    std::vector<std::pair<int, int64_t>> starts;
    for (const StatRecord* r : RecordsOfType(StatEventType::LOT_START_PROCESS_EVENT)) {
      if (r->step_id_ == step1_->GetId()) starts.emplace_back(r->lot_id_, r->time_);
    }
    return starts;
  }
};

TEST_F(UnitProcessorTest, LotsStartOneIntervalApartUpToTheCapacity) {
  equipment_->SetCapacity(3);
  SetStepTimes(step1_, 3600, 600);
  SetStepTimes(step2_, 3600, 600);
  Build();
  std::vector<Lot*> lots;
  for (int i = 0; i < 5; ++i) lots.push_back(QueueLot("L" + std::to_string(i), step1_, kStart));

  RunMachineUntil(kStart, kStart + 3600);

  // Three in process after 20 minutes; the fourth waits for the first to
  // complete although the third interval ended at +1800.
  EXPECT_EQ(ProcessStartsAtStep1(), (std::vector<std::pair<int, int64_t>>{
                                        {lots[0]->GetId(), kStart},
                                        {lots[1]->GetId(), kStart + 600},
                                        {lots[2]->GetId(), kStart + 1200},
                                        {lots[3]->GetId(), kStart + 3600}}));
  EXPECT_EQ(Unit().GetFreeCapacity(), 0);
  EXPECT_FALSE(Unit().IsIdle());
}

TEST_F(UnitProcessorTest, VirtualBatchingStartsTheLotsOfARunEarlierButAfterItsLast) {
  // Interval 600 s; of each run of `count` lots in a row every lot but the
  // last lets the next start `reduction` seconds earlier.
  const struct {
    const char* name;
    int count;
    int64_t reduction;
    std::vector<int64_t> starts;  // after kStart, lot by lot
  } cases[] = {
      {"off", 0, 0, {0, 600, 1200, 1800, 2400}},
      {"runs of 3, 240 s", 3, 240, {0, 360, 720, 1320, 1680}},
      {"runs of 2, more than the interval", 2, 900, {0, 0, 600, 600, 1200}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TearDown();
    SetUp();
    equipment_->SetCapacity(5);
    if (c.count > 0) equipment_->SetVirtualBatching(c.count, c.reduction);
    SetStepTimes(step1_, 3600, 600);
    SetStepTimes(step2_, 3600, 600);
    Build();
    std::vector<Lot*> lots;
    for (int i = 0; i < 5; ++i) lots.push_back(QueueLot("L" + std::to_string(i), step1_, kStart));
    RunMachineUntil(kStart, kStart + 3000);
    std::vector<std::pair<int, int64_t>> expected;
    for (size_t i = 0; i < lots.size(); ++i)
      expected.emplace_back(lots[i]->GetId(), kStart + c.starts[i]);
    EXPECT_EQ(ProcessStartsAtStep1(), expected);
  }
}

TEST_F(UnitProcessorTest, CapacityOneWaitsForTheProcessNotTheInterval) {
  equipment_->SetCapacity(1);
  SetStepTimes(step1_, 3600, 600);
  SetStepTimes(step2_, 3600, 600);
  Build();
  Lot* first = QueueLot("A", step1_, kStart);
  Lot* second = QueueLot("B", step1_, kStart);
  RunMachineUntil(kStart, kStart + 3600);
  EXPECT_EQ(ProcessStartsAtStep1(), (std::vector<std::pair<int, int64_t>>{
                                        {first->GetId(), kStart}, {second->GetId(), kStart + 3600}}));
}

TEST_F(UnitProcessorTest, OneLotPassesLoadProcessAndUnloadInOrder) {
  SetStepTimes(step1_, 3600, 600);
  SetStepTimes(step2_, 3600, 600);
  Build();
  Lot* lot = QueueLot("A", step1_, kStart);
  RunMachineUntil(kStart, kStart + 3600);

  std::vector<std::pair<StatEventType, int64_t>> life;
  for (const StatRecord* r : Records()) {
    if (r->lot_id_ != lot->GetId() || r->step_id_ != step1_->GetId()) continue;
    switch (r->type_) {
      case StatEventType::LOT_WAIT_OPERATOR_LOAD_EVENT:
      case StatEventType::LOT_START_LOAD_EVENT:
      case StatEventType::LOT_COMPLETE_LOAD_EVENT:
      case StatEventType::LOT_START_PROCESS_EVENT:
      case StatEventType::MACH_INTERVAL_COMPLETE_EVENT:
      case StatEventType::LOT_COMPLETE_PROCESS_EVENT:
      case StatEventType::LOT_START_UNLOAD_EVENT:
      case StatEventType::LOT_COMPLETE_UNLOAD_EVENT:
        life.emplace_back(r->type_, r->time_);
        break;
      default:
        break;
    }
  }
  using T = StatEventType;
  EXPECT_EQ(life, (std::vector<std::pair<StatEventType, int64_t>>{
                      {T::LOT_WAIT_OPERATOR_LOAD_EVENT, kStart},
                      {T::LOT_START_LOAD_EVENT, kStart},
                      {T::LOT_COMPLETE_LOAD_EVENT, kStart},
                      {T::LOT_START_PROCESS_EVENT, kStart},
                      {T::MACH_INTERVAL_COMPLETE_EVENT, kStart + 600},
                      {T::LOT_COMPLETE_PROCESS_EVENT, kStart + 3600},
                      {T::LOT_START_UNLOAD_EVENT, kStart + 3600},
                      {T::LOT_COMPLETE_UNLOAD_EVENT, kStart + 3600}}));
  EXPECT_TRUE(lot->IsStepDone());
}

TEST_F(UnitProcessorTest, OperatorFactorPassesOverTheHeadOfTheQueueButNeverItsLastLot) {
  // Lots of one hour queued together on a tool of capacity 1 (which also
  // runs their next step), loaded by operators whose compliance in the
  // running shift is `factor`. Every lot starts in the end: the last lot of
  // a walk is never passed over, so the head is taken once it is alone.
  const struct {
    const char* name;
    double factor;
    int lots;
    std::vector<int> order;  // indexes of the lots, in their start order
  } cases[] = {
      {"0.5 over 4 lots: the third first, the head last", 0.5, 4, {2, 3, 1, 0}},
      {"0.5 over a lone lot", 0.5, 1, {0}},
      {"0.2 over 2 lots: the second, then the head", 0.2, 2, {1, 0}},
      {"factor 1: the ranked order", 1.0, 3, {0, 1, 2}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TearDown();
    SetUp();
    const auto [operators, shift] = AddLoadOperators(c.factor);
    equipment_->SetCapacity(1);
    SetStepTimes(step1_, 3600, 600);
    SetStepTimes(step2_, 3600, 600);
    ManufManager& manager = Build();
    manager.StartShift(shift, operators, 5);
    ASSERT_DOUBLE_EQ(manager.GetOperatorFactor(equipment_), c.factor);

    std::vector<Lot*> lots;
    for (int i = 0; i < c.lots; ++i) lots.push_back(QueueLot("L" + std::to_string(i), step1_, kStart));
    RunMachineUntil(kStart, kStart + 12 * 3600);

    std::vector<int> expected, started;
    for (int index : c.order) expected.push_back(lots[static_cast<size_t>(index)]->GetId());
    for (const auto& [lot, time] : ProcessStartsAtStep1()) started.push_back(lot);
    EXPECT_EQ(started, expected);
  }
}

// With no shift in force only the default operator group can take a step,
// and only on a tool that names no operator group: this one keeps its lot
// waiting for the load.
TEST_F(UnitProcessorTest, ALoadWaitsWithoutAShiftWhenTheToolNamesOperatorGroups) {
  auto* operators = new OperatorGroup("OP1");
  Model().AddOperatorGroup(operators);
  auto* shift = new Shift("DAY", kStart, kStart + kDay);
  Model().AddShift(shift);
  operators->AddShift(shift, 5, 1.0);
  Model().SetShiftOperator(OPERATOR_LOAD, shift, equipment_, operators);
  equipment_->SetOperatorNeeds(operators, 0.5, 1, 0, 0, 0, 0, Equipment::kUnlimited);
  SetStepTimes(step1_, 3600, 600);
  Build();
  Lot* lot = QueueLot("A", step1_, kStart);
  Unit().SetSimTime(kStart);
  Unit().DispatchAndStart();
  Unit().endOfStep();
  Unit().endOfStep();
  EXPECT_EQ(Unit().GetPendingLoadLots(), std::vector<Lot*>{lot});
  EXPECT_NE(lot->GetEquipmentState(), Lot::STATE_LOADING);
}

TEST_F(UnitProcessorTest, MinimumQueueTimeSkipsTheLotThatArrivedTooLate) {
  step1_->SetMinimumWait(1800);
  SetStepTimes(step1_, 3600, 600);
  Build();
  const int64_t now = kStart + 3600;
  Lot* early = QueueLot("EARLY", step1_, now - 600);
  Lot* waited = QueueLot("WAITED", step1_, now - 1800);
  Unit().SetSimTime(now);
  Unit().DispatchAndStart();
  EXPECT_EQ(Unit().GetPendingLoadLots(), std::vector<Lot*>{waited});
  EXPECT_TRUE(FactoryState::Get()->IsLotInGroupQueue(early));
}

TEST_F(UnitProcessorTest, AnIdleToolStartsALotOnceItsMinimumQueueTimeIsOver) {
  // Nothing else happens on the tool: the skipped lot must not wait forever.
  step1_->SetMinimumWait(1800);
  SetStepTimes(step1_, 3600, 600);
  Build();
  Lot* lot = QueueLot("L", step1_, kStart);
  RunMachineUntil(kStart, kStart + 3600);
  EXPECT_EQ(ProcessStartsAtStep1(),
            (std::vector<std::pair<int, int64_t>>{{lot->GetId(), kStart + 1800}}));
}

// A lot loaded before its setup ends waits on the pending process list.
// Only the tool's own setup completion can free it, so meanwhile the tool
// keeps out of its group's wake-ups (quiet, not ready); the completion must
// make it work again, or the lot would never start.
TEST_F(UnitProcessorTest, ALotWaitingForItsSetupLeavesTheToolQuietUntilTheSetupEnds) {
  equipment_->SetCapacity(1);
  SetStepTimes(step1_, 3600, 600);
  NeedASetupChange(step1_, 600);
  ManufManager& manager = Build();
  Lot* lot = QueueLot("A", step1_, kStart);

  // The run stops at the first event after its end, which it drops: a
  // signal of the group's is that event, so the setup's completion stays.
  MachineSet* set = manager.GetMachineSet(group_->GetId());
  SimEvent* stop = set->createEvent("test", SIGNAL_SIMOBJ_EVENT, kStart + 301, set->getId());
  stop->SetValueData(kStart + 301);
  SimObj::schedule(stop);
  RunMachineUntil(kStart, kStart + 300);
  ASSERT_EQ(Unit().GetPendingProcessLots(), std::vector<Lot*>{lot});
  ASSERT_FALSE(Unit().IsSetupDone(lot));
  EXPECT_TRUE(Unit().GetServices().states->IsQuiet(equipment_->GetId()));
  EXPECT_FALSE(manager.IsReady(Unit().getId()));

  LPManager::setEndTime(kStart + 3600);
  LPManager::run();
  EXPECT_EQ(ProcessStartsAtStep1(),
            (std::vector<std::pair<int, int64_t>>{{lot->GetId(), kStart + 600}}));
}

// A setup of no time that meets no other setup opens and closes the
// equipment's wait interval at one instant: when the records are read as
// keys alone, neither is written; otherwise both are.
TEST_F(UnitProcessorTest, ASetupOfNoTimeWritesNoSetupRecordsWhenOnlyTheirKeysAreRead) {
  struct Case {
    const char* name;
    int64_t setup_seconds;
    bool equipment_output;  // the setup records are then read as keys alone
    std::string records;    // setup records as "start@offset end@offset"
  };
  const Case cases[] = {
      {"no time, keys only", 0, true, ""},
      {"ten minutes, keys only", 600, true, "106@0 107@600"},
      {"no time, whole records", 0, false, "106@0 107@0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TearDown();
    SetUp();
    equipment_->SetCapacity(1);
    SetStepTimes(step1_, 3600, 600);
    NeedASetupChange(step1_, c.setup_seconds);
    Build();
    TraceManager& trace = TraceManager::GetInstance();
    if (c.equipment_output) {
      StatManager::ResetForTests(folder_.Path());
      StatManager::GetInstance().EnableOutput(SWITCH_STAT_EQPT);
      trace.SetRecordDemand(StatRecordDemand::Of(StatManager::GetInstance()));
    }
    QueueLot("A", step1_, kStart);
    RunMachineUntil(kStart, kStart + 1800);

    std::string records;
    for (const StatRecord* r : Records()) {
      if (r->type_ != StatEventType::MACH_START_SETUP_EVENT &&
          r->type_ != StatEventType::MACH_COMPLETE_SETUP_EVENT)
        continue;
      if (!records.empty()) records += ' ';
      records += std::string(StatEventTypeName(r->type_)).substr(0, 3) + "@" +
                 std::to_string(r->time_ - kStart);
    }
    EXPECT_EQ(records, c.records);
  }
}

// With the equipment statistics on, the queue end of the lot a ranking
// starts carries the ranking's queue length, and the ranking writes no
// record of its own.
TEST_F(UnitProcessorTest, TheQueueEndOfTheLotStartedCarriesTheDispatchDecision) {
  equipment_->SetCapacity(1);
  SetStepTimes(step1_, 3600, 600);
  Build();
  StatManager::ResetForTests(folder_.Path());
  StatManager::GetInstance().EnableOutput(SWITCH_STAT_EQPT);
  TraceManager::GetInstance().SetRecordDemand(StatRecordDemand::Of(StatManager::GetInstance()));
  QueueLot("A", step1_, kStart);
  QueueLot("B", step1_, kStart);
  RunMachineUntil(kStart, kStart + 7200);

  std::string records;
  for (const StatRecord* r : Records()) {
    std::string record;
    if (r->type_ == StatEventType::START_DISPATCH_CALC_EVENT) {
      record = "D" + std::to_string(static_cast<int>(r->counter_value_));
    } else if (r->type_ == StatEventType::LOT_WAIT_OPERATOR_LOAD_EVENT) {
      record = "Q";
      if (r->counter_value_ >= 0.0) record += std::to_string(static_cast<int>(r->counter_value_));
    } else {
      continue;
    }
    if (!records.empty()) records += ' ';
    records += record + "@" + std::to_string(r->time_ - kStart);
  }
  EXPECT_EQ(records, "Q2@0 Q1@3600 Q1@7200");
}

TEST_F(UnitProcessorTest, CapacityErrorsStopTheRun) {
  equipment_->SetCapacity(1);
  Build();
  testing::internal::CaptureStdout();
  EXPECT_THROW(Unit().ReleaseCapacity(), RunStop);
  EXPECT_NE(testing::internal::GetCapturedStdout().find(
                " capacity for E1 greater than org (ReleaseCapacity) "),
            std::string::npos);

  Unit().ConsumeCapacity();
  testing::internal::CaptureStdout();
  EXPECT_THROW(Unit().ConsumeCapacity(), RunStop);
  EXPECT_NE(testing::internal::GetCapturedStdout().find(
                "no capacity for consumption ConsumeCapacity E1"),
            std::string::npos);
}

class UnitProcessorWipTest : public UnitProcessorTest {
 protected:
  WipLot* Row(const std::string& name, int64_t process_start) {
    rows_.push_back(std::make_unique<WipLot>(fab_, name, nullptr, process_start - kDay,
                                             process_start + 10 * kDay, process_start - 600,
                                             process_start, process_start, 25, step1_,
                                             equipment_, WipLotState::InProcess));
    return rows_.back().get();
  }
  std::set<EquipmentGroup*, RecordIdLess> Groups() const { return {group_}; }

  std::vector<std::unique_ptr<WipLot>> rows_;
};

TEST_F(UnitProcessorWipTest, SecondLotBeyondCapacityIsRequeuedToItsGroup) {
  equipment_->SetCapacity(1);
  SetStepTimes(step1_, 3600, 600);
  ManufManager& manager = Build();
  Lot* placed = NewLot("P", step1_);
  Lot* requeued = NewLot("Q", step1_);
  // Started two days before the run: completes at the run's start.
  Unit().AddInitialWip(Row("P", kStart - 2 * kDay), placed);
  Unit().AddInitialWip(Row("Q", kStart - 600), requeued);

  testing::internal::CaptureStdout();
  Unit().LoadInitialWip(Groups());
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_NE(out.find("WIP DATA_ERROR: Not enough capacity for lot/unit equipment: E1"),
            std::string::npos);
  EXPECT_NE(out.find("WIP not able to process at equipment E1, requeue wip: " +
                     std::to_string(requeued->GetId())),
            std::string::npos);
  EXPECT_EQ(out.find("requeue wip: " + std::to_string(placed->GetId())), std::string::npos);

  // The requeued lot is on its way to G1 at the start; nothing is lost.
  EXPECT_TRUE(manager.HasPendingLotEvents(requeued, LOT_TO_MACHSET_EVENT));
  const FactoryState::EquipmentLots& processing =
      FactoryState::Get()->ViewProcessingLots(equipment_);
  EXPECT_EQ(std::vector<Lot*>(processing.begin(), processing.end()), std::vector<Lot*>{placed});
  EXPECT_EQ(placed->GetProcessStartTime(), kStart - 2 * kDay);
  EXPECT_EQ(Unit().GetFreeCapacity(), 0);
  // Past its process start the lot keeps no setup-done mark, which would
  // outlive it once it leaves the factory.
  EXPECT_FALSE(Unit().IsSetupDone(placed));

  std::vector<std::pair<uint32_t, int64_t>> events;
  std::vector<SimEvent*> arrivals;
  while (!PriorityQ::isEmpty()) {
    SimEvent* ev = PriorityQ::removeTop();
    if (ev->type == LOT_TO_MACHSET_EVENT) {
      EXPECT_EQ(ev->as<LotToMachSetData>().lot, requeued);
      EXPECT_EQ(ev->time, kStart);
      EXPECT_EQ(ev->targetId, manager.GetMachineSet(group_->GetId())->getId());
    }
    if (ev->type == LOT_COMPLETE_PROCESS_EVENT || ev->type == MACH_INTERVAL_COMPLETE_EVENT) {
      events.emplace_back(ev->type, ev->time);
    }
  }
  // Both the interval and the completion are at the start, never before it.
  EXPECT_EQ(events, (std::vector<std::pair<uint32_t, int64_t>>{
                        {MACH_INTERVAL_COMPLETE_EVENT, kStart},
                        {LOT_COMPLETE_PROCESS_EVENT, kStart}}));
}

// A lot still loading at the run's start (a snapshot) starts to process
// after it: its process start is written then, not at the run's start.
TEST_F(UnitProcessorWipTest, ProcessStartIsWrittenAtTheRowsStartWhenThatIsLater) {
  SetStepTimes(step1_, 3600, 600);
  Build();
  StatManager::ResetForTests(folder_.Path());
  StatManager::GetInstance().EnableOutput(SWITCH_STAT_LOTEVENT);
  TraceManager::GetInstance().SetRecordDemand(StatRecordDemand::Of(StatManager::GetInstance()));
  Lot* before = NewLot("B", step1_);
  Lot* after = NewLot("A", step1_);
  Unit().AddInitialWip(Row("B", kStart - 600), before);
  Unit().AddInitialWip(Row("A", kStart + 900), after);
  Unit().SetSimTime(kStart);
  Unit().LoadInitialWip(Groups());
  std::map<std::string, int64_t> starts;
  for (const StatRecord* r : Records()) {
    if (r->type_ == StatEventType::LOT_START_PROCESS_EVENT) {
      starts[r->lot_id_ == before->GetId() ? "B" : "A"] = r->time_ - kStart;
    }
  }
  EXPECT_EQ(starts, (std::map<std::string, int64_t>{{"A", 900}, {"B", 0}}));
}

TEST_F(UnitProcessorWipTest, DownEquipmentRequeuesAllItsLots) {
  SetStepTimes(step1_, 3600, 600);
  ManufManager& manager = Build();
  manager.SetEquipmentState(equipment_, 3);
  Lot* lot = NewLot("P", step1_);
  Unit().AddInitialWip(Row("P", kStart - 60), lot);
  testing::internal::CaptureStdout();
  Unit().LoadInitialWip(Groups());
  EXPECT_NE(testing::internal::GetCapturedStdout().find("requeue wip: " +
                                                        std::to_string(lot->GetId())),
            std::string::npos);
  EXPECT_TRUE(manager.HasPendingLotEvents(lot, LOT_TO_MACHSET_EVENT));
  EXPECT_EQ(Unit().GetFreeCapacity(), equipment_->GetCapacity());
}

}  // namespace

}  // namespace unit_processor_test
