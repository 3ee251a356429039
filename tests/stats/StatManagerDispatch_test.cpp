// The record dispatch of the statistics manager: which records reach the
// collectors, the follow-ups of the rolling and stage statistics, and the
// fab-report period.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "ScratchFolder.h"
#include "StatTestObjects.h"
#include "model/ModelData.h"
#include "model/OutputSwitches.h"
#include "stats/EqptGroupStat.h"
#include "stats/EqptStat.h"
#include "stats/KanbanStat.h"
#include "stats/LotInfo.h"
#include "stats/OptGroupStat.h"
#include "stats/ProductInfo.h"
#include "stats/ProductStat.h"
#include "stats/RecipeStat.h"
#include "stats/RollingStat.h"
#include "stats/StageStat.h"
#include "stats/StatAction.h"
#include "stats/StatManager.h"
#include "stats/StatNameKind.h"
#include "stats/TimeWindowStat.h"
#include "stats/WorkcenterStat.h"

namespace stat_manager_dispatch_test {

namespace {

using namespace stat_test_objects;
constexpr int64_t kEnd = kStart + 30 * 86400;
constexpr int64_t kDay = 86400;
constexpr int32_t kRecipe = 10;

// The process-wide manager with every output on (the kanban and stage
// statistics too), one equipment, group, operator group, time window and
// kanban, and lot kLot registered at the statistics start.
class StatManagerDispatchTest : public testing::Test {
 protected:
  // The lot start goes last: by then the names are registered and the outputs are on, so the
  // collectors that take part in a lot start all see it. Tests below rely on kLot being known and
  // on its record fields, such as the step target of 90 minutes.
  void SetUp() override {
    Fresh();
    for (uint32_t number = 0; number < StatManager::STAT_OUTPUT_COUNT; ++number)
      stats_.EnableOutput(number);
    stats_.SetKanbanOutput(true);
    stats_.GetStageStat()->SetOutput(true);
    Dispatch(Record(StatEventType::START_LOT_EVENT, kStart));
  }
  void TearDown() override {
    // Runs before out_ is destroyed, so the process-wide manager no longer has the scratch folder
    // as its output folder when that folder is deleted.
    StatManager::ResetForTests("");
    ModelData::ResetForTests();
  }

  // The manager with its names and registrations, every output off.
  void Fresh() {
    // The order matters: a reset of the manager drops its names and output flags, so the run
    // window and the registrations have to follow it. Tests that need the outputs off call this
    // again in mid-test, which also forgets the lot that SetUp started.
    ModelData::ResetForTests();
    StatManager::ResetForTests(out_.Path());
    stats_.Initialize(kStart, kEnd, false, false);
    NameAndRegister(stats_);
  }

  // A record of lot kLot that names every registered object.
  static StatRecord Record(StatEventType type, int64_t time) {
    // The ids are filled in whatever the type is, so one builder serves all kinds of record and a
    // handler that looks up an object finds a registered one. Tests change single fields
    // afterwards, for example lot_id_ and parent_lot_id_ for a split-off part.
    StatRecord r = RecordOfLot(type, time);
    r.operator_group_id_ = kOperatorGroup;
    r.operator_qty_ = 1;
    r.time_window_id_ = kWindow;
    r.kanban_id_ = kKanban;
    r.work_center_id_ = kWorkCenter;
    r.recipe_id_ = kRecipe;
    r.down_id_ = 4;
    r.down_type_ = 0;
    r.setup_id_ = 2;
    r.stat_var_1_id_ = 51;
    r.wafer_qty_ = kWafers;
    r.fab_due_date_ = kEnd;
    r.step_target_mins_ = 90.0;
    r.stage_id_ = 14;
    r.counter_value_ = 3.0;
    return r;
  }
  void Dispatch(const StatRecord& record) { stats_.ProcessStatRecord(record); }

