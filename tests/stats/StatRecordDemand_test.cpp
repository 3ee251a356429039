// Which kinds of statistics record are built, by the outputs switched on:
// the table itself, and that leaving out what it says nobody reads changes
// no output file and no console line, output by output.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "ScratchFolder.h"
#include "StatTestObjects.h"
#include "model/ModelData.h"
#include "model/OutputSwitches.h"
#include "stats/StatAction.h"
#include "stats/StatManager.h"
#include "stats/StatNameKind.h"
#include "stats/StatRecordDemand.h"
#include "stats/TraceManager.h"

namespace stat_record_demand_test {

namespace {

using Need = StatRecordDemand::Need;
using T = StatEventType;

using namespace stat_test_objects;
constexpr int64_t kEnd = kStart + 10 * 86400;
constexpr int32_t kChamber = 40;
constexpr int32_t kNoOutput = -1;

class StatRecordDemandTest : public testing::Test {
 protected:
  void TearDown() override {
    StatManager::ResetForTests("");
    ModelData::ResetForTests();
  }

  // The manager writing into folder with its names and registrations and
  // only the given output on (none for kNoOutput).
  StatManager& Fresh(const std::string& folder, int output) {
    ModelData::ResetForTests();
    StatManager::ResetForTests(folder);
    StatManager& stats = StatManager::GetInstance();
    stats.Initialize(kStart, kEnd, false, false);
    stats.SetName(STAT_NAME_CHAMBER, kChamber, "EQ7_CH1");
    stats.SetName(STAT_NAME_OPERATOR_GROUP, kOperatorGroup, "OP3");
    NameAndRegister(stats, {kChamber});
    if (output != kNoOutput) stats.EnableOutput(static_cast<uint32_t>(output));
    return stats;
  }
};

// A record of lot kLot at the equipment's chamber that names every
// registered object.
StatRecord Record(T type, int64_t time) {
  StatRecord r = RecordOfLot(type, time);
  r.chamber_ids_.Set(0, kChamber);
  r.operator_group_id_ = kOperatorGroup;
  r.operator_qty_ = 2;
  r.remaining_operator_qty_ = 4;
  r.time_window_id_ = kWindow;
  r.kanban_id_ = kKanban;
  r.down_id_ = 4;
  r.down_type_ = 1;
  r.setup_id_ = 2;
  r.wafer_qty_ = 25;
  r.fab_due_date_ = kEnd;
  r.counter_value_ = 3.0;
  r.thp_ = 1.5;
  return r;
}

// A lot's way through a shift at one equipment, with a down, a setup and a
// time window on the way, then every other kind of record once, ending in
// the lot's completion: each output finds something of its own.
std::vector<T> Scenario() {
  std::vector<T> types = {
      T::START_LOT_EVENT,          T::SHIFT_START_EVENT,
      T::EG_SHIFT_START_EVENT,     T::START_TRAVELLING_EVENT,
      T::LOT_TO_MACHSET_EVENT,     T::LOT_WAIT_OPERATOR_LOAD_EVENT,
      T::CONSUME_OPERATOR_EVENT,   T::LOT_START_LOAD_EVENT,
      T::LOT_COMPLETE_LOAD_EVENT,  T::MACH_START_SETUP_EVENT,
      T::MACH_COMPLETE_SETUP_EVENT, T::LOT_START_PROCESS_EVENT,
      T::START_DISPATCH_CALC_EVENT, T::LOT_WAIT_RETICLE_EVENT,
      T::MACH_DOWN_EVENT,          T::CONSUME_OPERATOR_EVENT,
      T::SHIFT_BREAK_START_EVENT,  T::SHIFT_BREAK_END_EVENT,
      T::MACH_UP_EVENT,            T::RELEASE_OPERATOR_EVENT,
      T::CONSUME_EXTRA_CHAMBER_EVENT, T::MACH_INTERVAL_COMPLETE_EVENT,
      T::LOT_COMPLETE_PROCESS_EVENT, T::LOT_START_UNLOAD_EVENT,
      T::LOT_COMPLETE_UNLOAD_EVENT, T::TIME_WINDOW_START_MVOUT,
      T::TIME_WINDOW_CRITICAL_EVENT, T::TIME_WINDOW_CONSTRAINT_EXCEED_EVENT,
      T::TIME_WINDOW_END_MVIN,     T::REPORT_INTERVAL_END_EVENT,
  };
  for (int value = 0; value < STAT_EVENT_TYPE_COUNT; ++value) {
    const auto type = static_cast<T>(value);
    if (type != T::LOT_COMPLETE_ROUTE_EVENT && type != T::START_LOT_EVENT &&
        type != T::SHIFT_END_EVENT)
      types.push_back(type);
  }
  types.push_back(T::EG_SHIFT_END_EVENT);
  types.push_back(T::SHIFT_END_EVENT);
  types.push_back(T::LOT_COMPLETE_ROUTE_EVENT);
  return types;
}

// Overwrites the record's tail (StatRecord::kReadBytes on) with that of a
// record whose every tail field differs from the defaults.
void ReplaceTail(StatRecord& record) {
  StatRecord other;
  other.shift_id_ = 3;
  other.reticle_remaining_qty_ = 5;
  other.kanban_qty_ = 6;
  other.tw_priority_ = 2;
  other.batch_name_id_ = 1;
  other.number_of_batch_ = 4;
  other.product_chain_id_ = 1;
  other.litho_cluster_id_ = 1;
  other.workload_eqpt_group_id_ = 1;
  other.total_wafer_qty_ = 99;
  other.eqpt_fab_id_ = 1;
  other.system_time_ = 77;
  other.tw_constraint_ = 4321;
  other.tw_trigger_ = 1234;
  other.resume_remaining_pct_ = 0.25;
  other.workload_ = 8.5;
  other.counter_name_ = "ANOTHER";
  std::memcpy(reinterpret_cast<unsigned char*>(&record) + StatRecord::kReadBytes,
              reinterpret_cast<const unsigned char*>(&other) + StatRecord::kReadBytes,
              sizeof(StatRecord) - StatRecord::kReadBytes);
}

// Every file of the folder with its bytes.
std::map<std::string, std::string> Files(const ScratchFolder& folder) {
  std::map<std::string, std::string> files;
  for (const auto& entry : std::filesystem::directory_iterator(folder.Path())) {
    const std::string name = entry.path().filename().string();
    files[name] = folder.Read(name);
  }
  return files;
}

// The console without the lines that carry the wall-clock time.
std::string WithoutClock(const std::string& console) {
  std::string kept;
  size_t start = 0;
  while (start < console.size()) {
    size_t end = console.find('\n', start);
    end = end == std::string::npos ? console.size() : end + 1;
    const std::string line = console.substr(start, end - start);
    if (line.rfind("Generate End Report: ", 0) != 0) kept += line;
    start = end;
  }
  return kept;
}

}  // namespace

TEST_F(StatRecordDemandTest, BeforeARunSetsItEveryKindIsWantedWhole) {
  const StatRecordDemand demand;
  for (int value = 0; value < STAT_EVENT_TYPE_COUNT; ++value) {
    EXPECT_EQ(demand.NeedOf(static_cast<T>(value)), Need::kWhole) << value;
    EXPECT_FALSE(demand.ReadPartOnly(static_cast<T>(value))) << value;
  }
  // A value outside the table goes on to the statistics, which drop it.
  EXPECT_EQ(demand.NeedOf(static_cast<T>(STAT_EVENT_TYPE_COUNT)), Need::kWhole);
  EXPECT_EQ(demand.NeedOf(static_cast<T>(-1)), Need::kWhole);
}

TEST_F(StatRecordDemandTest, TheOutputsSwitchedOnChooseTheKindsBuilt) {
  const struct {
    int output;
    T type;
    Need need;
  } cases[] = {
      // The lot statistics read the lot's way and the period ends always.
      {kNoOutput, T::LOT_START_LOAD_EVENT, Need::kWhole},
      {kNoOutput, T::START_TRAVELLING_EVENT, Need::kWhole},
      {kNoOutput, T::TIME_WINDOW_START_MVOUT, Need::kWhole},
      {kNoOutput, T::REPORT_INTERVAL_END_EVENT, Need::kWhole},
      {kNoOutput, T::ROLLING_STAT_FREQ_EVENT, Need::kWhole},
      // Kinds the statistics never read.
      {kNoOutput, T::CONSUME_RETICLE_EVENT, Need::kNone},
      {kNoOutput, T::INCREASE_COUNTER_EVENT, Need::kNone},
      {kNoOutput, T::SCHEDULED_DOWN_EVENT, Need::kNone},
      {kNoOutput, T::TIME_WINDOW_START_MVIN, Need::kNone},
      {SWITCH_STAT_EQPT, T::LOT_MERGE_EVENT, Need::kNone},
      // Equipment-only kinds.
      {kNoOutput, T::START_DISPATCH_CALC_EVENT, Need::kNone},
      {kNoOutput, T::MACH_DOWN_EVENT, Need::kNone},
      {SWITCH_STAT_EQPT, T::START_DISPATCH_CALC_EVENT, Need::kWhole},
      // A setup's start and end: only its equipment, setup and time.
      {SWITCH_STAT_EQPTGROUP, T::MACH_START_SETUP_EVENT, Need::kKey},
      {SWITCH_STAT_EQPT, T::MACH_COMPLETE_SETUP_EVENT, Need::kKey},
      {SWITCH_STAT_EQPT_TRACE, T::MACH_START_SETUP_EVENT, Need::kKey},
      {SWITCH_STAT_OPTGROUP, T::MACH_START_SETUP_EVENT, Need::kNone},
      {SWITCH_STAT_EQPT_TRACE, T::LOT_WAIT_RETICLE_EVENT, Need::kWhole},
      {SWITCH_STAT_EQPT, T::MACH_UP_EVENT, Need::kWhole},
      {SWITCH_STAT_LOT, T::MACH_DOWN_EVENT, Need::kNone},
      // Operator kinds: without the operator output no wait is noted, so a
      // take has none to end; with it a down's start opens such a wait.
      {kNoOutput, T::CONSUME_OPERATOR_EVENT, Need::kNone},
      {SWITCH_STAT_EQPT, T::CONSUME_OPERATOR_EVENT, Need::kNone},
      {kNoOutput, T::RELEASE_OPERATOR_EVENT, Need::kNone},
      {SWITCH_STAT_EQPT, T::SHIFT_START_EVENT, Need::kNone},
      {SWITCH_STAT_OPTGROUP, T::CONSUME_OPERATOR_EVENT, Need::kWhole},
      {SWITCH_STAT_OPTGROUP, T::SHIFT_BREAK_END_EVENT, Need::kWhole},
      {SWITCH_STAT_OPTGROUP, T::MACH_DOWN_EVENT, Need::kWhole},
      {SWITCH_STAT_OPTGROUP, T::START_DISPATCH_CALC_EVENT, Need::kNone},
      // Time-window kinds beyond the lot's own start and end.
      {kNoOutput, T::TIME_WINDOW_CRITICAL_EVENT, Need::kNone},
      {SWITCH_STAT_TIMEWINDOW, T::TIME_WINDOW_CRITICAL_EVENT, Need::kWhole},
      {SWITCH_STAT_TIMEWINDOW, T::TIME_WINDOW_CONSTRAINT_EXCEED_EVENT, Need::kWhole},
      {SWITCH_STAT_TIMEWINDOW, T::SHIFT_START_EVENT, Need::kNone},
  };
  ScratchFolder out;
  for (const auto& c : cases) {
    const StatRecordDemand demand = StatRecordDemand::Of(Fresh(out.Path(), c.output));
    EXPECT_EQ(demand.NeedOf(c.type), c.need) << c.output << " " << StatEventTypeName(c.type);
  }
}

TEST_F(StatRecordDemandTest, WithEveryOutputOnEveryHandledKindIsWantedWholeOrByKey) {
  ScratchFolder out;
  StatManager& stats = Fresh(out.Path(), kNoOutput);
  for (uint32_t number = 0; number < StatManager::STAT_OUTPUT_COUNT; ++number)
    stats.EnableOutput(number);
  const StatRecordDemand demand = StatRecordDemand::Of(stats);
  for (int value = 0; value < STAT_EVENT_TYPE_COUNT; ++value) {
    const auto type = static_cast<T>(value);
    const StatAction action = GetStatAction(type);
    const bool ignored = action == StatAction::ACTION_NOT_HANDLED ||
                         action == StatAction::ACTION_SCHEDULED_DOWN ||
                         action == StatAction::ACTION_UNSCHEDULED_DOWN ||
                         action == StatAction::ACTION_ENGINEERING_DOWN ||
                         action == StatAction::ACTION_LOT_MERGE ||
                         action == StatAction::ACTION_NST_DOWN;
    const bool keyed =
        action == StatAction::ACTION_SETUP_START || action == StatAction::ACTION_SETUP_END;
    EXPECT_EQ(demand.NeedOf(type), ignored ? Need::kNone : keyed ? Need::kKey : Need::kWhole)
        << StatEventTypeName(type);
  }
}

// The statistics fed only what the demand asks for, as the record writers
// build it, write the same files and console as those fed every record,
// for each output on its own and for none.
TEST_F(StatRecordDemandTest, LeavingOutWhatNobodyReadsChangesNoOutput) {
  std::vector<int> outputs = {kNoOutput};
  for (int number = 0; number < static_cast<int>(StatManager::STAT_OUTPUT_COUNT); ++number)
    outputs.push_back(number);
  for (int output : outputs) {
    std::map<std::string, std::string> files[2];
    std::string consoles[2];
    int fed[2] = {0, 0};
    int tails_replaced = 0;
    for (int filtered = 0; filtered < 2; ++filtered) {
      ScratchFolder out;
      StatManager& stats = Fresh(out.Path(), output);
      const StatRecordDemand demand =
          filtered != 0 ? StatRecordDemand::Of(stats) : StatRecordDemand();
      testing::internal::CaptureStdout();
      int64_t time = kStart + 60;
      for (T type : Scenario()) {
        time += 600;
        StatRecord whole = Record(type, time);
        // A kind built before the tail only carries whatever the slot held
        // there: here the tail of another record, every field set.
        if (demand.ReadPartOnly(type)) {
          ReplaceTail(whole);
          ++tails_replaced;
        }
        switch (demand.NeedOf(type)) {
          case Need::kNone:
            continue;
          case Need::kKey: {
            StatRecord key;
            key.type_ = type;
            key.time_ = time;
            key.lot_id_ = whole.lot_id_;
            key.batch_id_ = whole.batch_id_;
            key.down_id_ = whole.down_id_;
            key.eqpt_id_ = whole.eqpt_id_;
            key.setup_id_ = whole.setup_id_;
            stats.ProcessStatRecord(key);
            break;
          }
          case Need::kWhole:
            stats.ProcessStatRecord(whole);
            break;
        }
        ++fed[filtered];
      }
      stats.FinishRun(kEnd);
      consoles[filtered] = WithoutClock(testing::internal::GetCapturedStdout());
      files[filtered] = Files(out);
    }
    EXPECT_EQ(files[1], files[0]) << "output " << output;
    EXPECT_EQ(consoles[1], consoles[0]) << "output " << output;
    // Not a comparison of two empty runs.
    EXPECT_LT(fed[1], fed[0]) << "output " << output;
    EXPECT_GT(tails_replaced, 0) << "output " << output;
    // The route switch has no statistics of its own.
    if (output != kNoOutput && output != SWITCH_STAT_ROUTE) {
      EXPECT_FALSE(files[0].empty()) << "output " << output;
    }
  }
}

TEST_F(StatRecordDemandTest, TheTraceDeletesSubmittedRecordsOfKindsNobodyReads) {
  ScratchFolder out;
  TraceManager& trace = TraceManager::GetInstance();
  trace.Reset();
  trace.SetRecordDemand(StatRecordDemand::Of(Fresh(out.Path(), SWITCH_STAT_EQPT)));
  for (T type : {T::START_DISPATCH_CALC_EVENT, T::CONSUME_RETICLE_EVENT, T::SHIFT_START_EVENT,
                 T::LOT_TO_MACHSET_EVENT}) {
    auto* record = new StatRecord(Record(type, kStart));
    trace.SubmitStatRecord(record);
  }
  std::vector<T> queued;
  for (const StatRecord* record : trace.GetQueue().StagingList()) queued.push_back(record->type_);
  EXPECT_EQ(queued, (std::vector<T>{T::START_DISPATCH_CALC_EVENT, T::LOT_TO_MACHSET_EVENT}));
  trace.Reset();
  EXPECT_TRUE(trace.WantsRecord(T::CONSUME_RETICLE_EVENT));
}

}  // namespace stat_record_demand_test
