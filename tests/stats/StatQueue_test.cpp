/*
 * Checks how statistics records and names pass from the thread that makes them to the one that
 * takes them. Submit and SubmitName add to the staging lists, a hand-over moves these behind what
 * the shared list still holds, and Exchange brings the shared content into the drain lists. The
 * taker must empty the drain lists before the next Exchange. Most tests play both sides on one
 * thread; the last one submits from a second thread, because there the hand-over has to block.
 */
#include "stats/StatQueue.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <exception>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "kernel/RunStop.h"

namespace stat_queue_test {

namespace {

// The sequence number goes into lot_id_, so a list's order can be read back later. The default
// type is one that does not hand over by itself, which lets a test fill the staging list.
StatRecord* MakeRecord(int seq, StatEventType type = StatEventType::LOT_TO_MACHSET_EVENT) {
  auto* r = new StatRecord;
  r->lot_id_ = seq;
  r->type_ = type;
  return r;
}

// Keeps list order, so one comparison with Sequence shows a lost, doubled or misplaced record.
std::vector<int> LotIds(const StatQueue::RecordList& list) {
  std::vector<int> ids;
  for (const StatRecord* r : list) ids.push_back(r->lot_id_);
  return ids;
}

// Sequence(0, 4) is 0, 1, 2, 3: the second argument is a count, not the last number.
std::vector<int> Sequence(int from, int count) {
  std::vector<int> ids;
  for (int i = 0; i < count; ++i) ids.push_back(from + i);
  return ids;
}

}  // namespace

TEST(StatQueueTest, HandsOverWhenStagingPassesFiftyThousand) {
  StatQueue queue;
  const int threshold = static_cast<int>(StatQueue::HAND_OVER_THRESHOLD);
  for (int i = 0; i < threshold; ++i) EXPECT_FALSE(queue.Submit(MakeRecord(i)));
  EXPECT_EQ(queue.StagingList().size(), StatQueue::HAND_OVER_THRESHOLD);
  EXPECT_TRUE(queue.SharedList().empty());

  // Reaching the threshold is not enough: the record numbered threshold is the (threshold + 1)th,
  // and it moves along with all those staged before it.
  EXPECT_TRUE(queue.Submit(MakeRecord(threshold)));
  EXPECT_TRUE(queue.StagingList().empty());
  EXPECT_EQ(LotIds(queue.SharedList()), Sequence(0, threshold + 1));
}

TEST(StatQueueTest, OnlyIntervalEndAndRollingTickHandOverAtOnce) {
  struct Case {
    StatEventType type;
    bool handsOver;
  };
  const Case cases[] = {
      {StatEventType::REPORT_INTERVAL_END_EVENT, true},
      {StatEventType::ROLLING_STAT_FREQ_EVENT, true},
      {StatEventType::REPORT_INTERVAL_FAB_END_EVENT, false},
      {StatEventType::IPC_CALLBACK_EVENT, false},
      {StatEventType::LOT_COMPLETE_ROUTE_EVENT, false},
  };
  for (const Case& c : cases) {
    // A new queue for each case, as a record left staged by one case would add to the counts of
    // the next.
    StatQueue queue;
    EXPECT_EQ(queue.Submit(MakeRecord(0, c.type)), c.handsOver) << StatEventTypeName(c.type);
    EXPECT_EQ(queue.SharedList().size(), c.handsOver ? 1u : 0u) << StatEventTypeName(c.type);
    EXPECT_EQ(queue.StagingList().size(), c.handsOver ? 0u : 1u) << StatEventTypeName(c.type);
  }
}

TEST(StatQueueTest, HandOverAppendsBehindRecordsNotYetTaken) {
  StatQueue queue;
  queue.Submit(MakeRecord(0));
  // This hands over 0 and 1. Nobody takes them, so the hand-over of 2 and 3 below finds the shared
  // list filled and must append.
  queue.Submit(MakeRecord(1, StatEventType::REPORT_INTERVAL_END_EVENT));
  queue.Submit(MakeRecord(2, StatEventType::IPC_CALLBACK_EVENT));
  queue.Submit(MakeRecord(3, StatEventType::ROLLING_STAT_FREQ_EVENT));
  EXPECT_EQ(LotIds(queue.SharedList()), Sequence(0, 4));
}

TEST(StatQueueTest, AfterTheFinishTheStagingListIsTakenInOrder) {
  StatQueue queue;
  queue.Submit(MakeRecord(0));
  queue.Submit(MakeRecord(1, StatEventType::REPORT_INTERVAL_END_EVENT));
  queue.Submit(MakeRecord(2));
  queue.Submit(MakeRecord(3));

  // The shared list holds 0 and 1 and staging holds 2 and 3; the older shared records must come
  // first in the drain list.
  queue.Exchange(true);
  EXPECT_EQ(LotIds(queue.DrainList()), Sequence(0, 4));
  EXPECT_TRUE(queue.StagingList().empty());
  EXPECT_TRUE(queue.SharedList().empty());
  EXPECT_FALSE(queue.IsDrained());  // the drain list still holds them

  for (StatRecord* r : queue.DrainList()) delete r;
  queue.DrainList().clear();
  EXPECT_TRUE(queue.IsDrained());
}

TEST(StatQueueTest, BeforeTheFinishTheStagingListIsLeftAlone) {
  StatQueue queue;
  queue.Submit(MakeRecord(0));
  queue.Wake();  // so that the look below does not wait
  queue.Exchange(false);
  EXPECT_TRUE(queue.DrainList().empty());
  EXPECT_EQ(queue.StagingList().size(), 1u);
  EXPECT_FALSE(queue.IsDrained());
}

TEST(StatQueueTest, RecordsLeftInTheDrainListAtAnExchangeStopTheRun) {
  StatQueue queue;
  // Stands for a consumer that came back for more without clearing its last batch.
  queue.DrainList().push_back(MakeRecord(0));
  queue.Submit(MakeRecord(1, StatEventType::REPORT_INTERVAL_END_EVENT));
  testing::internal::CaptureStdout();
  int code = -1;
  try {
    queue.Exchange(false);
  } catch (const RunStop& stop) {
    code = stop.code();
  }
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            " somthing wrong happen during swapping in thread \n");
  EXPECT_EQ(code, EXIT_CODE_FAILURE);
}

