// Downs on a batch tool: a planned down waits for the processing to end or
// for a short queue; an unscheduled one sends the batches in process back to
// the queue and unloads those done at once; downs and ups.
#include <string>
#include <utility>
#include <vector>

#include "BatchTestSupport.h"
#include "model/DownKind.h"
#include "model/OperatorGroup.h"
#include "model/Shift.h"
#include "services/OperatorPool.h"

namespace batch_processor_downs_test {

namespace {

class BatchProcessorDownsTest : public BatchTest {
 protected:
  int State() { return manager_->GetEquipmentState(equipment_); }

  SimEvent* Planned(int id, int64_t latest, int threshold, int kind = DOWN_SD) {
    return PlannedDownEvent(DownOf(kind, 1200), id, latest, threshold);
  }
  SimEvent* Unscheduled(int id, int64_t from, int64_t to) {
    return UnscheduledDownEvent(DownOf(DOWN_UD, 1200), id, from, to, Tool().GetSimTime(), 0);
  }
  // Puts the event into the event list at `time`, for RunUntil to hand over.
  static void ScheduleAt(SimEvent* ev, int64_t time) {
    ev->time = time;
    SimObj::schedule(ev);
  }
  // The lot ids of the records of the type.
  static std::vector<int> LotsOf(StatEventType type) {
    std::vector<int> ids;
    for (const StatRecord* r : RecordsOfType(type)) ids.push_back(r->lot_id_);
    return ids;
  }
  // The times of the records of operators given back (bookings of none
  // aside).
  static std::vector<int64_t> OperatorReleaseTimes() {
    std::vector<int64_t> times;
    for (const StatRecord* r : RecordsOfType(StatEventType::RELEASE_OPERATOR_EVENT)) {
      if (r->operator_qty_ > 0) times.push_back(r->time_);
    }
    return times;
  }
  // The tool's events of the type still in the event list, by time.
  std::vector<int64_t> QueuedTimes(uint32_t type) {
    std::vector<int64_t> times;
    for (SimEvent* ev : TakeEvents(type)) {
      if (ev->target == &Tool()) times.push_back(ev->time);
    }
    return times;
  }
};

TEST_F(BatchProcessorDownsTest, APlannedDownLetsTheBatchInProcessEndAndNoNewBatchStart) {
  SetBatchSizes(1, 3, 0, 0);
  SetStepTimes(step1_, 1800, 600);
  Build();
  QueueBatchLot("A", kStart);
  const int64_t t0 = kStart + 10;
  DispatchAt(t0);
  RunUntil(t0 + 100);
  ScheduleAt(Planned(5, t0 + 100, 0), t0 + 100);
  RunUntil(t0 + 100);
  EXPECT_EQ(State(), EQUIPMENT_PENDING_DOWN);

  // Idle again after the interval, but a PENDING_DOWN tool commits nothing.
  Lot* late = QueueBatchLot("LATE", t0 + 700);
  RunUntil(t0 + 1000);
  DispatchAt(t0 + 1000);
  EXPECT_EQ(Tool().CountBatches(), 1);

  // The down comes back at the process end, finds the tool idle and starts;
  // the batch done with processing unloads at once.
  RunUntil(t0 + 1800);
  EXPECT_EQ(State(), EQUIPMENT_SD);
  EXPECT_EQ(RecordsOfType(StatEventType::MACH_DOWN_EVENT).size(), 1u);
  EXPECT_EQ(RecordsOfType(StatEventType::LOT_COMPLETE_UNLOAD_EVENT).size(), 1u);
  EXPECT_EQ(Tool().CountBatches(), 0);
  EXPECT_TRUE(FactoryState::Get()->IsLotInGroupQueue(late));
}

TEST_F(BatchProcessorDownsTest, ADownWithAThresholdWaitsWhileTheQueueIsLong) {
  SetBatchSizes(1, 5, 0, 0);
  SetStepTimes(step1_, 1800, 600);
  Build();
  for (int i = 0; i < 6; ++i) QueueBatchLot("Q" + std::to_string(i), kStart);
  const int64_t t0 = kStart + 10;
  Tool().SetSimTime(t0);
  ScheduleAt(Planned(7, t0 + 7200, 5), t0);
  RunUntil(t0);
  EXPECT_EQ(Tool().CountLatestDowns(), 1u);
  EXPECT_EQ(State(), EQUIPMENT_IDLE);
  EXPECT_EQ(QueuedTimes(POSTPONE_TO_IMMEDIATE_DOWN), std::vector<int64_t>{t0 + 7200});
  DispatchAt(t0);
  ASSERT_EQ(OnlyBatchMembers().size(), 5u);

  // The batch's end leaves one lot queued: the down starts then.
  testing::internal::CaptureStdout();
  RunUntil(t0 + 1800);
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "PROCESS_LATEST_LOWWIP,2024-01-01 00:30:10,2024-01-01 02:00:10,E1,1,5\n");
  EXPECT_EQ(Tool().CountLatestDowns(), 0u);
  EXPECT_EQ(State(), EQUIPMENT_SD);
}

// Capacity 2, one operator short of unloading: the first batch is processed
// and waits for unload operators (its process operators stay booked past its
// end), the second is processing when the tool fails.
TEST_F(BatchProcessorDownsTest, AnUnscheduledDownSendsTheBatchInProcessBackAndUnloadsTheOther) {
  equipment_->SetCapacity(2);
  SetBatchSizes(1, 1, 0, 0);
  SetStepTimes(step1_, 3600, 600);
  const auto [operators, shift] =
      AddShiftOperators("OPS", 2, 1.0, {OPERATOR_LOAD, OPERATOR_PROCESS, OPERATOR_UNLOAD});
  equipment_->SetOperatorNeeds(operators, 0, 0, 1.0, 1, 1.5, 1, Equipment::kUnlimited);
  ManufManager& manager = Build();
  manager.StartShift(shift, operators, 2);
  Lot* first = QueueBatchLot("A", kStart);
  Lot* second = QueueBatchLot("B", kStart);
  const int64_t t0 = kStart + 10;
  DispatchAt(t0);
  RunUntil(t0 + 3650);
  ASSERT_EQ(Tool().CountBatches(), 2);
  ASSERT_EQ(Tool().CountPendingUnloadLots(), 1);
  ASSERT_EQ(State(), EQUIPMENT_BUSY);
  // A rejoin of the batch in process made now and handed over once the
  // batch has left the tool.
  Lot* running = Tool().GetHeldBatchLots().back();
  ASSERT_EQ(Tool().GetBatchLots(running), std::vector<Lot*>{second});
  SimEvent* late_rejoin = Tool().createEvent(LOT_REJOIN_QUEUE_EVENT, t0 + 3700, &Tool());
  late_rejoin->SetRejoinData(running, 1, Machine::kNoChamberMask.c_str());

  const int64_t down_at = t0 + 3700;
  ScheduleAt(Unscheduled(9, t0, t0 + kDay), down_at);
  RunUntil(down_at);
  EXPECT_EQ(State(), EQUIPMENT_UD);
  EXPECT_EQ(LotsOf(StatEventType::LOT_COMPLETE_UNLOAD_EVENT), std::vector<int>{first->GetId()});
  EXPECT_EQ(LotsOf(StatEventType::LOT_PARTIAL_COMPLETE_PROCESS_EVENT),
            std::vector<int>{second->GetId()});
  EXPECT_EQ(LotsOf(StatEventType::LOT_REJOIN_QUEUE), std::vector<int>{second->GetId()});
  EXPECT_TRUE(FactoryState::Get()->IsLotInGroupQueue(second));
  EXPECT_EQ(Tool().CountBatches(), 0);
  EXPECT_EQ(Tool().GetFreeCapacity(), 2);
  EXPECT_EQ(manager.GetOperatorAvailable(operators), 2);

  // The late rejoin finds no batch: nothing is given back twice.
  late_rejoin->time = down_at;
  Tool().handleEvent(late_rejoin);
  EXPECT_EQ(Tool().GetFreeCapacity(), 2);
  EXPECT_EQ(LotsOf(StatEventType::LOT_REJOIN_QUEUE).size(), 1u);
  // The cancelled events of the batch that left still arrive, harmlessly.
  RunUntil(t0 + 3 * 3600);
  EXPECT_EQ(Tool().CountProcessEvents(), 0u);
}

// Capacity 2 and one operator, who unloads: the first batch is unloading
// when the tool fails while the second is processing. The unload goes on, and
// so does the operator's booking: freeing it at the down would let a second
// unload take the same operator at once.
TEST_F(BatchProcessorDownsTest, AnUnscheduledDownKeepsTheOperatorsOfABatchStillUnloading) {
  equipment_->SetCapacity(2);
  SetBatchSizes(1, 1, 0, 0);
  SetStepTimes(step1_, 3600, 600);
  variables_.push_back(std::make_unique<RandomVariable>(600.0));
  equipment_->SetUnloadTime(variables_.back().get());
  const auto [operators, shift] =
      AddShiftOperators("OPU", 1, 1.0, {OPERATOR_LOAD, OPERATOR_PROCESS, OPERATOR_UNLOAD});
  equipment_->SetOperatorNeeds(operators, 0, 0, 1.0, 1, 0, 0, Equipment::kUnlimited);
  ManufManager& manager = Build();
  manager.StartShift(shift, operators, 1);
  Lot* first = QueueBatchLot("A", kStart);
  Lot* second = QueueBatchLot("B", kStart);
  const int64_t t0 = kStart + 10;
  DispatchAt(t0);
  RunUntil(t0 + 3650);
  ASSERT_EQ(Tool().CountBatches(), 2);
  ASSERT_EQ(first->GetEquipmentState(), Lot::STATE_UNLOADING);
  ASSERT_EQ(manager.GetOperatorAvailable(operators), 0);

  const int64_t down_at = t0 + 3700;
  ScheduleAt(Unscheduled(9, t0, t0 + kDay), down_at);
  RunUntil(down_at);
  EXPECT_EQ(State(), EQUIPMENT_UD);
  EXPECT_EQ(LotsOf(StatEventType::LOT_REJOIN_QUEUE), std::vector<int>{second->GetId()});
  EXPECT_EQ(manager.GetOperatorAvailable(operators), 0);
  EXPECT_EQ(OperatorReleaseTimes(), std::vector<int64_t>{});

  // The unload ends as booked, and its operator with it.
  RunUntil(t0 + 4200);
  EXPECT_EQ(LotsOf(StatEventType::LOT_COMPLETE_UNLOAD_EVENT), std::vector<int>{first->GetId()});
  EXPECT_EQ(OperatorReleaseTimes(), std::vector<int64_t>{t0 + 4200});
  EXPECT_EQ(manager.GetOperatorAvailable(operators), 1);
  EXPECT_EQ(Tool().CountBatches(), 0);
}

TEST_F(BatchProcessorDownsTest, ADownDuringADownStartsAfterTheUp) {
  struct Case {
    int kind;
    size_t down_records;  // type 13, or its toggle form
  };
  for (const Case c : {Case{DOWN_SD, 1}, Case{DOWN_TG, 0}}) {
    SCOPED_TRACE(c.kind);
    TearDown();
    SetUp();
    Build();
    const int64_t t0 = kStart + 100;
    ScheduleAt(Planned(3, t0, 0, c.kind), t0);
    RunUntil(t0);
    EXPECT_EQ(State(), c.kind == DOWN_TG ? EQUIPMENT_TG : EQUIPMENT_SD);
    EXPECT_EQ(RecordsOfType(StatEventType::MACH_DOWN_EVENT).size() +
                  RecordsOfType(StatEventType::TOGGLE_START_IDLE_EVENT).size(),
              c.down_records);
    ScheduleAt(Planned(4, t0 + 50, 2), t0 + 50);
    testing::internal::CaptureStdout();
    RunUntil(t0 + 50);
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(Tool().CountPendingDowns(), 1u);

    SimEvent* up = Tool().createEvent(MACH_UP_EVENT, t0 + 1200, &Tool());
    up->SetMachUpData(3, nullptr, nullptr, 300, c.kind, "PM");
    ScheduleAt(up, t0 + 1200);
    RunUntil(t0 + 1200);
    EXPECT_EQ(Tool().CountPendingDowns(), 0u);
    EXPECT_EQ(State(), EQUIPMENT_SD);
    const std::vector<const StatRecord*> downs = RecordsOfType(StatEventType::MACH_DOWN_EVENT);
    ASSERT_EQ(downs.size(), c.down_records + 1);
    EXPECT_EQ(downs.back()->time_, t0 + 1200);
    EXPECT_FALSE(Tool().IsProductionAllowed());
  }
}

}  // namespace

}  // namespace batch_processor_downs_test
