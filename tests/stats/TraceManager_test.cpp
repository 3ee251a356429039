#include "stats/TraceManager.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <thread>

class TraceManagerTest : public testing::Test {
 protected:
  void SetUp() override { trace_.Reset(); }
  void TearDown() override { trace_.Reset(); }
  TraceManager& trace_ = TraceManager::GetInstance();
};

TEST_F(TraceManagerTest, NamesAreKeptPerKindAndId) {
  trace_.SetName(STAT_NAME_KANBAN, 3, "KB3");
  trace_.SetName(STAT_NAME_LITHO_CLUSTER, 3, "LC3");
  trace_.SetName(STAT_NAME_LOT, 0, "LOT_A");
  trace_.SetName(STAT_NAME_LOT, 0, "LOT_B");
  struct Case {
    int32_t kind, id;
    const char* name;
  };
  const Case cases[] = {
      {STAT_NAME_KANBAN, 3, "KB3"},
      {STAT_NAME_LITHO_CLUSTER, 3, "LC3"},
      {STAT_NAME_LOT, 0, "LOT_B"},      // the later name wins
      {STAT_NAME_LOT, 1, ""},           // known kind, unknown id
      {STAT_NAME_LOT_TYPE, 0, ""},      // kind never registered
      {STAT_NAME_STAGE, 3, ""},
      {-1, -1, ""},
  };
  for (const Case& c : cases) EXPECT_EQ(trace_.GetName(c.kind, c.id), c.name) << c.kind << "/" << c.id;
}

TEST_F(TraceManagerTest, ClearTraceEmptiesTheTraceOnlyOnTheSimulationThread) {
  trace_.AppendTrace("row\n");
  std::thread statistics([this] {
    TraceManager::MarkStatisticsThread();
    trace_.ClearTrace();
  });
  statistics.join();
  EXPECT_EQ(trace_.GetTrace(), "row\n");
  trace_.ClearTrace();
  EXPECT_EQ(trace_.GetTrace(), "");
}

TEST_F(TraceManagerTest, ResetClearsTheFinishFlag) {
  EXPECT_FALSE(trace_.IsFinished());
  trace_.SetFinished();
  EXPECT_TRUE(trace_.IsFinished());
  trace_.Reset();
  EXPECT_FALSE(trace_.IsFinished());
}

TEST_F(TraceManagerTest, AFailureOfTheStatisticsThreadIsRethrownAtTheNextHandOver) {
  trace_.AppendTrace("row\n");
  trace_.GetQueue().SetConsumerFailure(std::make_exception_ptr(std::runtime_error("collector")));

  auto* ordinary = new StatRecord;
  EXPECT_NO_THROW(trace_.SubmitStatRecord(ordinary));  // no hand-over, no look at the failure
  auto* tick = new StatRecord;
  tick->type_ = StatEventType::ROLLING_STAT_FREQ_EVENT;
  EXPECT_THROW(trace_.SubmitStatRecord(tick), std::runtime_error);
  EXPECT_EQ(trace_.GetTrace(), "");
  EXPECT_EQ(trace_.GetQueue().SharedList().size(), 2u);  // the records stay owned by the queue

  auto* next = new StatRecord;
  next->type_ = StatEventType::ROLLING_STAT_FREQ_EVENT;
  EXPECT_NO_THROW(trace_.SubmitStatRecord(next));  // reported once
}
