// The down files of a factory snapshot: running downs restated from the
// snapshot instant, failure rules that read back as the same rules, and
// durations that read back to the same whole seconds.
#include "input/DownSnapshotWriter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "DownTablesTestSupport.h"
#include "input/DownScheduleReader.h"
#include "input/DownUnscheduleReader.h"
#include "model/DownKind.h"
#include "model/ReaderUtil.h"
#include "model/ScheduledDown.h"
#include "model/UnscheduledDown.h"

namespace down_snapshot_writer_test {

namespace {

const std::string kScheduleHeader =
    "EQPT_ID,CHAMBER,START_TIME,SCHEDULED_START,LATEST_START,DURATION_IN_MINS,OP_GROUP,"
    "OP_DOWN_FRACTION,OP_DOWN_QTY,DOWN_TYPE,REMARK,TRIGGER_LATEST_WIP,DELAY_PRODUCTION_START,"
    "DELAY_PRODUCTION_START_DIST\n";
const std::string kUnscheduleHeader =
    "EQPT_ID,CHAMBER,START_TIME,END_TIME,MTTF_IN_MINS,MTTR_IN_MINS,MTTF_DIST,MTTR_DIST,OP_GROUP,"
    "OP_DOWN_FRACTION,OP_DOWN_QTY,DOWN_TYPE,REMARK,DELAY_PRODUCTION_START,"
    "DELAY_PRODUCTION_START_DIST\n";

// The seconds the down_schedule reader makes of a DURATION_IN_MINS text.
int64_t ReadBack(const std::string& text) {
  double minutes = 0;
  EXPECT_TRUE(ParseRealCell(text, minutes)) << text;
  return static_cast<int64_t>(std::trunc(minutes * 60));
}

// The six-decimal text one micro-minute below.
std::string OneBelow(const std::string& text) {
  std::string digits = text;
  digits.erase(digits.find('.'), 1);
  const int64_t micro = std::stoll(digits) - 1;
  char below[32];
  std::snprintf(below, sizeof below, "%lld.%06lld", static_cast<long long>(micro / 1000000),
                static_cast<long long>(micro % 1000000));
  return below;
}

class DownSnapshotWriterTest : public DownTableTest {
 protected:
  std::string Snapshot() const { return Folder() + "/snap"; }
  std::string SnapshotFile(const std::string& name) const { return ReadFile("snap/" + name); }