  // What the collectors hold that any record could change, as text.
  std::string Fingerprint() const {
    // Two fingerprints are compared as plain text, so a change is noticed if it touches a field
    // printed here. A new counter in a collector has to be added to its line, or the tests that
    // expect no change will pass without looking at it.
    std::ostringstream text;
    text << "period " << stats_.GetPeriodNumber() << ' ' << stats_.GetFabPeriodNumber() << ' '
         << stats_.GetFabPeriodStart() << ' ' << stats_.IsFabPeriodSeen() << '\n';
    const LotInfo& lots = *stats_.GetLotInfo();
    lots.ForEachLot([&text](int32_t id, const LotStatInfo& lot) {
      text << "lot " << id << ' ' << lot.step_state_ << ' ' << lot.curr_wafer_qty_ << ' '
           << lot.scrapped_ << lot.completed_ << lot.in_rework_ << lot.window_closed_ << ' '
           << lot.pending_steps_.Size() << ' ' << (lot.curstepinfo_ != nullptr) << ' '
           << lot.kanban_names_.size() << ' ' << lot.tw_expiry_count_ << ' '
           << lot.hold_samples_.Count() << ' ' << lot.completed_step_count_ << ' '
           << lot.split_count_ << ' ' << lot.rework_count_ << ' ' << lot.skipped_steps_
           << '\n';
    });
    const ProductInfo& products = *stats_.GetProductInfo();
    for (const auto& [key, byProduct] : products.GetProductStats()) {
      for (const auto& [id, p] : byProduct) {
        const ProductPeriodInfo& c = p.period_;
        text << "product " << key << ' ' << id << ' ' << c.started_lots_ << ' '
             << c.started_chain_lots_ << ' ' << c.completed_lots_ << ' '
             << c.completed_chain_lots_ << ' ' << c.hold_count_ << ' ' << c.scrapped_wafers_ << ' '
             << c.split_lots_ << ' ' << c.completed_mainprocess_wafers_nonopt_ << ' '
             << p.lots_.size() << '\n';
      }
    }
    text << "product periods " << products.GetPeriodEndCount() << '\n';
    const EqptStat& eqpts = *stats_.GetEqptStat();
    // Dereferenced without a check, like the group and the time window below: the text can be
    // built only after Fresh has registered these objects.
    const EqptStatInfo& eqpt = *eqpts.GetEqptStatInfo(kEqpt);
    text << "eqpt " << eqpt.open_downs_.Size() << ' ' << (eqpt.down_ != nullptr) << ' '
         << eqpt.current_train_size_ << ' ' << eqpts.GetStateLogRows() << ' '
         << eqpts.GetPeriodEndCount() << ' ' << eqpt.dispatch_count_ << ' '
         << eqpt.scrapped_lots_ << ' ' << eqpt.handling_start_times_.Size() << ' '
         << eqpt.process_start_times_.Size() << ' ' << eqpt.interval_times_.Count() << ' '
         << eqpt.wait_reticle_start_time_ << ' ' << eqpt.shift_start_times_.Size() << ' '
         << eqpt.IsWaitIntervalOpen() << '\n';
    const EqptGroupStatInfo& group = *stats_.GetEqptGroupStat()->GetEqptGroupStatInfo(kGroup);
    text << "group " << group.lots_.Size() << ' ' << group.arrived_lots_ << ' '
         << group.start_lots_ << ' ' << group.scrapped_lots_ << ' '
         << group.interval_times_.Count() << '\n';
    const OptGroupStat& operators = *stats_.GetOptGroupStat();
    text << "operators " << operators.GetPeriodEndCount();
    // An operator group has no record until its first shift starts, so the figures are left out
    // until then. A record that creates the group therefore changes the text too.
    if (const OptGroupStatInfo* op = operators.GetOptGroupStatInfo(kOperatorGroup)) {
      text << ' ' << op->shift_start_time_ << ' ' << op->break_start_time_ << ' '
           << op->busy_.size() << ' ' << op->taken_count_ << ' ' << op->waits_.Count() << ' '
           << op->shift_seconds_ << ' ' << op->break_seconds_ << ' ' << op->busy_seconds_;
    }
    text << '\n';
    text << "downs " << stats_.GetOpenEqptDowns().size() << ' '
         << stats_.GetOpenChamberDowns().size() << '\n';
    for (const std::string& key : stats_.GetLastEventKeys()) text << "waits " << key << '\n';
    const RollingStat& rolling = *stats_.GetRollingStat();
    text << "rolling " << rolling.GetLotCount() << ' ' << rolling.GetOpenStepCount() << ' '
         << rolling.GetMoves().size() << ' ' << rolling.GetCompleted().size() << ' '
         << rolling.GetPeriodNumber() << '\n';
    text << "stage " << stats_.GetStageStat()->GetLotCount() << ' '
         << stats_.GetStageStat()->GetPeriodEndCount() << '\n';
    for (const auto& [id, kanban] : stats_.GetKanbanStat()->GetKanbans())
      text << "kanban " << id << ' ' << kanban.started_lots << ' ' << kanban.completed_lots << '\n';
    const TimeWindowStatInfo& window = *stats_.GetTimeWindowStat()->GetTimeWindowStatInfo(kWindow);
    text << "window " << window.exceeded_lots_ << ' ' << window.triggered_lots_ << '\n';
    // A work centre without a record prints 0, the same as one without lots, so creating an empty
    // record does not show in the text.
    const WorkcenterStatInfo* center =
        stats_.GetWorkcenterStat()->GetWorkcenterStatInfo(kWorkCenter);
    text << "workcentre " << (center != nullptr ? center->lots_.Size() : 0) << '\n';
    text << "recipe " << stats_.GetRecipeStat()->HoldsLot(kRecipe, kLot) << '\n';
    // The file size stands for the content: an appended row or a new file shows up, a rewrite of
    // the same length would not.
    for (const auto& entry : std::filesystem::directory_iterator(out_.Path()))
      text << "file " << entry.path().filename().string() << ' ' << entry.file_size() << '\n';
    return text.str();
  }

