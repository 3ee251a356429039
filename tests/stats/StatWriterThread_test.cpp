#include "kernel/run/StatWriterThread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "kernel/RunStop.h"
#include "stats/LotInfo.h"
#include "stats/StatManager.h"
#include "stats/StatNameKind.h"
#include "stats/TraceManager.h"

namespace stat_writer_thread_test {

namespace {

// Records carry their submission number in lot_id_; the observer runs on the
// statistics thread and is read only after the join or through the counter.
// Unless a test says otherwise they are of a type the statistics ignore.
class StatWriterThreadTest : public testing::Test {
 protected:
  void SetUp() override {
    trace_.Reset();
    StatManager::ResetForTests("");
    StatManager::GetInstance().SetRecordObserver([this](const StatRecord& r) {
      if (r.lot_id_ == fail_at_) stopRun(EXIT_CODE_FAILURE);
      seen_.push_back(r.lot_id_);
      count_.fetch_add(1, std::memory_order_release);
    });
  }
  void TearDown() override {
    StatManager::ResetForTests("");
    trace_.Reset();
  }

  void Submit(int seq, StatEventType type = StatEventType::BATCH_SIZE_EXPIRE_EVENT) {
    auto* r = new StatRecord;
    r->lot_id_ = seq;
    r->type_ = type;
    trace_.SubmitStatRecord(r);
  }
  bool WaitForCount(int expected) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (count_.load(std::memory_order_acquire) < expected) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
  }
  static std::vector<int> Sequence(int count) {
    std::vector<int> ids(count);
    for (int i = 0; i < count; ++i) ids[i] = i;
    return ids;
  }

  TraceManager& trace_ = TraceManager::GetInstance();
  std::vector<int> seen_;
  std::atomic<int> count_{0};
  int fail_at_ = -1;
};

}  // namespace

TEST_F(StatWriterThreadTest, EveryRecordSubmittedBeforeTheFinishIsProcessedInOrder) {
  // Records right up to the finish, mixing threshold hand-overs, interval
  // ends and ticks, and a tail that only the finish brings across.
  const int total = 3 * 50001 + 777;
  StatWriterThread writer(trace_, StatManager::GetInstance());
  writer.Start();
  for (int i = 0; i < total; ++i) {
    StatEventType type = StatEventType::BATCH_SIZE_EXPIRE_EVENT;
    if (i % 7919 == 0) type = StatEventType::ROLLING_STAT_FREQ_EVENT;
    if (i % 20011 == 0) type = StatEventType::REPORT_INTERVAL_END_EVENT;
    if (i % 3001 == 0) type = StatEventType::IPC_CALLBACK_EVENT;
    Submit(i, type);
  }
  writer.Finish();
  EXPECT_FALSE(writer.IsRunning());
  EXPECT_EQ(seen_, Sequence(total));
  EXPECT_TRUE(trace_.GetQueue().IsDrained());
}

TEST_F(StatWriterThreadTest, RecordsThatNeverCauseAHandOverWaitForTheFinish) {
  StatWriterThread writer(trace_, StatManager::GetInstance());
  writer.Start();
  for (int i = 0; i < 10; ++i) Submit(i, StatEventType::REPORT_INTERVAL_FAB_END_EVENT);
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_EQ(count_.load(), 0);
  writer.Finish();
  EXPECT_EQ(seen_, Sequence(10));
}

TEST_F(StatWriterThreadTest, AnIntervalEndReachesTheThreadWithoutWaitingForMore) {
  StatWriterThread writer(trace_, StatManager::GetInstance());
  writer.Start();
  for (int i = 0; i < 3; ++i) Submit(i);
  Submit(3, StatEventType::REPORT_INTERVAL_END_EVENT);
  EXPECT_TRUE(WaitForCount(4));
  writer.Finish();
  EXPECT_EQ(seen_, Sequence(4));
}

TEST_F(StatWriterThreadTest, FinishWithNothingQueuedEnds) {
  StatWriterThread writer(trace_, StatManager::GetInstance());
  writer.Start();
  writer.Finish();
  EXPECT_FALSE(writer.IsRunning());
  EXPECT_TRUE(seen_.empty());
}

TEST_F(StatWriterThreadTest, AStopUnwindingThroughTheOwnerJoinsWithoutProcessingTheRest) {
  int code = -1;
  try {
    StatWriterThread writer(trace_, StatManager::GetInstance());
    writer.Start();
    for (int i = 0; i < 5; ++i) Submit(i);
    testing::internal::CaptureStdout();
    failureStop("stop during the run\n");
  } catch (const RunStop& stop) {
    code = stop.code();
  }
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "stop during the run\n");
  EXPECT_EQ(code, EXIT_CODE_FAILURE);
  EXPECT_TRUE(seen_.empty());
  EXPECT_EQ(trace_.GetQueue().StagingList().size(), 5u);  // left for Reset to free
}

