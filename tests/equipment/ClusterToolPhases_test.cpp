// The phase starts of a cluster tool: loads, processes and unloads begin in
// the tool's end of the instant when operators are free, the processing is
// timed by the operating mode of the lot's chambers, and the usage counters
// advance at each processing start.
#include <string>
#include <vector>

#include "ClusterTestSupport.h"
#include "kernel/run/ManufManager.h"

namespace cluster_tool_phases_test {

namespace {

using ClusterToolPhasesTest = ClusterPhaseTest;

// P 3600 s and Iv 3000 s at efficiency 1.
TEST_F(ClusterToolPhasesTest, ProcessingIsTimedByTheModeOfTheChambers) {
  struct Case {
    const char* name;
    const char* mask;
    bool resume;
    bool preemption;
    double remaining;
    int64_t process_end;
    int64_t interval_end;
  };
  const Case cases[] = {
      {"all chambers, factor 1.0", kAll, false, false, 1.0, 3600, 3000},
      {"two chambers, factor 0.8", kFirstTwo, false, false, 1.0, 4500, 3750},
      {"a remaining share counts only with RESUME_PTIME", kFirstTwo, false, false, 0.5, 4500,
       3750},
      {"resumed at half, factor 0.8", kFirstTwo, true, false, 0.5, 2250, 1875},
      {"resumed at half, pre-empting: the served interval counts", kAll, true, true, 0.5, 1800,
       1200},
      {"resumed at half, not pre-empting", kAll, true, false, 0.5, 1800, 1500},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TearDown();
    SetUp();
    equipment_->SetResumeProcessTime(c.resume);
    equipment_->SetPreemption(c.preemption);
    BuildTool();
    Lot* lot = LoadedLot("L1", c.mask);
    lot->SetRemainingFraction(c.remaining);
    EndInstantAt(kStart);

    EXPECT_EQ(EventTimes(LOT_COMPLETE_PROCESS_EVENT), std::vector<int64_t>{kStart + c.process_end});
    EXPECT_EQ(EventTimes(MACH_INTERVAL_COMPLETE_EVENT),
              std::vector<int64_t>{kStart + c.interval_end});
    EXPECT_EQ(lot->GetEquipmentState(), Lot::STATE_PROCESSING);
    EXPECT_EQ(Tool().CountPendingProcessLots(), 0);
    const std::vector<const StatRecord*> starts =
        RecordsOfType(StatEventType::LOT_START_PROCESS_EVENT);
    ASSERT_EQ(starts.size(), 1u);
    EXPECT_EQ(starts[0]->lot_id_, lot->GetId());
  }
}

TEST_F(ClusterToolPhasesTest, ProcessingWaitsForTheSetupToEnd) {
  BuildTool();
  Lot* lot = StartedLot("L1", kAll);
  Tool().RemovePendingLoadLot(lot);
  Tool().AddPendingProcessLot(lot, kAll);  // loaded, its setup still running
  EndInstantAt(kStart);
  EXPECT_TRUE(EventTimes(LOT_COMPLETE_PROCESS_EVENT).empty());
  EXPECT_EQ(Tool().CountPendingProcessLots(), 1);
}

// A group with one operator on duty; each load takes 600 s and books its
// operators for a quarter of it.
TEST_F(ClusterToolPhasesTest, LoadsWaitForOperatorsAndBookThemForTheirShare) {
  struct Case {
    const char* name;
    int needed;
    std::vector<int64_t> load_ends;      // after the first end of the instant
    std::vector<int64_t> release_times;  // operators given back
  };
  const Case cases[] = {
      {"one operator needed, one free", 1, {kStart + 600}, {kStart + 150}},
      {"two needed, one free: the lot waits", 2, {}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TearDown();
    SetUp();
    OperatorGroup* group = StaffedGroup(2);
    equipment_->SetOperatorNeeds(group, 0.25, c.needed, 0.0, 0, 0.0, 0, 600);
    BuildTool();
    manager_->StartShift(shift_, group, 2);
    manager_->ConsumeOperator(group, shift_, 1);  // one of the two is busy elsewhere
    StartedLot("L1", kAll);
    EndInstantAt(kStart);
    EXPECT_EQ(EventTimes(LOT_COMPLETE_LOAD_EVENT), c.load_ends);
    EXPECT_EQ(EventTimes(RELEASE_OPERATOR_EVENT), c.release_times);
    EXPECT_EQ(Tool().CountPendingLoadLots(), c.load_ends.empty() ? 1 : 0);
  }
}

TEST_F(ClusterToolPhasesTest, AWaitingLoadStartsInTheInstantItsOperatorsComeBack) {
  OperatorGroup* group = StaffedGroup(2);
  equipment_->SetOperatorNeeds(group, 0.25, 2, 0.0, 0, 0.0, 0, 600);
  ClusterTool& tool = BuildTool();
  RunMachineUntil(kStart, kStart);  // the shift starts with two free
  manager_->ConsumeOperator(group, shift_, 1);
  StartedLot("L1", kAll);
  EndInstantAt(kStart);
  ASSERT_EQ(tool.CountPendingLoadLots(), 1);

  // The busy operator comes back at +100 s.
  SimEvent* back = tool.createEvent(RELEASE_OPERATOR_EVENT, kStart + 100, &tool);
  back->SetReleaseOperatorData(static_cast<Lot*>(nullptr), group, shift_, 1, -1);
  SimObj::schedule(back);
  LPManager::setEndTime(kStart + 100);
  LPManager::run();
  EXPECT_EQ(tool.CountPendingLoadLots(), 0);
  EXPECT_EQ(EventTimes(LOT_COMPLETE_LOAD_EVENT), std::vector<int64_t>{kStart + 700});
}

// Without operator needs a lot passes load, processing and unload on the
// no-operator group and moves on to its next step.
TEST_F(ClusterToolPhasesTest, ALotPassesEveryPhaseWithoutOperators) {
  BuildTool();
  Lot* lot = StartedLot("L1", kAll);
  const int32_t lot_id = lot->GetId();
  RunMachineUntil(kStart, kStart + 3600);  // back in G1 at step 2 then

  std::vector<StatEventType> phases;
  for (const StatRecord* record : Records()) {
    if (record->lot_id_ != lot_id || record->step_id_ != step1_->GetId()) continue;
    switch (record->type_) {
      case StatEventType::LOT_START_LOAD_EVENT:
      case StatEventType::LOT_COMPLETE_LOAD_EVENT:
      case StatEventType::LOT_START_PROCESS_EVENT:
      case StatEventType::MACH_INTERVAL_COMPLETE_EVENT:
      case StatEventType::LOT_COMPLETE_PROCESS_EVENT:
      case StatEventType::LOT_START_UNLOAD_EVENT:
      case StatEventType::LOT_COMPLETE_UNLOAD_EVENT:
        phases.push_back(record->type_);
        break;
      default:
        break;
    }
  }
  EXPECT_EQ(phases, (std::vector<StatEventType>{
                        StatEventType::LOT_START_LOAD_EVENT,
                        StatEventType::LOT_COMPLETE_LOAD_EVENT,
                        StatEventType::LOT_START_PROCESS_EVENT,
                        StatEventType::MACH_INTERVAL_COMPLETE_EVENT,
                        StatEventType::LOT_COMPLETE_PROCESS_EVENT,
                        StatEventType::LOT_START_UNLOAD_EVENT,
                        StatEventType::LOT_COMPLETE_UNLOAD_EVENT,
                    }));
  EXPECT_EQ(lot->GetStepId(), step2_->GetId());
}

// ---------------------------------------------------------------------------
// Usage counters
// ---------------------------------------------------------------------------

TEST_F(ClusterToolPhasesTest, ACounterAtItsLowSpecPlansADownAndStartsAgain) {
  auto* counter = new EquipmentCounter("CNT", equipment_, nullptr, recipe_, 1.0,
                                       EquipmentCounter::kPerWafer, 100, 200, 90, nullptr,
                                       nullptr, 0.0, 0);
  Model().AppendToList(counter);
  equipment_->AddCounter(counter);
  BuildTool();
  LoadedLot("L1", kAll);  // 25 wafers
  EndInstantAt(kStart);

  std::vector<std::pair<StatEventType, double>> seen;
  for (const StatRecord* record : Records()) {
    if (record->type_ == StatEventType::INCREASE_COUNTER_EVENT ||
        record->type_ == StatEventType::COUNTER_TRIGGER_SD_EVENT ||
        record->type_ == StatEventType::COUNTER_TRIGGER_UD_EVENT ||
        record->type_ == StatEventType::RESET_COUNTER_EVENT) {
      seen.emplace_back(record->type_, record->counter_value_);
    }
  }
  EXPECT_EQ(seen, (std::vector<std::pair<StatEventType, double>>{
                      {StatEventType::INCREASE_COUNTER_EVENT, 115.0},
                      {StatEventType::COUNTER_TRIGGER_SD_EVENT, 115.0},
                      {StatEventType::RESET_COUNTER_EVENT, 0.0},
                  }));
  EXPECT_EQ(Tool().GetCounterValue(counter), std::optional<double>(0.0));
}

// A chamber's counter counts only for lots on its chamber, and counters of
// one name share their value.
TEST_F(ClusterToolPhasesTest, ChamberCountersCountForLotsOnTheirChamber) {
  struct Case {
    const char* name;
    const char* mask;
    bool equipment_counter;  // an equipment counter of the same name too
    std::vector<double> values;
  };
  const Case cases[] = {
      {"lot on the chamber", kAll, false, {1.0}},
      {"lot beside the chamber", kFirstTwo, false, {}},
      {"shared with the equipment's counter", kAll, true, {1.0, 2.0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TearDown();
    SetUp();
    if (c.equipment_counter) {
      auto* counter = new EquipmentCounter("CNT", equipment_, nullptr, recipe_, 1.0,
                                           EquipmentCounter::kPerLot, 100, 200, 0, nullptr,
                                           nullptr, 0.0, 0);
      Model().AppendToList(counter);
      equipment_->AddCounter(counter);
    }
    auto* counter = new EquipmentCounter("CNT", equipment_, chambers_[2], recipe_, 1.0,
                                         EquipmentCounter::kPerLot, 100, 200, 0, nullptr,
                                         nullptr, 0.0, 0);
    Model().AppendToList(counter);
    chambers_[2]->AddCounter(counter);
    BuildTool();
    LoadedLot("L1", c.mask);
    EndInstantAt(kStart);
    std::vector<double> values;
    for (const StatRecord* record : RecordsOfType(StatEventType::INCREASE_COUNTER_EVENT)) {
      values.push_back(record->counter_value_);
    }
    EXPECT_EQ(values, c.values);
  }
}

}  // namespace

}  // namespace cluster_tool_phases_test