namespace {

// Writes each entry as kind:id=name, so kind 4, id 0 and name L0 read "4:0=L0".
std::vector<std::string> Names(const StatQueue::NameList& list) {
  std::vector<std::string> names;
  for (const StatQueue::NameEntry& entry : list)
    names.push_back(std::to_string(entry.kind) + ":" + std::to_string(entry.id) + "=" + entry.name);
  return names;
}

}  // namespace

TEST(StatQueueTest, NamesTravelWithTheRecordsSubmittedAfterThem) {
  StatQueue queue;
  queue.SubmitName(4, 0, "L0");
  queue.Submit(MakeRecord(0));
  queue.SubmitName(4, 1, "L1");
  // A name alone hands nothing over; it waits for the next hand-over.
  EXPECT_TRUE(queue.SharedList().empty());
  EXPECT_EQ(queue.StagingNames().size(), 2u);
  // Takes L0 and L1 along; L2 follows with the next hand-over and must land behind them.
  queue.Submit(MakeRecord(1, StatEventType::REPORT_INTERVAL_END_EVENT));
  queue.SubmitName(4, 2, "L2");
  queue.Submit(MakeRecord(2, StatEventType::ROLLING_STAT_FREQ_EVENT));

  queue.Exchange(false);
  EXPECT_EQ(LotIds(queue.DrainList()), Sequence(0, 3));
  EXPECT_EQ(Names(queue.DrainNames()),
            (std::vector<std::string>{"4:0=L0", "4:1=L1", "4:2=L2"}));
  EXPECT_TRUE(queue.StagingNames().empty());
  for (StatRecord* r : queue.DrainList()) delete r;
  queue.DrainList().clear();
  queue.DrainNames().clear();
}