  // The equipment's own rules, as the factory state hands them over.
  static DownRuleMap RulesOf(const std::vector<const Equipment*>& tools) {
    DownRuleMap rules;
    for (const Equipment* tool : tools) rules.emplace(tool->GetName(), tool->GetUnscheduledDowns());
    return rules;
  }
};

TEST_F(DownSnapshotWriterTest, DurationsReadBackToTheSameSeconds) {
  // "%f" of seconds / 60 would give 0.033333 (read back as 1 s) and
  // 2.050000 (read back as 122 s).
  const std::map<int64_t, std::string> cases = {
      {1, "0.016667"},  {2, "0.033334"},     {60, "1.000000"},
      {123, "2.050001"}, {2600, "43.333334"}, {86400, "1440.000000"},
  };
  for (const auto& [seconds, text] : cases) EXPECT_EQ(DurationMinutesText(seconds), text);
  for (int64_t seconds = 1; seconds <= 100000; ++seconds) {
    const std::string text = DurationMinutesText(seconds);
    ASSERT_EQ(ReadBack(text), seconds) << text;
    ASSERT_LT(ReadBack(OneBelow(text)), seconds) << text << " is not the smallest";
  }
}

TEST_F(DownSnapshotWriterTest, RunningDownsStartAtTheSnapshotWithWhatIsLeft) {
  const int64_t now = At("10/01/2020 00:00:00");
  const DownTimeMap starts = {
      {"E1_UD", now - 1000},       // 3600 s, 2600 s left
      {"LITHO_A_SD", now + 600},   // not begun yet: kept as recorded
      {"E1_ENG", now - 3600},      // ended exactly now
      {"E1_NST", now - 3599},      // one second left
      {"K1_SD", now},              // no duration recorded: no row
  };
  const DownTimeMap durations = {
      {"E1_UD", 3600}, {"LITHO_A_SD", 120}, {"E1_ENG", 3600}, {"E1_NST", 3600}, {"K1_CR", 60},
  };
  ASSERT_TRUE(WriteDownScheduleSnapshot(Snapshot(), now, starts, durations));
  EXPECT_EQ(SnapshotFile("down_schedule.csv"),
            kScheduleHeader +
                "E1,,10/01/2020 00:00:00,,,0.016667,,,,NST,snapshot_down,,,,\n"
                "E1,,10/01/2020 00:00:00,,,43.333334,,,,UD,snapshot_down,,,,\n"
                "LITHO_A,,10/01/2020 00:10:00,,,2.000000,,,,SD,snapshot_down,,,,\n");

  // A run that starts at the snapshot instant takes them back.
  AddTool("LITHO_A", 0);
  SetRunWindow("10/01/2020 00:00:00", "01/02/2020 00:00:00");
  Model().AddTableFile(TABLE_DOWN_SCHEDULE, Snapshot() + "/down_schedule.csv");
  ASSERT_EQ(Run([] { DownScheduleReader::Read(Model()); }).output, "");
  std::vector<std::tuple<int64_t, int64_t, int>> downs;  // start, seconds, kind
  for (const ScheduledDown* down : unit_->GetScheduledDowns()) {
    downs.emplace_back(down->GetStart(), down->GetDuration(), down->GetKind());
  }
  for (const ScheduledDown* down : Model().FindEquipment("LITHO_A")->GetScheduledDowns()) {
    downs.emplace_back(down->GetStart(), down->GetDuration(), down->GetKind());
  }
  EXPECT_EQ(downs, (std::vector<std::tuple<int64_t, int64_t, int>>{
                       {now, 1, DOWN_NST}, {now, 2600, DOWN_UD}, {now + 600, 120, DOWN_SD}}));
}

TEST_F(DownSnapshotWriterTest, NoRunningDownsWriteTheHeaderOnly) {
  ASSERT_TRUE(WriteDownScheduleSnapshot(Snapshot(), 100, {{"E1_UD", 0}}, {{"E1_UD", 100}}));
  EXPECT_EQ(SnapshotFile("down_schedule.csv"), kScheduleHeader);
}

TEST_F(DownSnapshotWriterTest, RulesReadBackAsTheSameRules) {
  auto weibull = std::make_shared<WeibullVariable>(1.5, 300);
  auto triangle = std::make_shared<TriangularVariable>(10, 40, 20);
  auto uniform = std::make_shared<UniformVariable>(5, 15);
  auto bins = std::make_shared<CustomVariable>("BINS");
  bins->AddBin(1, 100, 200);
  bins->Cumulate();
  Model().AddNamedDistribution("WB", weibull);
  Model().AddNamedDistribution("TRI", triangle);
  Model().AddNamedDistribution("UNI", uniform);
  Model().AddNamedDistribution("BINS", bins);
  AddTable(TABLE_DOWN_UNSCHEDULE, "down_unschedule.csv",
           kUnscheduleHeader +
               "E1,,02/01/2020 00:00:00,20/01/2020 00:00:00,600,30,2,2,,,,UD,exp,,\n"
               "E1,,,,600,45,1,0,OPS,0.5,2,SD,uniform,,\n"
               "E1,,,,100,5,WB,TRI,,,,ENG,weibull,,\n"
               "E1,,,,7,3,BINS,UNI,,,,NST,named,,\n"
               "K1,,,,600,30,2,2,,,,TG,toggle,,\n"
               "K1,CH1,,,600,30,2,2,,,,UD,chamber,,\n");
  ASSERT_EQ(Run([] { DownUnscheduleReader::Read(Model()); }).output, "");
  ASSERT_EQ(unit_->GetUnscheduledDowns().size(), 4u);

  const int64_t ud_end = At("05/01/2020 12:00:00");
  const DownTimeMap ends = {{"E1_UD", ud_end}, {"K1_SD", At("06/01/2020 00:00:00")}};
  // Written over the table file it was read from, so that reading the
  // table again reads the snapshot alone.
  ASSERT_TRUE(WriteDownUnscheduleSnapshot(Model(), Folder(), RulesOf({unit_, cluster_}), ends));
  const std::string written = ReadFile("down_unschedule.csv");
  EXPECT_EQ(written,
            kUnscheduleHeader +
                // The end of E1's latest UD down restarts its UD rule.
                "E1,,05/01/2020 12:00:00,20/01/2020 00:00:00,600.000000,30.000000,2,2,,,,UD,exp,,\n"
                "E1,,01/01/2020 00:00:00,01/02/2020 00:00:00,600.000000,45.000000,1,0,"
                "OPS,0.500000,2,SD,uniform,,\n"
                "E1,,01/01/2020 00:00:00,01/02/2020 00:00:00,100.000000,5.000000,WB,TRI,,,,ENG,"
                "weibull,,\n"
                "E1,,01/01/2020 00:00:00,01/02/2020 00:00:00,7.000000,3.000000,BINS,UNI,,,,NST,"
                "named,,\n"
                // A TG rule runs as UD; the chamber's rule is not the tool's.
                "K1,,01/01/2020 00:00:00,01/02/2020 00:00:00,600.000000,30.000000,2,2,,,,UD,"
                "toggle,,\n");

  // Read back, the rules are the same: same variables, kinds and operators,
  // and written again they give the same file (no halving on each trip).
  ASSERT_EQ(Run([] { DownUnscheduleReader::Read(Model()); }).output, "");
  const std::vector<UnscheduledDown*> rules = unit_->GetUnscheduledDowns();
  ASSERT_EQ(rules.size(), 8u);
  for (size_t i = 0; i < 4; ++i) {
    SCOPED_TRACE(rules[i]->GetRemark());
    const UnscheduledDown& before = *rules[i];
    const UnscheduledDown& after = *rules[i + 4];
    EXPECT_EQ(after.GetKind(), before.GetKind());
    EXPECT_EQ(after.GetOperatorGroup(), before.GetOperatorGroup());
    EXPECT_EQ(after.GetTimeToFailure()->GetDistribution()->GetType(),
              before.GetTimeToFailure()->GetDistribution()->GetType());
    EXPECT_EQ(after.GetTimeToRepair()->GetDistribution()->GetType(),
              before.GetTimeToRepair()->GetDistribution()->GetType());
  }
  ExpectConstant(rules[5]->GetTimeToRepair(), 45);
  const auto* uniform_back = static_cast<const UniformVariable*>(
      rules[5]->GetTimeToFailure()->GetDistribution());
  EXPECT_EQ(uniform_back->GetA(), 0);
  EXPECT_EQ(uniform_back->GetB(), 600);
  EXPECT_EQ(rules[6]->GetTimeToFailure()->GetDistribution(), weibull.get());
  EXPECT_EQ(rules[7]->GetTimeToFailure()->GetDistribution(), bins.get());

  std::vector<UnscheduledDown*> second(rules.begin() + 4, rules.end());
  ASSERT_TRUE(WriteDownUnscheduleSnapshot(Model(), Snapshot(), {{"E1", second}}, ends));
  const std::string again = SnapshotFile("down_unschedule.csv");
  EXPECT_EQ(again, written.substr(0, written.find("\nK1,") + 1));
}

TEST_F(DownSnapshotWriterTest, AFileThatCannotBeMadeIsReported) {
  const std::string missing_parent = Folder() + "/no/such";
  EXPECT_FALSE(WriteDownScheduleSnapshot(missing_parent, 0, {}, {}));
  EXPECT_FALSE(WriteDownUnscheduleSnapshot(Model(), missing_parent, {}, {}));
  EXPECT_FALSE(std::filesystem::exists(missing_parent));
}

}  // namespace

}  // namespace down_snapshot_writer_test