TEST_F(StatWriterThreadTest, AFailureOnTheStatisticsThreadReachesFinish) {
  fail_at_ = 2;
  trace_.AppendTrace("row\n");
  StatWriterThread writer(trace_, StatManager::GetInstance());
  writer.Start();
  for (int i = 0; i < 5; ++i) Submit(i);
  int code = -1;
  try {
    writer.Finish();
  } catch (const RunStop& stop) {
    code = stop.code();
  }
  EXPECT_EQ(code, EXIT_CODE_FAILURE);
  EXPECT_FALSE(writer.IsRunning());
  EXPECT_EQ(seen_, Sequence(2));
  EXPECT_EQ(trace_.GetTrace(), "");
}

TEST_F(StatWriterThreadTest, AFailureOnTheStatisticsThreadStopsTheRunAtTheNextHandOver) {
  fail_at_ = 0;
  StatWriterThread writer(trace_, StatManager::GetInstance());
  writer.Start();
  // The failure lands some time after the first hand-over; a later one
  // reports it (on a busy machine possibly the second).
  bool stopped = false;
  for (int i = 0; i < 1000 && !stopped; ++i) {
    try {
      Submit(i, StatEventType::REPORT_INTERVAL_END_EVENT);
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    } catch (const RunStop&) {
      stopped = true;
    }
  }
  EXPECT_TRUE(stopped);
  EXPECT_NO_THROW(writer.Finish());  // reported once, on the hand-over
  EXPECT_TRUE(seen_.empty());
}

TEST_F(StatWriterThreadTest, NamesRegisteredDuringTheRunReachTheThreadBeforeTheRecordsThatUseThem) {
  // The simulation thread registers each lot's name just before the lot's
  // start record, while the statistics thread registers the lots started
  // before under their names: the registry is written on the statistics
  // thread only, so the two never meet in it.
  constexpr int kLots = 60000;  // past one hand-over threshold
  StatManager& stats = StatManager::GetInstance();
  stats.Initialize(1704067200, 1704067200 + 86400, false, false);
  StatWriterThread writer(trace_, stats);
  writer.Start();
  writer.HandOverNames();
  for (int i = 0; i < kLots; ++i) {
    stats.SetName(STAT_NAME_LOT, i, "LOT" + std::to_string(i));
    auto* r = new StatRecord;
    r->type_ = StatEventType::START_LOT_EVENT;
    r->time_ = 1704067200 + i;
    r->lot_id_ = i;
    r->lot_name_id_ = i;
    r->wafer_qty_ = 25;
    trace_.SubmitStatRecord(r);
    // Hourly ticks hand the records over while names are still coming.
    if (i % 500 == 499) Submit(kLots + i, StatEventType::ROLLING_STAT_FREQ_EVENT);
  }
  stats.SetName(STAT_NAME_LOT, kLots, "AFTER THE LAST RECORD");
  writer.Finish();

  const LotInfo& lots = *stats.GetLotInfo();
  ASSERT_EQ(lots.GetLotCount(), static_cast<size_t>(kLots));
  int misnamed = 0;
  lots.ForEachLot([&misnamed](int32_t id, const LotStatInfo& lot) {
    if (lot.lot_name_ != "LOT" + std::to_string(id)) ++misnamed;
  });
  EXPECT_EQ(misnamed, 0);
  EXPECT_EQ(stats.GetName(STAT_NAME_LOT, kLots), "AFTER THE LAST RECORD");
  // After the join the simulation thread owns the registry again.
  stats.SetName(STAT_NAME_LOT, 0, "RENAMED");
  EXPECT_EQ(stats.GetName(STAT_NAME_LOT, 0), "RENAMED");
}

TEST_F(StatWriterThreadTest, BeforeTheHandOverNamesGoStraightIntoTheRegistry) {
  StatManager& stats = StatManager::GetInstance();
  StatWriterThread writer(trace_, stats);
  writer.Start();
  stats.SetName(STAT_NAME_LOT, 1, "BUILT");
  EXPECT_EQ(stats.GetName(STAT_NAME_LOT, 1), "BUILT");
  EXPECT_TRUE(trace_.GetQueue().StagingNames().empty());
  writer.Finish();
}

TEST_F(StatWriterThreadTest, AStopEndsTheHandOverOfNames) {
  StatManager& stats = StatManager::GetInstance();
  {
    StatWriterThread writer(trace_, stats);
    writer.Start();
    writer.HandOverNames();
    stats.SetName(STAT_NAME_LOT, 1, "QUEUED");
    EXPECT_EQ(trace_.GetQueue().StagingNames().size(), 1u);
  }  // stopped and joined
  stats.SetName(STAT_NAME_LOT, 2, "DIRECT");
  EXPECT_EQ(stats.GetName(STAT_NAME_LOT, 2), "DIRECT");
}

}  // namespace stat_writer_thread_test