  ScratchFolder out_;
  // A reset rebuilds the manager in place, so this reference stays valid through the Fresh calls
  // within a test.
  StatManager& stats_ = StatManager::GetInstance();
};

// ---- Which records reach the collectors

TEST_F(StatManagerDispatchTest, RecordsTheStatisticsDoNotHandleChangeNoCollector) {
  // Seven values are given by number and are tested whatever GetStatAction says about them; the
  // loop adds those mapped to ACTION_NOT_HANDLED.
  std::vector<int> values = {29, 15, 16, 17, 73, 88, 200};
  for (int value = 0; value < STAT_EVENT_TYPE_COUNT; ++value) {
    if (GetStatAction(static_cast<StatEventType>(value)) == StatAction::ACTION_NOT_HANDLED)
      values.push_back(value);
  }
  // Pins the number of unhandled types at 33, which makes 40 values with the seven above. Giving a
  // type its first action, or adding a type without one, stops the test here until the number is
  // brought up to date.
  ASSERT_EQ(values.size(), 7u + 33u);
  // The lot is under way, so that every kind of record would find something.
  Dispatch(Record(StatEventType::START_TRAVELLING_EVENT, kStart + 60));
  Dispatch(Record(StatEventType::LOT_TO_MACHSET_EVENT, kStart + 120));
  // Taken once, before the loop: the 40 records are compared with the same text, so a change made
  // by one of them also fails the checks of those after it.
  const std::string before = Fingerprint();
  for (int value : values) {
    testing::internal::CaptureStdout();
    Dispatch(Record(static_cast<StatEventType>(value), kStart + 600));
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "") << value;
    EXPECT_EQ(Fingerprint(), before) << value;
  }
}

TEST_F(StatManagerDispatchTest, HandledRecordsReachTheirCollectors) {
  // The fingerprint above is not blind: each of these changes it.
  const StatEventType types[] = {
      StatEventType::START_TRAVELLING_EVENT,  StatEventType::LOT_START_HOLD_EVENT,
      StatEventType::LOT_SCRAP_EVENT,         StatEventType::CONSUME_KANBAN_EVENT,
      StatEventType::MACH_DOWN_EVENT,         StatEventType::START_DISPATCH_CALC_EVENT,
      StatEventType::SHIFT_START_EVENT,       StatEventType::REPORT_INTERVAL_FAB_END_EVENT,
      StatEventType::ROLLING_STAT_FREQ_EVENT, StatEventType::LOT_COMPLETE_ROUTE_EVENT,
  };
  // The types run one after another on the same state, and the text is taken anew before each.
  // LOT_COMPLETE_ROUTE_EVENT stands last because it removes kLot, which the lot records before it
  // still need.
  for (StatEventType type : types) {
    const std::string before = Fingerprint();
    testing::internal::CaptureStdout();
    Dispatch(Record(type, kStart + kDay));
    testing::internal::GetCapturedStdout();
    // Asks merely for some difference; which collector took the record is checked by the tests
    // that follow.
    EXPECT_NE(Fingerprint(), before) << StatEventTypeName(type);
  }
}

TEST_F(StatManagerDispatchTest, AProductChainStartRegistersLikeALotStartWithTheChainFlag) {
  std::string lots[2];
  const ProductStatInfo* product = nullptr;
  for (StatEventType type : {StatEventType::START_LOT_EVENT, StatEventType::START_PRODUCT_CHAIN}) {
    // Both kinds start from a newly built manager, so the second does not meet the lot of the
    // first. With Fresh the outputs are off again, and the product output is the one switched on
    // for this comparison.
    Fresh();
    stats_.EnableOutput(SWITCH_STAT_PRODUCT);
    Dispatch(Record(type, kStart + 60));
    const LotStatInfo* lot = stats_.GetLotInfo()->GetLotStatInfo(kLot);
    ASSERT_NE(lot, nullptr);
    // The comparison serves as the index: false puts the plain lot start into lots[0], true puts
    // the chain start into lots[1].
    lots[type == StatEventType::START_PRODUCT_CHAIN] =
        std::to_string(lot->fab_start_time_) + "," + std::to_string(lot->stat_start_time_) + "," +
        std::to_string(lot->curr_wafer_qty_) + "," + std::to_string(lot->due_date_);
    // Looked up again in each round, because the reset in Fresh discards the collectors that the
    // earlier pointer led into.
    product = stats_.GetProductInfo()->GetProductStatInfo(kFab, kLotType, kProduct);
    ASSERT_NE(product, nullptr);
    const bool chain = type == StatEventType::START_PRODUCT_CHAIN;
    EXPECT_EQ(product->period_.started_lots_, chain ? 0 : 1);
    EXPECT_EQ(product->period_.started_chain_lots_, chain ? 1 : 0);
    EXPECT_EQ(product->lots_.count(kLot), 1u);
  }
  // Both kinds must leave the same start times, wafer quantity and due date in the lot record; the
  // difference lies in which product counter went up.
  EXPECT_EQ(lots[0], lots[1]);
}

TEST_F(StatManagerDispatchTest, ASplitOffPartsStartChangesNeitherLotNorProductStatistics) {
  const std::string before = Fingerprint();
  for (StatEventType type : {StatEventType::START_LOT_EVENT, StatEventType::START_PRODUCT_CHAIN}) {
    StatRecord part = Record(type, kStart + 60);
    // The part has an id of its own and names kLot as its parent, and that parent is what sets it
    // apart from a new lot. The unchanged text also covers the rolling and stage lot counts.
    part.lot_id_ = 30;
    part.parent_lot_id_ = kLot;
    Dispatch(part);
  }
  EXPECT_EQ(Fingerprint(), before);
}

TEST_F(StatManagerDispatchTest, ALotCompletesThroughItsRecordAndLeavesAStatLotRow) {
  testing::internal::CaptureStdout();
  Dispatch(Record(StatEventType::LOT_COMPLETE_ROUTE_EVENT, kStart + kDay));
  testing::internal::GetCapturedStdout();
  EXPECT_EQ(stats_.GetLotInfo()->GetLotStatInfo(kLot), nullptr);
  // The lot has already left the table at this point, but its row is asked for in the file, so the
  // flush comes before the read.
  stats_.GetLotInfo()->FlushLotStat();
  const std::string rows = out_.Read("stat_lot.csv");
  // Two line ends are the header and the one row of kLot.
  EXPECT_EQ(std::count(rows.begin(), rows.end(), '\n'), 2) << rows;
}

// ---- Fab-report periods

TEST_F(StatManagerDispatchTest, TwoFabPeriodEndsAtOneInstantCloseASecondPeriodOfLengthZero) {
  // The first end closes the period from kStart with a length of 86400 seconds, raises the number
  // from 0 to 1 and moves the period start to its own time.
  Dispatch(Record(StatEventType::REPORT_INTERVAL_FAB_END_EVENT, kStart + kDay));
  EXPECT_EQ(stats_.GetFabPeriodNumber(), 1);
  EXPECT_EQ(stats_.GetFabPeriodStart(), kStart + kDay);
  EXPECT_EQ(stats_.GetInterFabStat()->GetLastPeriod().length, kDay);

  Dispatch(Record(StatEventType::REPORT_INTERVAL_FAB_END_EVENT, kStart + kDay));
  EXPECT_EQ(stats_.GetFabPeriodNumber(), 2);
  EXPECT_EQ(stats_.GetFabPeriodEnd(), kStart + kDay);
  // The second end falls on the period's own start, so the length is 0. The collector got the
  // number 1, the value before the increment, while the manager already stands at 2.
  const StatPeriod& interFab = stats_.GetInterFabStat()->GetLastPeriod();
  EXPECT_EQ(interFab.length, 0);
  EXPECT_EQ(interFab.number, 1);
  EXPECT_EQ(stats_.GetProductInfo()->GetLastPeriod().length, 0);

  // An end before the period's start (a negative length) is passed on too.
  Dispatch(Record(StatEventType::REPORT_INTERVAL_FAB_END_EVENT, kStart + 3600));
  EXPECT_EQ(stats_.GetFabPeriodNumber(), 3);
  // The period began at kStart + 86400 and ends at kStart + 3600, which gives -82800 seconds; the
  // length is neither clamped to 0 nor is the record dropped.
  EXPECT_EQ(stats_.GetInterFabStat()->GetLastPeriod().length, 3600 - kDay);

  // The report period after them has finite figures only.
  testing::internal::CaptureStdout();
  // Averages and rates divide by lengths and counts, and a division by 0 in floating point would
  // print as nan or inf. This report follows a zero and a negative fab period, so such a figure
  // would show in the product rows.
  Dispatch(Record(StatEventType::REPORT_INTERVAL_END_EVENT, kStart + 2 * kDay));
  testing::internal::GetCapturedStdout();
  stats_.GetProductInfo()->FlushProduct();
  const std::string rows = out_.Read("stat_product.csv");
  // A line starting with period number 0 must exist, or the search for bad figures below would
  // pass on a file that has nothing but its header.
  EXPECT_NE(rows.find("\n0,"), std::string::npos) << rows;
  for (const char* bad : {"nan", "inf", "NaN", "INF"})
    EXPECT_EQ(rows.find(bad), std::string::npos) << rows;
}

TEST_F(StatManagerDispatchTest, AFabPeriodEndWithThePeriodOutputsOffIsOnlySeen) {
  // Fresh leaves the outputs off, so the record sets the seen flag and nothing else: number, start
  // and the product period count keep their initial values.
  Fresh();
  Dispatch(Record(StatEventType::REPORT_INTERVAL_FAB_END_EVENT, kStart + kDay));
  EXPECT_TRUE(stats_.IsFabPeriodSeen());
  EXPECT_EQ(stats_.GetFabPeriodNumber(), 0);
  EXPECT_EQ(stats_.GetFabPeriodStart(), kStart);
  EXPECT_EQ(stats_.GetProductInfo()->GetPeriodEndCount(), 0);
}

TEST_F(StatManagerDispatchTest, PeriodEndsComeFromTheirRecords) {
  testing::internal::CaptureStdout();
  Dispatch(Record(StatEventType::REPORT_INTERVAL_END_EVENT, kStart + kDay));
  // rfind with position 0 can match at the very beginning alone, so this tests the prefix; the
  // wall-clock time after it differs from run to run.
  EXPECT_EQ(testing::internal::GetCapturedStdout().rfind("Generate End Report: ", 0), 0u);
  EXPECT_EQ(stats_.GetPeriodNumber(), 1);
  Dispatch(Record(StatEventType::ROLLING_STAT_FREQ_EVENT, kStart + 3600));
  // One frequency record leaves the rolling number at 0, where one end report has already taken
  // the manager's number to 1.
  EXPECT_EQ(stats_.GetRollingStat()->GetPeriodNumber(), 0);
}

// ---- Rolling and stage follow-ups

TEST_F(StatManagerDispatchTest, AProcessStartAndEndMoveTheRollingStepAndLot) {
  RollingStat& rolling = *stats_.GetRollingStat();
  testing::internal::CaptureStdout();
  // The arrival opens the rolling step that the process start then fills in; without it there is
  // no step to move, as the next test shows.
  Dispatch(Record(StatEventType::LOT_TO_MACHSET_EVENT, kStart + 50));
  ASSERT_TRUE(rolling.FindOpenStep(kLot).has_value());
  StatRecord start = Record(StatEventType::LOT_START_PROCESS_EVENT, kStart + 100);
  start.optional_step_ = true;
  Dispatch(start);
  // A copy, not a reference: the step is closed and gone from the open steps after the process
  // end.
  const RollingStat::StepRecord open = *rolling.FindOpenStep(kLot);
  EXPECT_EQ(open.process_start, kStart + 100);
  EXPECT_EQ(open.wafers, kWafers);
  EXPECT_TRUE(open.excluded);
  EXPECT_TRUE(open.in_process);
  EXPECT_TRUE(rolling.FindLot(kLot)->in_process);
  EXPECT_EQ(rolling.FindLot(kLot)->process_start, kStart + 100);

  // The end closes the step and turns it into one move with this end time. The move is still
  // excluded, a mark that was set by the optional_step_ flag of the start record.
  Dispatch(Record(StatEventType::LOT_COMPLETE_PROCESS_EVENT, kStart + 5100));
  testing::internal::GetCapturedStdout();
  EXPECT_FALSE(rolling.FindLot(kLot)->in_process);
  EXPECT_FALSE(rolling.FindOpenStep(kLot).has_value());
  ASSERT_EQ(rolling.GetMoves().size(), 1u);
  EXPECT_EQ(rolling.GetMoves()[0].end_time, kStart + 5100);
  EXPECT_TRUE(rolling.GetMoves()[0].Excluded());
}

// No arrival was sent, so there is no open rolling step and no move results. The stage part runs
// all the same: the record of lot 30 is booked on its parent kLot, and 30 minutes become 1800
// seconds.
TEST_F(StatManagerDispatchTest, AProcessEndWithoutARollingStepStillUpdatesTheStage) {
  StatRecord end = Record(StatEventType::LOT_COMPLETE_PROCESS_EVENT, kStart + 5100);
  end.lot_id_ = 30;  // a split-off part: the stage counts its root lot
  end.parent_lot_id_ = kLot;
  end.stage_id_ = 15;
  end.step_target_mins_ = 30.0;
  testing::internal::CaptureStdout();
  Dispatch(end);
  testing::internal::GetCapturedStdout();
  EXPECT_TRUE(stats_.GetRollingStat()->GetMoves().empty());
  const StageStat::LotRecord& stage = *stats_.GetStageStat()->FindLot(kLot);
  EXPECT_EQ(stage.remaining_cycle_time, 1800);
  EXPECT_EQ(stage.stage_id, 15);
  EXPECT_EQ(stats_.GetStageStat()->FindLot(30), nullptr);
}

TEST_F(StatManagerDispatchTest, AStepTargetBeyondTheRangeOfSecondsCountsAsZero) {
  const double targets[] = {std::numeric_limits<double>::quiet_NaN(),
                            std::numeric_limits<double>::infinity(), 1e300, -1e300};
  // Converting such a double to an integer is undefined behaviour in C++, so the range has to be
  // tested before the conversion. SetUp left 90 minutes, that is 5400 seconds, so the first target
  // shows the change to 0 and the others that it stays there.
  for (double minutes : targets) {
    StatRecord start = Record(StatEventType::LOT_START_PROCESS_EVENT, kStart + 100);
    start.step_target_mins_ = minutes;
    testing::internal::CaptureStdout();
    Dispatch(start);
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(stats_.GetStageStat()->FindLot(kLot)->remaining_cycle_time, 0) << minutes;
  }
}

// The hints for the records queued next read the collectors' tables under
// the record's ids before any handler has checked them: ids nobody
// registered, -1, and ids past every table's end must read nothing out of
// bounds (the sanitizers watch), and no hint may change what it looks at.
TEST_F(StatManagerDispatchTest, HintsForQueuedRecordsReadSafelyAndChangeNothing) {
  StatRecord arrival = Record(StatEventType::LOT_TO_MACHSET_EVENT, kStart + 60);
  Dispatch(arrival);
  const std::string before = Fingerprint();
  struct Ids {
    const char* what;
    int32_t lot, parent, value, group, eqpt, recipe, workCenter;
  };
  // Each row is tried with each event type. The rows cover ids that exist, a part whose parent
  // exists, -1, ids nobody registered, ids of 8388608 and negative ids down to the lowest int32_t,
  // so that a check against -1 alone would not be enough.
  const Ids shapes[] = {
      {"registered", kLot, -1, 51, kGroup, kEqpt, kRecipe, kWorkCenter},
      {"split-off part", 30, kLot, 51, kGroup, kEqpt, kRecipe, kWorkCenter},
      {"none", -1, -1, -1, -1, -1, -1, -1},
      {"unregistered", 4000, 3999, 700, 800, 900, 1000, 1100},
      {"past every index", 1 << 23, 1 << 23, 1 << 23, 1 << 23, 1 << 23, 1 << 23, 1 << 23},
      {"lowest", std::numeric_limits<int32_t>::min(), -2, std::numeric_limits<int32_t>::min(),
       -2, std::numeric_limits<int32_t>::min(), -2, std::numeric_limits<int32_t>::min()},
  };
  for (const Ids& ids : shapes) {
    for (int type = 0; type < STAT_EVENT_TYPE_COUNT; ++type) {
      StatRecord r = Record(static_cast<StatEventType>(type), kStart + 120);
      r.lot_id_ = ids.lot;
      r.parent_lot_id_ = ids.parent;
      r.stat_var_1_id_ = r.stat_var_2_id_ = r.stat_var_3_id_ = r.stat_var_product_eg_id_ =
          ids.value;
      r.eqpt_group_id_ = ids.group;
      r.eqpt_id_ = ids.eqpt;
      r.recipe_id_ = ids.recipe;
      r.work_center_id_ = ids.workCenter;
      // The far hint runs first and its result is handed to the near hint, so the near one has to
      // cope with whatever the far one found for ids that do not exist.
      stats_.PrefetchNear(r, stats_.PrefetchFar(r));
    }
    // Compared once per row, after all types: a failure names the row of ids but not the type that
    // caused it.
    EXPECT_EQ(Fingerprint(), before) << ids.what;
  }
}

}  // namespace

}  // namespace stat_manager_dispatch_test