TEST(StatQueueTest, NamesSubmittedAfterTheLastRecordStillArriveAtTheFinish) {
  StatQueue queue;
  queue.SubmitName(4, 7, "LAST");
  // No record was ever submitted, so only the finishing exchange can fetch the staged name.
  queue.Exchange(true);
  EXPECT_EQ(Names(queue.DrainNames()), std::vector<std::string>{"4:7=LAST"});
  EXPECT_FALSE(queue.IsDrained());  // the names still wait to be entered
  queue.DrainNames().clear();
  EXPECT_TRUE(queue.IsDrained());

  queue.SubmitName(4, 8, "GONE");
  queue.Reset();
  EXPECT_TRUE(queue.StagingNames().empty());
}

// A statistics thread that falls behind holds the simulation back instead of
// letting the records in flight grow: with a consumer running and a batch not
// yet taken, the next hand-over waits until the consumer takes it, or until
// the consumer fails or ends. Without a consumer nothing ever waits.
TEST(StatQueueTest, ABatchNotYetTakenHoldsTheNextHandOverWhileAConsumerRuns) {
  enum class Release { kExchange, kFailure, kConsumerEnds };
  for (Release release : {Release::kExchange, Release::kFailure, Release::kConsumerEnds}) {
    StatQueue queue;
    queue.SetConsumerRunning(true);
    // One more than the threshold, so the loop's last Submit hands over. It does not wait, since
    // the shared list is still empty then.
    const int batch = static_cast<int>(StatQueue::HAND_OVER_THRESHOLD) + 1;
    for (int i = 0; i < batch; ++i) queue.Submit(MakeRecord(i));
    ASSERT_EQ(queue.SharedList().size(), static_cast<size_t>(batch));

    std::atomic<bool> handed{false};
    // Made here: a record belongs to the pool of the thread that made it.
    StatRecord* last = MakeRecord(batch, StatEventType::REPORT_INTERVAL_END_EVENT);
    // Submit blocks here, so it needs its own thread while this one acts as the consumer.
    std::thread simulation([&] {
      queue.Submit(last);
      handed = true;
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_FALSE(handed.load());
    switch (release) {
      case Release::kExchange:
        queue.Exchange(false);
        break;
      case Release::kFailure:
        queue.SetConsumerFailure(std::make_exception_ptr(std::runtime_error("failed")));
        break;
      case Release::kConsumerEnds:
        queue.SetConsumerRunning(false);
        break;
    }
    // The lists may be read only after the join, as the other thread changes them until Submit
    // returns.
    simulation.join();
    EXPECT_TRUE(handed.load());
    // Nothing is lost or reordered by the wait.
    std::vector<int> all = LotIds(queue.DrainList());
    const std::vector<int> shared = LotIds(queue.SharedList());
    // After kExchange the batch is in the drain list and the last record in the shared one; in the
    // other two cases the shared list holds everything. Drain before shared gives the submission
    // order in all three.
    all.insert(all.end(), shared.begin(), shared.end());
    EXPECT_EQ(all, Sequence(0, batch + 1));
  }

  StatQueue alone;
  // Two full batches, so the second hand-over and the interval end after it both meet an untaken
  // batch and still go through.
  const int full = 2 * (static_cast<int>(StatQueue::HAND_OVER_THRESHOLD) + 1);
  for (int i = 0; i < full; ++i) alone.Submit(MakeRecord(i));
  EXPECT_TRUE(alone.Submit(MakeRecord(full, StatEventType::REPORT_INTERVAL_END_EVENT)));
  EXPECT_EQ(LotIds(alone.SharedList()), Sequence(0, full + 1));
}

}  // namespace stat_queue_test
