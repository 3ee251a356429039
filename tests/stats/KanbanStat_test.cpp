#include "stats/KanbanStat.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "ScratchFolder.h"
#include "model/ModelData.h"
#include "stats/StatManager.h"
#include "stats/StatNameKind.h"
#include "stats/StatRecord.h"

namespace kanban_stat_test {

namespace {

constexpr int64_t kStart = 1704067200;  // 2024-01-01 00:00:00 UTC
constexpr int64_t kEnd = kStart + 3 * 3600;
constexpr char kHeader[] =
    "PeriodNumber,PeriodStartTime,PeriodEndTime,Kanban,StartedLots,CompletedLots,KANBAN_ID\n";

// The process-wide manager, rebuilt for every test with an empty output
// folder and kanbans 4 ("KB4") and 7 ("KB7") named; the kanban statistics
// are forced on where a test says so, as nothing in a model does.
class KanbanStatTest : public testing::Test {
 protected:
  void Start(bool reset, bool kanbansOn) {
    ModelData::ResetForTests();
    StatManager::ResetForTests(out_.Path());
    stats_.Initialize(kStart, kEnd, reset, false);
    stats_.SetName(STAT_NAME_KANBAN, 4, "KB4");
    stats_.SetName(STAT_NAME_KANBAN, 7, "KB7");
    if (kanbansOn) stats_.SetKanbanOutput(true);
  }
  void TearDown() override {
    StatManager::ResetForTests("");
    ModelData::ResetForTests();
  }
  // What the records and the end reports printed (report lines left out).
  std::string Record(StatEventType type, int32_t kanban, int64_t seconds) {
    StatRecord r;
    r.type_ = type;
    r.time_ = kStart + seconds;
    r.lot_id_ = 1;
    r.kanban_id_ = kanban;
    testing::internal::CaptureStdout();
    stats_.ProcessStatRecord(r);
    return testing::internal::GetCapturedStdout();
  }
  void Report(int64_t seconds) {
    testing::internal::CaptureStdout();
    stats_.GenerateEndReport(kStart + seconds);
    testing::internal::GetCapturedStdout();
  }

  ScratchFolder out_;
  StatManager& stats_ = StatManager::GetInstance();
};

TEST_F(KanbanStatTest, WithTheStatisticsOffARunWritesNoFileAndPrintsNothing) {
  Start(false, false);
  EXPECT_EQ(Record(StatEventType::CONSUME_KANBAN_EVENT, 4, 60), "");
  EXPECT_EQ(Record(StatEventType::RELEASE_KANBAN_EVENT, 9, 120), "");
  Report(3600);
  EXPECT_TRUE(stats_.GetKanbanStat()->GetKanbans().empty());
  EXPECT_FALSE(out_.Exists("stat_kanban.csv"));
}

TEST_F(KanbanStatTest, CountsPerKanbanAndPeriodAccumulateOrStartAgainWithReset) {
  struct Case {
    bool reset;
    const char* secondPeriod;
  };
  const Case cases[] = {
      {false, "1,01/01/2024 00:00:00,01/01/2024 02:00:01,KB4,3,1,4\n"
              "1,01/01/2024 00:00:00,01/01/2024 02:00:01,KB7,1,0,7\n"},
      {true, "1,01/01/2024 01:00:01,01/01/2024 02:00:01,KB4,1,0,4\n"
             "1,01/01/2024 01:00:01,01/01/2024 02:00:01,KB7,0,0,7\n"},
  };
  for (const Case& c : cases) {
    Start(c.reset, true);
    EXPECT_EQ(out_.Read("stat_kanban.csv"), kHeader);
    // A kanban first named by a consumption enters with one started lot.
    EXPECT_EQ(Record(StatEventType::CONSUME_KANBAN_EVENT, 4, 60), "");
    EXPECT_EQ(Record(StatEventType::CONSUME_KANBAN_EVENT, 4, 70), "");
    EXPECT_EQ(Record(StatEventType::CONSUME_KANBAN_EVENT, 7, 80), "");
    EXPECT_EQ(Record(StatEventType::RELEASE_KANBAN_EVENT, 4, 90), "");
    Report(3600);
    EXPECT_EQ(Record(StatEventType::CONSUME_KANBAN_EVENT, 4, 4000), "");
    Report(7200);
    // The run ends at kEnd, shown as it is.
    Report(3 * 3600);
    const std::string text = out_.Read("stat_kanban.csv");
    const std::string first =
        "0,01/01/2024 00:00:00,01/01/2024 01:00:01,KB4,2,1,4\n"
        "0,01/01/2024 00:00:00,01/01/2024 01:00:01,KB7,1,0,7\n";
    EXPECT_EQ(text.substr(0, sizeof(kHeader) - 1 + first.size()), kHeader + first) << c.reset;
    EXPECT_NE(text.find(c.secondPeriod), std::string::npos) << c.reset << '\n' << text;
    EXPECT_NE(text.find(c.reset ? "2,01/01/2024 02:00:01,01/01/2024 03:00:00,KB4,0,0,4\n"
                                : "2,01/01/2024 00:00:00,01/01/2024 03:00:00,KB4,3,1,4\n"),
              std::string::npos)
        << c.reset << '\n' << text;
    TearDown();
  }
}

TEST_F(KanbanStatTest, AReleaseOfAKanbanNeverSeenIsReportedAndAddsNoRecord) {
  Start(false, true);
  EXPECT_EQ(Record(StatEventType::RELEASE_KANBAN_EVENT, 9, 60),
            "Trace Management [KanbanStat]: SetReleaseKanban: Kanban cannot be found, id: 9\n");
  EXPECT_EQ(Record(StatEventType::RELEASE_KANBAN_EVENT, -1, 60), "");  // no kanban
  EXPECT_EQ(stats_.GetKanbanStat()->GetKanbanStatInfo(9), nullptr);
  // A registered kanban starts from zero, whatever was there.
  stats_.GetKanbanStat()->SetConsumeKanban(4, "KB4");
  stats_.GetKanbanStat()->AddKanban(4, "KB4");
  EXPECT_EQ(stats_.GetKanbanStat()->GetKanbanStatInfo(4)->started_lots, 0);
}

}  // namespace

}  // namespace kanban_stat_test
