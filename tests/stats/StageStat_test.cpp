// The stage statistics through the statistics manager: off in every
// configured run, and when forced on, the projected tardiness of the lots
// in process per stage at each end report.
#include "stats/StageStat.h"

#include <gtest/gtest.h>

#include <string>

#include "ScratchFolder.h"
#include "model/ModelData.h"
#include "stats/StatManager.h"
#include "stats/StatNameKind.h"

namespace stage_stat_test {

namespace {

constexpr int64_t kStart = 1704067200;  // 01/01/2024 00:00:00 UTC
constexpr int64_t kEnd = kStart + 30 * 86400;
constexpr int64_t kDay = 86400;
constexpr int32_t kP1 = 1;
constexpr int32_t kP2 = 2;

class StageStatTest : public testing::Test {
 protected:
  void SetUp() override {
    ModelData::ResetForTests();
    StatManager::ResetForTests(out_.Path());
    stats_.Initialize(kStart, kEnd, false, false);
    stats_.SetName(STAT_NAME_PRODUCT, kP1, "P1");
    stats_.SetName(STAT_NAME_PRODUCT, kP2, "P2");
  }
  void TearDown() override {
    StatManager::ResetForTests("");
    ModelData::ResetForTests();
  }

  StageStat& Stage() { return *stats_.GetStageStat(); }

  static StatRecord Record(StatEventType type, int32_t lot, int32_t product = kP1,
                           int32_t stage = 5, int64_t due = kEnd, double minutesLeft = 60.0) {
    StatRecord r;
    r.type_ = type;
    r.time_ = kStart + 10;
    r.lot_id_ = lot;
    r.product_id_ = product;
    r.stage_id_ = stage;
    r.fab_due_date_ = due;
    r.step_target_mins_ = minutesLeft;
    r.wafer_qty_ = 25;
    return r;
  }
  void Send(const StatRecord& r) {
    testing::internal::CaptureStdout();
    stats_.ProcessStatRecord(r);
    testing::internal::GetCapturedStdout();
  }
  void EndReport(int64_t time) {
    testing::internal::CaptureStdout();
    stats_.GenerateEndReport(time);
    testing::internal::GetCapturedStdout();
  }

  ScratchFolder out_;
  StatManager& stats_ = StatManager::GetInstance();
};

TEST_F(StageStatTest, WithoutTheForcedFlagNothingIsKeptOrWritten) {
  Send(Record(StatEventType::START_LOT_EVENT, 1, kP1, 5, kStart));
  EndReport(kStart + kDay);
  EXPECT_EQ(Stage().GetLotCount(), 0u);
  EXPECT_EQ(Stage().GetPeriodEndCount(), 0);
  EXPECT_FALSE(out_.Exists("stat_stage.csv"));
}

// At the end report (E = kStart + 1 day) each lot would finish after its
// remaining cycle time; only those finishing after their due date count.
TEST_F(StageStatTest, EachStageWithATardyLotGetsOneRow) {
  stats_.SetStageOutput(true);
  const int64_t e = kStart + kDay;
  struct Lot {
    int32_t key, product, stage;
    int64_t due;
    double minutesLeft;
  };
  const Lot lots[] = {
      {1, kP1, 5, e + 3600, 60.0},  // finishes exactly at its due date: no sample
      {2, kP1, 5, e, 120.0},        // 120 minutes late
      {3, kP2, 5, e, 60.0},         // 60 minutes late; the highest key names the row
      {4, kP1, 2, e - 600, 0.0},    // 10 minutes late
      {5, kP1, 9, e + kDay, 60.0},  // on time: stage 9 has no row
  };
  for (const Lot& lot : lots)
    Send(Record(StatEventType::START_LOT_EVENT, lot.key, lot.product, lot.stage, lot.due,
                lot.minutesLeft));
  EndReport(e);
  EXPECT_EQ(out_.Read("stat_stage.csv"),
            "PeriodNumber,PeriodStartTime,PeriodEndTime,StageID,ProductName,AvgStageTardiness,"
            "TotalStageTardiness,StdStageTardiness,\n"
            "0,01/01/2024 00:00:00,02/01/2024 00:00:00,2,P1,10.00,10.00,0.00,\n"
            "0,01/01/2024 00:00:00,02/01/2024 00:00:00,5,P2,90.00,180.00,42.43,\n");
  // The lots stay until they leave; a period end with no tardy lot appends
  // nothing.
  EXPECT_EQ(Stage().GetLotCount(), 5u);
  for (int32_t key : {1, 2, 3, 4}) Send(Record(StatEventType::LOT_COMPLETE_ROUTE_EVENT, key));
  const std::string before = out_.Read("stat_stage.csv");
  EndReport(e + 3600);
  EXPECT_EQ(out_.Read("stat_stage.csv"), before);
}

TEST_F(StageStatTest, StepRecordsEnterLotsAndProcessRecordsOnlyUpdateThem) {
  stats_.SetStageOutput(true);
  struct Case {
    const char* what;
    StatEventType type;
    int32_t lot, parent;
    int32_t key;  // the key looked at afterwards
    bool held;
  };
  const Case cases[] = {
      {"process start of an unknown lot", StatEventType::LOT_START_PROCESS_EVENT, 1, -1, 1, false},
      {"process end of an unknown lot", StatEventType::LOT_COMPLETE_PROCESS_EVENT, 1, -1, 1, false},
      {"arrival enters the lot", StatEventType::LOT_TO_MACHSET_EVENT, 1, -1, 1, true},
      {"a split enters its family", StatEventType::LOT_SPLIT_EVENT, 20, 2, 2, true},
      {"a merge enters the lot", StatEventType::LOT_TRIGGER_EVENT, 3, -1, 3, true},
      {"a permanent split enters the new lot", StatEventType::PERMANENT_LOT_SPLIT_EVENT, 40, 3, 40,
       true},
      {"a destroyed lot leaves", StatEventType::END_PRODUCT_CHAIN, 1, -1, 1, false},
      {"a completed family leaves", StatEventType::LOT_COMPLETE_ROUTE_EVENT, 20, 2, 2, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    StatRecord r = Record(c.type, c.lot);
    r.parent_lot_id_ = c.parent;
    Send(r);
    EXPECT_EQ(Stage().FindLot(c.key) != nullptr, c.held);
  }
  // A process record of a held lot, sent by a split-off part, moves its family.
  StatRecord start = Record(StatEventType::LOT_START_PROCESS_EVENT, 30, kP1, 8, kEnd, 2.5);
  start.parent_lot_id_ = 3;
  Send(start);
  ASSERT_NE(Stage().FindLot(3), nullptr);
  EXPECT_EQ(Stage().FindLot(3)->stage_id, 8);
  EXPECT_EQ(Stage().FindLot(3)->remaining_cycle_time, 150);
  EXPECT_EQ(Stage().FindLot(30), nullptr);
}

}  // namespace

}  // namespace stage_stat_test
