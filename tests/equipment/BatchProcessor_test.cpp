// The batch tool: a batch's life from commit to unload, capacity counted in
// batches, the combining of member times, passes, setups hidden by the
// preload, family replacement, the wake-up event and the usage counters.
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "../kernel/KernelTestSupport.h"
#include "BatchTestSupport.h"
#include "model/EquipmentCounter.h"
#include "model/OperatorGroup.h"
#include "model/RuleAttribute.h"
#include "model/RuleAttributeStore.h"
#include "model/UserDefineValueStore.h"

namespace batch_processor_test {

namespace {

class BatchProcessorTest : public BatchTest {
 protected:
  static std::vector<int64_t> RecordTimes(StatEventType type) {
    std::vector<int64_t> times;
    for (const StatRecord* r : RecordsOfType(type)) times.push_back(r->time_);
    return times;
  }
};

// The times of the events still in the event list, by type (the list is
// emptied).
std::map<uint32_t, std::vector<int64_t>> DrainEvents() {
  std::map<uint32_t, std::vector<int64_t>> times;
  while (!PriorityQ::isEmpty()) {
    SimEvent* ev = PriorityQ::removeTop();
    times[ev->type].push_back(ev->time);
  }
  return times;
}

TEST_F(BatchProcessorTest, ABatchRunsFromCommitToUnloadAsOneUnit) {
  SetBatchSizes(1, 3, 0, 0);
  SetStepTimes(step1_, 1800, 600);
  Build();
  Lot* a = QueueBatchLot("A", kStart);
  Lot* b = QueueBatchLot("B", kStart);
  Lot* c = QueueBatchLot("C", kStart);
  const int64_t t0 = kStart + 10;
  DispatchAt(t0);
  BatchProcessor& tool = Tool();
  ASSERT_EQ(tool.CountBatches(), 1);
  const int batch_id = tool.GetHeldBatchLots().front()->GetId();
  EXPECT_EQ(a->GetEquipmentState(), Lot::STATE_LOADING);

  RunUntil(t0 + 1000);
  EXPECT_EQ(RecordTimes(StatEventType::LOT_START_PROCESS_EVENT),
            (std::vector<int64_t>{t0, t0, t0}));
  EXPECT_EQ(RecordTimes(StatEventType::MACH_INTERVAL_COMPLETE_EVENT),
            (std::vector<int64_t>{t0 + 600, t0 + 600, t0 + 600}));
  EXPECT_TRUE(tool.IsIdle());
  EXPECT_EQ(b->GetEquipmentState(), Lot::STATE_PROCESSING);
  EXPECT_EQ(manager_->GetEquipmentState(equipment_), EQUIPMENT_BUSY);

  RunUntil(t0 + 2000);
  EXPECT_EQ(RecordTimes(StatEventType::LOT_COMPLETE_PROCESS_EVENT),
            (std::vector<int64_t>{t0 + 1800, t0 + 1800, t0 + 1800}));
  const std::vector<const StatRecord*> unloaded =
      RecordsOfType(StatEventType::LOT_COMPLETE_UNLOAD_EVENT);
  ASSERT_EQ(unloaded.size(), 3u);
  for (const StatRecord* r : unloaded) EXPECT_EQ(r->batch_id_, batch_id);
  EXPECT_EQ(c->GetEquipmentState(), Lot::STATE_UNLOADED);
  EXPECT_EQ(tool.CountBatches(), 0);
  EXPECT_TRUE(tool.HasFreeCapacity());
  EXPECT_EQ(manager_->GetEquipmentState(equipment_), EQUIPMENT_IDLE);
}

// A litho cluster's chain runs a lot alone on a batch tool of the cluster,
// taking a unit; when the chain aborts it there, the lot must come back to
// its queue and the unit to the tool, as on a unit tool.
TEST_F(BatchProcessorTest, AChainLotAbortedOnTheToolRejoinsItsQueueAndFreesItsUnit) {
  equipment_->SetCapacity(1);
  SetBatchSizes(1, 2, 0, 0);
  SetStepTimes(step1_, 1800, 1800);
  Build();
  BatchProcessor& tool = Tool();
  Lot* lot = QueueBatchLot("CHAIN", kStart);
  FactoryState::Get()->DequeueLot(lot);
  tool.SetSimTime(kStart);
  tool.ConsumeCapacity();
  tool.StartLotProcess(lot, kStart);
  ASSERT_FALSE(tool.HasFreeCapacity());
  tool.SetSimTime(kStart + 600);
  tool.ScheduleLotRejoin(lot, true, Machine::kNoChamberMask);
  RunUntil(kStart + 600);
  EXPECT_TRUE(FactoryState::Get()->IsLotInGroupQueue(lot));
  EXPECT_TRUE(tool.HasFreeCapacity());
  EXPECT_EQ(RecordTimes(StatEventType::LOT_REJOIN_QUEUE), std::vector<int64_t>{kStart + 600});
}

// A load or unload time drawn below 0 (a distribution reaching below 0)
// counts as 0, as on unit tools: the batch loads and unloads at once instead
// of putting its events in the past, which stops the run.
TEST_F(BatchProcessorTest, LoadAndUnloadDrawsBelowZeroCountAsZero) {
  SetBatchSizes(1, 1, 0, 0);
  SetStepTimes(step1_, 1800, 600);
  variables_.push_back(std::make_unique<RandomVariable>(-120.0));
  equipment_->SetLoadTime(variables_.back().get());
  equipment_->SetUnloadTime(variables_.back().get());
  Build();
  QueueBatchLot("A", kStart);
  const int64_t t0 = kStart + 10;
  DispatchAt(t0);
  RunUntil(t0 + 2000);
  EXPECT_EQ(RecordTimes(StatEventType::LOT_COMPLETE_LOAD_EVENT), (std::vector<int64_t>{t0}));
  EXPECT_EQ(RecordTimes(StatEventType::LOT_COMPLETE_UNLOAD_EVENT),
            (std::vector<int64_t>{t0 + 1800}));
}

// A drawn time far beyond any run (a distribution parameter of 1e20 minutes)
// is capped like the process end, so the interval end stays the same far
// time instead of wrapping below zero, which would stop the run.
TEST_F(BatchProcessorTest, AHugeIntervalDrawEndsWithTheCappedProcessEnd) {
  SetBatchSizes(1, 1, 0, 0);
  SetStepTimes(step1_, 6e21, 6e21);
  Build();
  QueueBatchLot("A", kStart);
  const int64_t t0 = kStart + 10;
  DispatchAt(t0);
  RunUntil(t0);
  std::map<uint32_t, std::vector<int64_t>> events = DrainEvents();
  ASSERT_EQ(events[LOT_COMPLETE_PROCESS_EVENT].size(), 1u);
  EXPECT_GT(events[LOT_COMPLETE_PROCESS_EVENT].front(), t0);
  EXPECT_EQ(events[MACH_INTERVAL_COMPLETE_EVENT], events[LOT_COMPLETE_PROCESS_EVENT]);
}

TEST_F(BatchProcessorTest, CapacityCountsBatchesAndTheToolIsIdleOnlyWhenAllAreDone) {
  equipment_->SetCapacity(2);
  SetBatchSizes(1, 1, 0, 0);
  SetStepTimes(step1_, 3000, 600);
  Build();
  QueueBatchLot("A", kStart);
  QueueBatchLot("B", kStart);
  const int64_t t0 = kStart + 10;
  DispatchAt(t0);
  RunUntil(t0 + 700);
  // The second batch committed once the first one's interval completed.
  EXPECT_EQ(Tool().CountBatches(), 2);
  EXPECT_FALSE(Tool().HasFreeCapacity());

  RunUntil(t0 + 3100);  // the first batch is done, the second still runs
  EXPECT_EQ(Tool().CountBatches(), 1);
  EXPECT_EQ(Tool().GetFreeCapacity(), 1);
  EXPECT_EQ(manager_->GetEquipmentState(equipment_), EQUIPMENT_BUSY);

  RunUntil(t0 + 3700);
  EXPECT_EQ(Tool().CountBatches(), 0);
  EXPECT_EQ(manager_->GetEquipmentState(equipment_), EQUIPMENT_IDLE);
}

TEST_F(BatchProcessorTest, MemberTimesCombineByProcessTimeMode) {
  struct Case {
    const char* what;
    int mode;  // EQPT_TYPE
    int size_type;
    int max;
    std::vector<int> wafers;
    int64_t process;   // seconds to the process end
    int64_t interval;  // seconds to the interval end
    std::vector<double> left = {};  // members' remaining fractions (1 if absent)
  };
  const Case cases[] = {
      {"full-lot mode: the longest member", 2, 0, 3, {25, 25, 25}, 1800, 600},
      {"per-wafer mode: members add up", 3, 0, 3, {25, 25, 25}, 5400, 1800},
      {"100 wafers, MAX 25: four passes", 2, 1, 25, {100}, 4 * 1800, 4 * 600},
      // A resumed batch runs until every member is done.
      {"full-lot mode: a fresh member batched with a resumed one gets its whole time", 2, 0, 3,
       {25, 25}, 1800, 600, {0.25, 1.0}},
      {"full-lot mode: resumed members, the most left times the batch", 2, 0, 3, {25, 25, 25},
       900, 300, {0.25, 0.5, 0.125}},
      {"per-wafer mode: each member's share adds up", 3, 0, 3, {5, 25}, 90 + 1800, 630,
       {0.25, 1.0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TearDown();
    SetUp();
    SetBatchSizes(1, c.max, 0, 0);
    equipment_->SetBatchSizeType(c.size_type);
    SetStepTimes(step1_, 1800, 600);
    equipment_->SetEquipmentType(c.mode);
    equipment_->SetResumeProcessTime(!c.left.empty());
    Build();
    for (size_t i = 0; i < c.wafers.size(); ++i) {
      Lot* lot = QueueBatchLot("L" + std::to_string(i), kStart, c.wafers[i]);
      if (i < c.left.size()) lot->SetRemainingFraction(c.left[i]);
    }
    const int64_t t0 = kStart + 10;
    DispatchAt(t0);
    RunUntil(t0);  // load and setup take no time: processing starts at t0
    EXPECT_EQ(Tool().CountProcessEvents(), 1u);
    std::map<uint32_t, std::vector<int64_t>> events = DrainEvents();
    EXPECT_EQ(events[LOT_COMPLETE_PROCESS_EVENT], (std::vector<int64_t>{t0 + c.process}));
    EXPECT_EQ(events[MACH_INTERVAL_COMPLETE_EVENT], (std::vector<int64_t>{t0 + c.interval}));
  }
}

TEST_F(BatchProcessorTest, ASplitChildRunsAsItsParentWithTheChildsQuantity) {
  SetBatchSizes(1, 3, 0, 0);
  ManufManager& manager = Build();
  Lot* parent = NewLot("P", step1_);
  PlaceLot(parent, step1_, kStart, 25);
  // The child is discarded by the factory once its parent takes its place.
  Lot* child = manager.CreateChildLot(parent, step1_);
  PlaceLot(child, step1_, kStart, 10);
  FactoryState::Get()->EnqueueLot(child, group_, nullptr);

  const int64_t t0 = kStart + 10;
  DispatchAt(t0);
  EXPECT_EQ(OnlyBatchMembers(), (std::vector<Lot*>{parent}));
  EXPECT_EQ(parent->GetQuantity(), 10);
  EXPECT_EQ(parent->GetSavedQuantity(), 25);

  RunUntil(t0 + 4000);
  EXPECT_EQ(Tool().CountBatches(), 0);
  EXPECT_EQ(parent->GetQuantity(), 25);
  EXPECT_EQ(parent->GetSavedQuantity(), 0);
}

TEST_F(BatchProcessorTest, WithoutLoadOperatorsTheBatchWaitsHoldingItsUnit) {
  SetBatchSizes(1, 3, 0, 0);
  auto* operators = new OperatorGroup("OPS");
  Model().AddOperatorGroup(operators);
  // An operator group of its own replaces the no-operator group; it has no
  // shift on duty.
  equipment_->SetOperatorNeeds(operators, 0.5, 1, 0, 0, 0, 0, Equipment::kUnlimited);
  Build();
  QueueBatchLot("A", kStart);
  DispatchAt(kStart + 10);
  EXPECT_EQ(Tool().CountPendingLoadLots(), 1);
  EXPECT_EQ(FactoryState::Get()->CountLotQueue(equipment_), 0);
  EXPECT_FALSE(Tool().HasFreeCapacity());
  DispatchAt(kStart + 20);
  EXPECT_EQ(Tool().CountPendingLoadLots(), 1);
}

TEST_F(BatchProcessorTest, AToolThatNamesNoOperatorGroupNeedsNone) {
  TearDown();
  without_operator_rows_ = true;
  SetUp();
  SetBatchSizes(1, 3, 0, 0);
  Build();
  QueueBatchLot("A", kStart);
  DispatchAt(kStart + 10);
  RunUntil(kStart + 4000);
  EXPECT_EQ(RecordsOfType(StatEventType::LOT_COMPLETE_UNLOAD_EVENT).size(), 1u);
  EXPECT_EQ(Tool().CountBatches(), 0);
}

TEST_F(BatchProcessorTest, TheSetupHidesBehindThePreloadWhenItEndsFirst) {
  struct Case {
    int preload_type;
    int64_t preload;
    int64_t want;  // seconds from the load to the setup's end
  };
  const Case cases[] = {{0, 3000, 600}, {1, 3000, 0}, {1, 500, 600}, {2, 3000, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.preload_type << " " << c.preload);
    TearDown();
    SetUp();
    SetBatchSizes(1, 3, 0, 0);
    NeedASetupChange(step1_, 600);
    equipment_->SetPreloadType(c.preload_type);
    equipment_->AddPreload(1, 10, c.preload);
    Build();
    const int64_t t0 = kStart + 10;
    Lot* lot = QueueBatchLot("A", kStart);
    lot->RecordCompletion(equipment_->GetId(), t0);
    FactoryState::Get()->SetEquipmentFreeTime(equipment_, t0, true);
    DispatchAt(t0);
    EXPECT_EQ(DrainEvents()[MACH_COMPLETE_SETUP_EVENT], (std::vector<int64_t>{t0 + c.want}));
  }
}

TEST_F(BatchProcessorTest, BatchSizeExpiryWakesTheToolOnceAndForgetsTheLotsEvent) {
  SetBatchSizes(3, 5, kDay, 600);
  ManufManager& manager = Build();
  BatchProcessor& tool = Tool();
  Lot* lot = QueueBatchLot("A", kStart);
  QueueBatchLot("B", kStart);
  const int64_t t = kStart + 600;
  auto deliver = [&](Lot* carried, bool cancelled) {
    SimEvent* ev = tool.createEvent(BATCH_SIZE_EXPIRE_EVENT, t, &tool);
    ev->SetBatchExpireData(t, carried);
    if (carried != nullptr) manager.RegisterLotEvent(carried, ev, BATCH_SIZE_EXPIRE_EVENT);
    if (cancelled) ev->cancel();
    tool.setSimTime(t);
    tool.handleEvent(ev);
  };
  deliver(lot, true);
  EXPECT_FALSE(tool.inEndOfStep());
  deliver(nullptr, false);  // waits count from the earliest arrival: no lot, no wake-up
  EXPECT_FALSE(tool.inEndOfStep());
  deliver(lot, false);
  deliver(lot, false);
  EXPECT_TRUE(tool.inEndOfStep());
  EXPECT_FALSE(manager.HasPendingLotEvents(lot, BATCH_SIZE_EXPIRE_EVENT));
  EndInstant();
  EXPECT_EQ(tool.CountBatches(), 1);
  EXPECT_EQ(OnlyBatchMembers().size(), 2u);
}

TEST_F(BatchProcessorTest, ExpiriesWithoutLotCountFromTheBusyUntilTime) {
  SetBatchSizes(3, 5, kDay, 600);
  equipment_->SetBatchWaitByEarliestArrival(0);
  Build();
  BatchProcessor& tool = Tool();
  const int64_t t = kStart + 1000;
  for (int64_t busy_until : {t - 599, t - 600}) {
    FactoryState::Get()->SetEquipmentFreeTime(equipment_, busy_until, true);
    SimEvent* ev = tool.createEvent(BATCH_SIZE_EXPIRE_EVENT, t, &tool);
    ev->SetBatchExpireData(t, static_cast<Lot*>(nullptr));
    tool.setSimTime(t);
    tool.handleEvent(ev);
    EXPECT_EQ(tool.inEndOfStep(), busy_until == t - 600);
  }
}

TEST_F(BatchProcessorTest, CapacityMisuseStopsTheRun) {
  Build();
  BatchProcessor& tool = Tool();
  StopResult over = runExpectingStop([&] { tool.ReleaseCapacity(); });
  EXPECT_TRUE(over.stopped);
  EXPECT_NE(over.output.find(" capacity for E1 greater than org (ReleaseCapacity) "),
            std::string::npos);
  tool.ConsumeCapacity();
  StopResult none = runExpectingStop([&] { tool.ConsumeCapacity(); });
  EXPECT_TRUE(none.stopped);
  EXPECT_NE(none.output.find("no capacity for consumption ConsumeCapacity E1"),
            std::string::npos);
}

TEST_F(BatchProcessorTest, AnUnknownBatchLotIsReportedAndSkipped) {
  Build();
  Lot* stranger = NewLot("X", step1_);
  testing::internal::CaptureStdout();
  EXPECT_EQ(Tool().GetBatch(stranger), nullptr);
  EXPECT_EQ(Tool().GetBatch(nullptr), nullptr);
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_NE(out.find(" getting unknown batch: " + std::to_string(stranger->GetId())),
            std::string::npos);
  EXPECT_EQ(Tool().GetBatchPasses(stranger), 1);
  EXPECT_TRUE(Tool().GetBatchLots(stranger).empty());
}

TEST_F(BatchProcessorTest, UsageCountersCountPerLotAndTriggerAtTheirSpecs) {
  SetBatchSizes(1, 3, 0, 0);
  EquipmentCounter counter("CNT", equipment_, nullptr, Model().GetDefaultRecipe(), 1.0, 0, 3, 5, 0,
                           nullptr, nullptr, 0, 0);
  equipment_->AddCounter(&counter);
  Build();
  for (int i = 0; i < 3; ++i) QueueBatchLot("L" + std::to_string(i), kStart);
  DispatchAt(kStart + 10);
  RunUntil(kStart + 10);
  const std::vector<const StatRecord*> increased =
      RecordsOfType(StatEventType::INCREASE_COUNTER_EVENT);
  ASSERT_EQ(increased.size(), 1u);
  EXPECT_EQ(increased.front()->counter_value_, 3.0);
  EXPECT_EQ(RecordsOfType(StatEventType::COUNTER_TRIGGER_SD_EVENT).size(), 1u);
  EXPECT_EQ(RecordsOfType(StatEventType::RESET_COUNTER_EVENT).size(), 1u);
  EXPECT_EQ(Tool().GetCounterValue(&counter), 0.0);
  // The low spec's maintenance reached the tool as a planned down at once.
  EXPECT_EQ(Tool().GetEventCounts().Get(PLAN_MACH_SCHEDULE_DOWN), 1);
  EXPECT_EQ(Tool().GetEventCounts().Get(MACH_UNSCHEDULE_DOWN), 0);
}

// Records of one name (here for the wildcard recipe and for the lot's own)
// add to one value, which the first counting record starts at its initial
// value; a record of another name keeps its own.
TEST_F(BatchProcessorTest, UsageCounterRecordsOfOneNameShareOneValue) {
  SetBatchSizes(1, 3, 0, 0);
  EquipmentCounter any_recipe("CNT", equipment_, nullptr, Model().GetDefaultRecipe(), 1.0, 0,
                              100, 200, 10, nullptr, nullptr, 0, 0);
  EquipmentCounter other("OTHER", equipment_, nullptr, Model().GetDefaultRecipe(), 1.0, 0, 100,
                         200, 0, nullptr, nullptr, 0, 0);
  EquipmentCounter by_recipe("CNT", equipment_, nullptr, recipe_, 2.0, 0, 100, 200, 50,
                             nullptr, nullptr, 0, 0);
  for (EquipmentCounter* counter : {&any_recipe, &other, &by_recipe}) {
    equipment_->AddCounter(counter);
  }
  Build();
  for (int i = 0; i < 3; ++i) QueueBatchLot("L" + std::to_string(i), kStart);
  DispatchAt(kStart + 10);
  RunUntil(kStart + 10);
  std::vector<double> increased;
  for (const StatRecord* r : RecordsOfType(StatEventType::INCREASE_COUNTER_EVENT)) {
    increased.push_back(r->counter_value_);
  }
  EXPECT_EQ(increased, (std::vector<double>{13.0, 3.0, 19.0}));
  EXPECT_EQ(Tool().GetCounterValue(&any_recipe), 19.0);
  EXPECT_EQ(Tool().GetCounterValue(&by_recipe), 19.0);
  EXPECT_EQ(Tool().GetCounterValue(&other), 3.0);
}

// A lot leaving the factory from a batch tool keeps the user values kept
// under its name (a permanent-split child shares its parent's name): leaving
// from its unload it loses its rule attributes, leaving from a bank it keeps
// them too. The bank end is recorded, as on every tool.
class LeavingLotTest : public BatchProcessorTest {
 protected:
  // A lot at the route's last step, with a rule attribute and a user value
  // under its name, leaves from the batch's unload or from a bank.
  void LeaveFrom(bool bank) {
    SetBatchSizes(1, 1, 0, 0);
    SetStepTimes(step2_, 600, 600);
    Build();
    Lot* lot = QueueBatchLot("LEAVER", kStart, 25, step2_);
    RuleAttribute* rule = Rules().Add(std::make_unique<RuleAttribute>(
        "G", equipment_, nullptr, nullptr, nullptr, nullptr, nullptr, "LEAVER", 0,
        kStart + 30 * kDay, 1, -1, 0, false));
    Rules().FileByLot(rule, false);
    Values().Set("LEAVER", SCOPE_LOT, "K", "V");
    if (bank) {
      SimEvent* bank_end = Tool().createEvent(LOT_END_BANK_EVENT, kStart + 10, &Tool());
      bank_end->SetLotHoldData(lot);
      SimObj::schedule(bank_end);
      RunUntil(kStart + 10);
      const std::vector<const StatRecord*> ends = RecordsOfType(StatEventType::LOT_END_BANK_EVENT);
      ASSERT_EQ(ends.size(), 1u);
      EXPECT_EQ(ends[0]->lot_id_, lot->GetId());
      EXPECT_EQ(ends[0]->time_, kStart + 10);
    } else {
      DispatchAt(kStart + 10);
      RunUntil(kStart + 1000);
      ASSERT_EQ(RecordsOfType(StatEventType::LOT_COMPLETE_UNLOAD_EVENT).size(), 1u);
    }
    EXPECT_FALSE(FactoryState::Get()->IsLotInFactory(lot));
  }
  static RuleAttributeStore& Rules() { return Model().GetRuleAttributeStore(); }
  static UserDefineValueStore& Values() {
    UserDefineValueStore* store = Model().GetUserDefineValueStore();
    return store != nullptr ? *store : *UserDefineValueStore::Instance();
  }
  void TearDown() override {
    Values().Remove("LEAVER", SCOPE_LOT);
    BatchProcessorTest::TearDown();
  }
};

TEST_F(LeavingLotTest, FromTheUnloadItLosesItsRuleAttributesOnly) {
  LeaveFrom(false);
  EXPECT_TRUE(Rules().GetRuleAttributesOfLot("LEAVER").empty());
  EXPECT_EQ(Values().GetValue(SCOPE_LOT, "LEAVER", "K"), "V");
}

TEST_F(LeavingLotTest, FromABankItKeepsBothAndTheBankEndIsRecorded) {
  LeaveFrom(true);
  EXPECT_EQ(Rules().GetRuleAttributesOfLot("LEAVER").size(), 1u);
  EXPECT_EQ(Values().GetValue(SCOPE_LOT, "LEAVER", "K"), "V");
}

}  // namespace

}  // namespace batch_processor_test
