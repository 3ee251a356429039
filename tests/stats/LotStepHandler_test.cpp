#include "stats/LotStepHandler.h"

#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <string>
#include <vector>

#include "ScratchFolder.h"
#include "model/ModelData.h"
#include "model/OutputSwitches.h"
#include "stats/EqptGroupStat.h"
#include "stats/EqptStat.h"
#include "stats/LotInfo.h"
#include "stats/LotLifeHandler.h"
#include "stats/RecipeStat.h"
#include "stats/StatManager.h"
#include "stats/StatNameKind.h"
#include "stats/VariableStat.h"
#include "stats/WorkcenterStat.h"

namespace lot_step_handler_test {

namespace {

constexpr int64_t kStart = 1704067200;  // 2024-01-01 00:00:00 UTC
constexpr int64_t kEnd = kStart + 30 * 86400;
constexpr int32_t kLot = 12;
constexpr int32_t kEqpt = 7;
constexpr int32_t kWafers = 25;

// Alternative k (1 to 3) of the lot's next step has its own group, recipe,
// work centre, alternative step and statistic-variable values.
int32_t GroupId(int k) { return 10 + k; }
int32_t RecipeId(int k) { return 20 + k; }
int32_t WorkCenterId(int k) { return 30 + k; }
int32_t AltStepId(int k) { return 40 + k; }
std::array<int32_t, 4> ValueIds(int k) { return {50 + k, 60 + k, 70 + k, 80 + k}; }

// The process-wide manager, rebuilt for every test with an empty output
// folder, the three alternatives' names and groups, and lot kLot registered
// at the statistics start.
class LotStepHandlerTest : public testing::Test {
 protected:
  void SetUp() override {
    ModelData::ResetForTests();
    StatManager::ResetForTests(out_.Path());
    stats_.Initialize(kStart, kEnd, false, false);
    stats_.SetName(STAT_NAME_FAB, 0, "FAB1");
    stats_.SetName(STAT_NAME_EQUIPMENT, kEqpt, "EQ7");
    for (int k = 1; k <= 3; ++k) {
      const std::string n = std::to_string(k);
      stats_.SetName(STAT_NAME_STEP, AltStepId(k), "S" + n);
      stats_.SetName(STAT_NAME_RECIPE, RecipeId(k), "RC" + n);
      stats_.SetName(STAT_NAME_WORK_CENTER, WorkCenterId(k), "WC" + n);
      stats_.RegisterEqptGroup(GroupId(k), "EG" + n, "FAB1");
      for (int32_t value : ValueIds(k)) stats_.RegisterStatVariableValue(value, "V" + n, "");
    }
    stats_.RegisterEquipment(kEqpt, 0, {});
    Lots().InsertLotInfo(kLot, 1, "LOT12", "FAB1", "P1", "PG1", "PG2", "Production", kStart, kStart,
                         0, kWafers, false, 4, 1.0);
  }
  void TearDown() override {
    StatManager::ResetForTests("");
    ModelData::ResetForTests();
  }

  void EnableAll() {
    for (uint32_t number : {SWITCH_STAT_EQPT, SWITCH_STAT_RECIPE, SWITCH_STAT_WORKCENTER,
                            SWITCH_STAT_VARIABLE_1, SWITCH_STAT_VARIABLE_2, SWITCH_STAT_VARIABLE_3,
                            SWITCH_STAT_OPTGROUP})
      stats_.EnableOutput(number);
  }

  // A record of lot kLot at alternative k.
  static StatRecord Record(StatEventType type, int k, int64_t time) {
    StatRecord r;
    r.type_ = type;
    r.time_ = time;
    r.lot_id_ = kLot;
    r.fab_id_ = 0;
    r.eqpt_id_ = kEqpt;
    r.eqpt_group_id_ = GroupId(k);
    r.recipe_id_ = RecipeId(k);
    r.work_center_id_ = WorkCenterId(k);
    r.step_id_ = AltStepId(k);
    r.alt_step_id_ = AltStepId(k);
    const std::array<int32_t, 4> values = ValueIds(k);
    r.stat_var_1_id_ = values[0];
    r.stat_var_2_id_ = values[1];
    r.stat_var_3_id_ = values[2];
    r.stat_var_product_eg_id_ = values[3];
    r.wafer_qty_ = kWafers;
    r.mask_layer_ = 4;
    return r;
  }
  // The lot is sent to alternative k: the lot collector's pending step and,
  // as the move's handler does, its count under the alternative's values.
  void Move(int k, int64_t time) {
    const std::string n = std::to_string(k);
    Lots().SetNextEqptGroupInfo(kLot, 1, -1, GroupId(k), AltStepId(k), 0, AltStepId(k), RecipeId(k),
                                ValueIds(k), WorkCenterId(k), 4, "EG" + n, "R1", "S" + n, "NULL",
                                "A" + n, "RC" + n, "V1", "V2", "V3", "", "WC" + n, "NULL", kWafers,
                                time, k);
    for (int i = 0; i < StatManager::VARIABLE_STAT_COUNT; ++i)
      stats_.GetVariableStat(i)->InsertLot(ValueIds(k)[i], kLot, kWafers, time, time, false);
  }
  void Arrive(int k, int64_t time) {
    Handler().SetArrivalInfo(Record(StatEventType::LOT_TO_MACHSET_EVENT, k, time));
  }

  bool GroupHolds(int k, int32_t lotId = kLot) const {
    return stats_.GetEqptGroupStat()->GetEqptGroupStatInfo(GroupId(k))->lots_.Contains(lotId);
  }
  bool WorkCenterHolds(int k) const {
    return stats_.GetWorkcenterStat()->FindLotEntry(WorkCenterId(k), kLot) != nullptr;
  }
  bool ValuesHeld(int k) const {
    for (int i = 0; i < StatManager::VARIABLE_STAT_COUNT; ++i)
      if (!stats_.GetVariableStat(i)->HoldsLot(ValueIds(k)[i], kLot)) return false;
    return true;
  }
  bool NoValueHeld(int k) const {
    for (int i = 0; i < StatManager::VARIABLE_STAT_COUNT; ++i)
      if (stats_.GetVariableStat(i)->HoldsLot(ValueIds(k)[i], kLot)) return false;
    return true;
  }
  bool ListsOfOtherAlternativesEmpty() const {
    return Lots().GetLotStatInfo(kLot)->other_places_.Empty();
  }

  LotInfo& Lots() const { return *stats_.GetLotInfo(); }
  LotStepHandler& Handler() const { return stats_.GetLotStepHandler(); }
  EqptGroupStatInfo& GroupInfo(int k) const {
    return *stats_.GetEqptGroupStat()->GetEqptGroupStatInfo(GroupId(k));
  }
  EqptStatInfo& Eqpt() const { return *stats_.GetEqptStat()->GetEqptStatInfo(kEqpt); }

  ScratchFolder out_;
  StatManager& stats_ = StatManager::GetInstance();
};

}  // namespace

// ---- Arrival

TEST_F(LotStepHandlerTest, ALotArrivingBeforeTheStatisticsStartCountsAsPresentAtTheStart) {
  struct Case {
    const char* name;
    int64_t time;
    int32_t startLots, arrivedLots;
  };
  for (const Case& c : {Case{"before the start", kStart - 600, 1, 0},
                        Case{"after the start", kStart + 600, 0, 1}}) {
    SCOPED_TRACE(c.name);
    TearDown();
    SetUp();
    EnableAll();
    Move(1, c.time - 60);
    Arrive(1, c.time);
    const EqptGroupStatInfo& group = GroupInfo(1);
    EXPECT_EQ(group.start_lots_, c.startLots);
    EXPECT_EQ(group.start_wafers_, c.startLots * kWafers);
    EXPECT_EQ(group.arrived_lots_, c.arrivedLots);
    EXPECT_EQ(group.arrived_wafers_, c.arrivedLots * kWafers);
    ASSERT_TRUE(GroupHolds(1));
    // Queued from the statistics start at the earliest; arrived when it did.
    EXPECT_EQ((*group.lots_.Find(kLot))->interval_start, std::max(c.time, kStart));
    EXPECT_EQ((*group.lots_.Find(kLot))->queue_start, c.time);
    EXPECT_EQ((*group.lots_.Find(kLot))->wafers, kWafers);
    // The lot collector takes the clamped time as well.
    EXPECT_EQ(Lots().GetLotStatInfo(kLot)->pending_steps_.Find(AltStepId(1))->arrival_time_,
              std::max(c.time, kStart));
    EXPECT_TRUE(WorkCenterHolds(1));
    EXPECT_TRUE(stats_.GetRecipeStat()->HoldsLot(RecipeId(1), kLot));
  }
}

TEST_F(LotStepHandlerTest, ASecondArrivalOfTheSameRootLotChangesNoCount) {
  EnableAll();
  Move(1, kStart + 10);
  Arrive(1, kStart + 20);
  const EqptGroupLotRecord* first = *GroupInfo(1).lots_.Find(kLot);
  // A split-off part of the lot arrives at the same group.
  StatRecord part = Record(StatEventType::LOT_TO_MACHSET_EVENT, 1, kStart + 90);
  part.lot_id_ = 13;
  part.parent_lot_id_ = kLot;
  Handler().SetArrivalInfo(part);
  EXPECT_EQ(GroupInfo(1).arrived_lots_, 1);
  EXPECT_EQ(GroupInfo(1).arrived_wafers_, kWafers);
  EXPECT_EQ(GroupInfo(1).lots_.Size(), 1u);
  EXPECT_EQ(*GroupInfo(1).lots_.Find(kLot), first);
  EXPECT_EQ(first->queue_start, kStart + 20);
}

TEST_F(LotStepHandlerTest, WithTheirOutputsOffTheCollectorsAreNotCalled) {
  Move(1, kStart + 10);
  Arrive(1, kStart + 20);
  EXPECT_FALSE(GroupHolds(1));
  EXPECT_EQ(GroupInfo(1).arrived_lots_, 0);
  EXPECT_EQ(stats_.GetWorkcenterStat()->GetWorkcenterStatInfo(WorkCenterId(1)), nullptr);
  EXPECT_FALSE(stats_.GetRecipeStat()->HoldsLot(RecipeId(1), kLot));
  // The lot collector always is.
  EXPECT_EQ(Lots().GetLotStatInfo(kLot)->pending_steps_.Find(AltStepId(1))->arrival_time_,
            kStart + 20);
}

// ---- End of queue and the alternatives not taken

TEST_F(LotStepHandlerTest, ALotTakingTheSecondOfThreeAlternativesLeavesTheOtherTwo) {
  for (bool outputsOn : {true, false}) {
    SCOPED_TRACE(outputsOn ? "outputs on" : "outputs off");
    TearDown();
    SetUp();
    if (outputsOn) EnableAll();
    for (int k = 1; k <= 3; ++k) Move(k, kStart + 100);
    for (int k = 1; k <= 3; ++k) Arrive(k, kStart + 200);
    for (int k = 1; k <= 3; ++k) {
      EXPECT_EQ(GroupHolds(k), outputsOn);
      EXPECT_EQ(WorkCenterHolds(k), outputsOn);
      EXPECT_EQ(stats_.GetRecipeStat()->HoldsLot(RecipeId(k), kLot), outputsOn);
      EXPECT_TRUE(ValuesHeld(k));
    }

    Handler().SetAltStepArrivalInfo(
        Record(StatEventType::LOT_WAIT_OPERATOR_LOAD_EVENT, 2, kStart + 500));

    EXPECT_TRUE(ListsOfOtherAlternativesEmpty());
    const LotStatInfo& lot = *Lots().GetLotStatInfo(kLot);
    ASSERT_NE(lot.curstepinfo_, nullptr);
    EXPECT_EQ(lot.curstepinfo_->eqpt_group_id_, GroupId(2));
    EXPECT_TRUE(lot.pending_steps_.Empty());
    // The wait is noted only for the operator output.
    EXPECT_EQ(stats_.GetLastEventKeys(),
              outputsOn ? std::vector<std::string>{"12,-1,-1"} : std::vector<std::string>{});
    if (!outputsOn) {
      // Nothing was withdrawn: the collectors were never told.
      for (int k = 1; k <= 3; ++k) EXPECT_TRUE(ValuesHeld(k));
      continue;
    }
    for (int k : {1, 3}) {
      SCOPED_TRACE(k);
      EXPECT_FALSE(GroupHolds(k));
      EXPECT_FALSE(WorkCenterHolds(k));
      EXPECT_FALSE(stats_.GetRecipeStat()->HoldsLot(RecipeId(k), kLot));
      EXPECT_TRUE(NoValueHeld(k));
      // The lot is withdrawn from a work centre not taken, with its stay.
      const WorkcenterStatInfo& center =
          *stats_.GetWorkcenterStat()->GetWorkcenterStatInfo(WorkCenterId(k));
      EXPECT_EQ(center.withdrawn_lots_, 1);
      EXPECT_EQ(center.withdrawn_wafers_, kWafers);
      EXPECT_EQ(center.lot_seconds_, 300);
      EXPECT_EQ(center.wafer_seconds_, 300 * kWafers);
    }
    EXPECT_TRUE(GroupHolds(2));
    EXPECT_TRUE(WorkCenterHolds(2));
    EXPECT_TRUE(stats_.GetRecipeStat()->HoldsLot(RecipeId(2), kLot));
    EXPECT_TRUE(ValuesHeld(2));
    EXPECT_EQ(stats_.GetWorkcenterStat()->GetWorkcenterStatInfo(WorkCenterId(2))->withdrawn_lots_,
              0);
  }
}

// The records name a lot's step by its levels, and the candidates of one
// move share the levels above the step each of them is: the route step, and
// in a three-level step the middle one too. Each candidate keeps its own
// record from the move to the end of queue, whichever level the record
// names it at.
TEST_F(LotStepHandlerTest, CandidatesSharingTheirUpperLevelsKeepARecordEach) {
  constexpr int32_t kRouteStep = 38;
  constexpr int32_t kMiddleStep = 39;
  struct Case {
    const char* name;
    bool altStep;    // the candidate is named as the alternative step, else as the sub-step
    int32_t middle;  // the shared level between (the sub-step), -1 for none
  };
  for (const Case& c : {Case{"alternative steps of a route step", true, -1},
                        Case{"three levels", true, kMiddleStep},
                        Case{"two levels, named as sub-steps", false, -1}}) {
    SCOPED_TRACE(c.name);
    TearDown();
    SetUp();
    EnableAll();
    stats_.EnableOutput(SWITCH_STAT_WIP);
    stats_.SetName(STAT_NAME_STEP, kRouteStep, "R20");
    stats_.SetName(STAT_NAME_STEP, kMiddleStep, "M");
    auto record = [&c](StatEventType type, int k, int64_t time) {
      StatRecord r = Record(type, k, time);
      r.step_id_ = kRouteStep;
      r.alt_step_id_ = c.altStep ? AltStepId(k) : -1;
      r.sub_step_id_ = c.altStep ? c.middle : AltStepId(k);
      return r;
    };
    LotLifeHandler& life = stats_.GetLotLifeHandler();
    for (int k : {1, 2})
      life.SetNextEqptGroupInfo(record(StatEventType::START_TRAVELLING_EVENT, k, kStart + 100));
    for (int k : {1, 2})
      Handler().SetArrivalInfo(record(StatEventType::LOT_TO_MACHSET_EVENT, k, kStart + 200));
    life.SetStartHoldInfo(record(StatEventType::LOT_START_HOLD_EVENT, 2, kStart + 300));
    life.SetEndHoldInfo(record(StatEventType::LOT_END_HOLD_EVENT, 2, kStart + 360));

    // A waiting lot shows a row per candidate.
    const LotStatInfo& lot = *Lots().GetLotStatInfo(kLot);
    EXPECT_EQ(lot.pending_steps_.Size(), 2u);
    Lots().WriteWipSnapshot(kStart + 400, 0);
    const std::string wip = out_.Read("stat_wip.csv");
    for (const char* step : {",S1,", ",S2,"}) EXPECT_NE(wip.find(step), std::string::npos) << wip;

    // The lot takes the second: its step is the second's, with its hold,
    // and the first group no longer counts it.
    Handler().SetAltStepArrivalInfo(
        record(StatEventType::LOT_WAIT_OPERATOR_LOAD_EVENT, 2, kStart + 500));
    ASSERT_NE(lot.curstepinfo_, nullptr);
    EXPECT_EQ(lot.curstepinfo_->eqpt_group_id_, GroupId(2));
    EXPECT_EQ(lot.curstepinfo_->recipe_name_.Str(), "RC2");
    EXPECT_EQ(lot.curstepinfo_->hold_time_, 60);
    EXPECT_TRUE(lot.pending_steps_.Empty());
    EXPECT_FALSE(GroupHolds(1));
    EXPECT_TRUE(GroupHolds(2));
    EXPECT_FALSE(WorkCenterHolds(1));
    EXPECT_EQ(Lots().GetStepRecordsInUse(), 1u);
  }
}

TEST_F(LotStepHandlerTest, AnEndOfQueueForAnUnknownLotOnlyNotesItsWait) {
  EnableAll();
  StatRecord r = Record(StatEventType::LOT_WAIT_OPERATOR_LOAD_EVENT, 1, kStart + 500);
  r.lot_id_ = 99;
  Handler().SetAltStepArrivalInfo(r);
  EXPECT_EQ(stats_.GetLastEventKeys(), (std::vector<std::string>{"99,-1,-1"}));
  EXPECT_EQ(Lots().GetLotStatInfo(99), nullptr);
}

// ---- Operator waits

TEST_F(LotStepHandlerTest, QueueLoadAndProcessEndsNoteTheMomentOperatorsAreAwaitedFrom) {
  stats_.EnableOutput(SWITCH_STAT_OPTGROUP);
  Move(1, kStart + 100);
  Arrive(1, kStart + 200);
  const StatRecord queueEnd = Record(StatEventType::LOT_WAIT_OPERATOR_LOAD_EVENT, 1, kStart + 300);
  Handler().SetAltStepArrivalInfo(queueEnd);
  EXPECT_EQ(stats_.GetLastEventKeys(), (std::vector<std::string>{"12,-1,-1"}));
  EXPECT_EQ(stats_.GetLastEventTime(queueEnd), kStart + 300);

  // In a batch the wait belongs to the batch, whatever the lot.
  StatRecord batchEnd = Record(StatEventType::LOT_COMPLETE_PROCESS_EVENT, 1, kStart + 900);
  batchEnd.batch_id_ = 7;
  Handler().SetCompleteProcessTime(batchEnd);
  EXPECT_EQ(stats_.GetLastEventKeys(), (std::vector<std::string>{",7,", "12,-1,-1"}));

  StatRecord loadEnd = Record(StatEventType::LOT_COMPLETE_LOAD_EVENT, 1, kStart + 400);
  Handler().SetCompleteLoadTime(loadEnd);
  EXPECT_EQ(stats_.GetLastEventTime(queueEnd), kStart + 400);  // replaced

  // Back into the queue: the lot no longer waits for operators.
  Handler().SetRejoinQueueInfo(Record(StatEventType::LOT_REJOIN_QUEUE, 1, kStart + 950));
  EXPECT_EQ(stats_.GetLastEventKeys(), (std::vector<std::string>{",7,"}));
}

// ---- Load, intervals, unload

TEST_F(LotStepHandlerTest, ALoadCompletionAddsItsHandlingTimeAndUsesUpTheStart) {
  stats_.EnableOutput(SWITCH_STAT_EQPT);
  struct Case {
    const char* name;
    int32_t batch;
    int64_t loadSeconds;
    int64_t added;
  };
  const Case cases[] = {
      {"a lot", -1, 30, 30},
      {"a lot loaded in the same second", -1, 0, 0},
      {"a batch loaded in the same second", 7, 0, 0},
      {"a batch", 7, 45, 45},
  };
  int64_t total = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const int32_t key = c.batch != -1 ? c.batch : kLot;
    Eqpt().OpenHandling(key, kStart + 1000);
    StatRecord r = Record(StatEventType::LOT_COMPLETE_LOAD_EVENT, 1, kStart + 1000 + c.loadSeconds);
    r.batch_id_ = c.batch;
    Handler().SetCompleteLoadTime(r);
    total += c.added;
    EXPECT_EQ(Eqpt().handling_time_total_, total);
    EXPECT_FALSE(Eqpt().handling_start_times_.Contains(key));
  }
  // Without a noted start nothing is added.
  Handler().SetCompleteLoadTime(Record(StatEventType::LOT_COMPLETE_LOAD_EVENT, 1, kStart + 5000));
  EXPECT_EQ(Eqpt().handling_time_total_, total);
}

// A lot that comes back to the same tool, as re-entrant flows do, must not
// count the time it was away as handling; and the starts of batches, whose
// ids never come back, must not pile up over a long run.
TEST_F(LotStepHandlerTest, HandlingTimeCountsOnlyLoadingAndUnloadingOnEveryVisit) {
  stats_.EnableOutput(SWITCH_STAT_EQPT);
  EqptStat& eqpts = *stats_.GetEqptStat();
  for (int32_t batch : {-1, 7, 8}) {
    SCOPED_TRACE(batch);
    Eqpt().handling_time_total_ = 0;
    for (int visit = 0; visit < 2; ++visit) {
      const int64_t t = kStart + visit * 86400;
      StatRecord r = Record(StatEventType::LOT_START_LOAD_EVENT, 1, t);
      r.batch_id_ = batch;
      Handler().SetStartLoadTime(r);
      r.time_ = t + 30;
      Handler().SetCompleteLoadTime(r);
      r.time_ = t + 1000;
      Handler().SetStartUnloadTime(r);
      eqpts.SetEndMachBusyTime(kEqpt, kLot, batch, kWafers, t + 1100);
    }
    EXPECT_EQ(Eqpt().handling_time_total_, 2 * (30 + 100));
    EXPECT_TRUE(Eqpt().handling_start_times_.Empty());
  }
}

TEST_F(LotStepHandlerTest, AnUnloadStartIsNotedPerBatchOrPerLot) {
  stats_.EnableOutput(SWITCH_STAT_EQPT);
  StatRecord r = Record(StatEventType::LOT_START_UNLOAD_EVENT, 1, kStart + 100);
  Handler().SetStartUnloadTime(r);
  r.batch_id_ = 7;
  r.time_ = kStart + 200;
  Handler().SetStartUnloadTime(r);
  const SmallIdMap<int64_t>& starts = Eqpt().handling_start_times_;
  EXPECT_EQ(std::vector<SmallIdMap<int64_t>::Entry>(starts.begin(), starts.end()),
            (std::vector<SmallIdMap<int64_t>::Entry>{{7, kStart + 200}, {kLot, kStart + 100}}));
}

TEST_F(LotStepHandlerTest, AnIntervalEndGivesSamplesFromTheProcessStarts) {
  stats_.EnableOutput(SWITCH_STAT_EQPT);
  EqptGroupLotRecord* entry = stats_.GetEqptGroupStat()->GetLotRecord();
  entry->process_start = kStart + 100;
  GroupInfo(1).lots_.Put(kLot, entry);
  Eqpt().process_start_times_.Put(kLot, kStart + 160);

  Handler().SetCompleteIntervalTime(
      Record(StatEventType::MACH_INTERVAL_COMPLETE_EVENT, 1, kStart + 400));
  EXPECT_EQ(GroupInfo(1).interval_times_.Count(), 1);
  EXPECT_EQ(GroupInfo(1).interval_times_.Total(), 300);
  EXPECT_EQ(Eqpt().interval_times_.Count(), 1);
  EXPECT_EQ(Eqpt().interval_times_.Total(), 240);
  EXPECT_EQ(Eqpt().prod_loss_start_, kStart + 400);

  // A lot the equipment has no start for still moves its last interval time.
  StatRecord other = Record(StatEventType::MACH_INTERVAL_COMPLETE_EVENT, 2, kStart + 500);
  other.lot_id_ = 13;
  Handler().SetCompleteIntervalTime(other);
  EXPECT_EQ(Eqpt().interval_times_.Count(), 1);
  EXPECT_EQ(GroupInfo(1).interval_times_.Count(), 1);
  EXPECT_EQ(Eqpt().prod_loss_start_, kStart + 500);
}

TEST_F(LotStepHandlerTest, TheGroupKeepsTheProcessStartItsIntervalSamplesCountFrom) {
  stats_.EnableOutput(SWITCH_STAT_EQPT);
  Move(1, kStart + 10);
  Arrive(1, kStart + 20);
  Handler().SetAltStepArrivalInfo(
      Record(StatEventType::LOT_WAIT_OPERATOR_LOAD_EVENT, 1, kStart + 50));
  testing::internal::CaptureStdout();
  Handler().SetStartProcessInfo(Record(StatEventType::LOT_START_PROCESS_EVENT, 1, kStart + 100));
  Handler().SetCompleteIntervalTime(
      Record(StatEventType::MACH_INTERVAL_COMPLETE_EVENT, 1, kStart + 400));
  // No unset process start to measure from, so no "Invalid Time" line.
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  EXPECT_EQ((*GroupInfo(1).lots_.Find(kLot))->process_start, kStart + 100);
  EXPECT_EQ(GroupInfo(1).interval_times_.Count(), 1);
  EXPECT_EQ(GroupInfo(1).interval_times_.Total(), 300);
}

TEST_F(LotStepHandlerTest, AStepFromArrivalToUnloadEndsTheLotsEntriesAtTheStepTaken) {
  EnableAll();
  stats_.EnableOutput(SWITCH_STAT_LOTEVENT);
  Move(1, kStart + 100);
  Arrive(1, kStart + 160);
  Handler().SetAltStepArrivalInfo(
      Record(StatEventType::LOT_WAIT_OPERATOR_LOAD_EVENT, 1, kStart + 300));
  Handler().SetStartLoadTime(Record(StatEventType::LOT_START_LOAD_EVENT, 1, kStart + 400));
  Handler().SetCompleteLoadTime(Record(StatEventType::LOT_COMPLETE_LOAD_EVENT, 1, kStart + 430));
  Handler().SetStartProcessInfo(Record(StatEventType::LOT_START_PROCESS_EVENT, 1, kStart + 500));
  Handler().SetCompleteProcessTime(
      Record(StatEventType::LOT_COMPLETE_PROCESS_EVENT, 1, kStart + 1100));
  Handler().SetStartUnloadTime(Record(StatEventType::LOT_START_UNLOAD_EVENT, 1, kStart + 1200));
  testing::internal::CaptureStdout();
  Handler().SetCompleteUnloadInfo(
      Record(StatEventType::LOT_COMPLETE_UNLOAD_EVENT, 1, kStart + 1300));
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");

  const LotStatInfo& lot = *Lots().GetLotStatInfo(kLot);
  EXPECT_EQ(lot.completed_step_count_, 1);
  EXPECT_EQ(lot.queue_samples_.Last(), 240);  // arrival to load start
  EXPECT_EQ(lot.process_samples_.Last(), 600);
  EXPECT_EQ(lot.load_samples_.Last(), 30 + 100);  // the load and the unload
  EXPECT_EQ(lot.last_move_out_time_, kStart + 1300);
  EXPECT_EQ(lot.curstepinfo_, nullptr);
  EXPECT_EQ(Lots().GetStepRecordsInUse(), 0u);
  // The step ends the lot's stay in every collector of the step it took.
  EXPECT_FALSE(GroupHolds(1));
  EXPECT_FALSE(WorkCenterHolds(1));
  EXPECT_FALSE(stats_.GetRecipeStat()->HoldsLot(RecipeId(1), kLot));
  // A statistic-variable value keeps the lot until it moves on to another
  // value or leaves the fab.
  EXPECT_TRUE(ValuesHeld(1));
  // Handling time: 30 s of loading and 100 s of unloading; nothing stays open.
  EXPECT_EQ(Eqpt().handling_time_total_, 130);
  EXPECT_TRUE(Eqpt().handling_start_times_.Empty());
  // One lot event row with the equipment's name.
  Lots().FlushLotEvents();
  EXPECT_NE(out_.Read("stat_lotevent.csv").find(",EQ7,"), std::string::npos);
}

// A lot that the run starts with may have been loaded before the statistics
// start, while its arrival counts from that start: the step's queue time,
// which the collectors of the step take from the lot, is never negative.
TEST_F(LotStepHandlerTest, AStepsQueueTimeRunsFromTheRaisedArrivalAndIsNeverNegative) {
  // The lot's figure counts the queue inside the statistics window; the
  // group's counts the lot's whole queue at the group, as for any lot that
  // arrived before the start, and never its processing.
  struct Case {
    const char* name;
    int64_t arrival, loadStart;
    int64_t queued, group_queued;
  };
  for (const Case& c :
       {Case{"loading before the start", kStart - 3600, kStart - 1800, 0, 1800},
        Case{"arrived before, loading after", kStart - 3600, kStart + 600, 600, 4200},
        Case{"all after the start", kStart + 100, kStart + 400, 300, 300}}) {
    SCOPED_TRACE(c.name);
    TearDown();
    SetUp();
    EnableAll();
    Move(1, c.arrival);
    Arrive(1, c.arrival);
    Handler().SetAltStepArrivalInfo(
        Record(StatEventType::LOT_WAIT_OPERATOR_LOAD_EVENT, 1, c.loadStart));
    Handler().SetStartLoadTime(Record(StatEventType::LOT_START_LOAD_EVENT, 1, c.loadStart));
    Handler().SetStartProcessInfo(
        Record(StatEventType::LOT_START_PROCESS_EVENT, 1, c.loadStart + 60));
    Handler().SetCompleteProcessTime(
        Record(StatEventType::LOT_COMPLETE_PROCESS_EVENT, 1, kStart + 3600));
    Handler().SetStartUnloadTime(Record(StatEventType::LOT_START_UNLOAD_EVENT, 1, kStart + 3600));
    testing::internal::CaptureStdout();
    Handler().SetCompleteUnloadInfo(
        Record(StatEventType::LOT_COMPLETE_UNLOAD_EVENT, 1, kStart + 3660));
    testing::internal::GetCapturedStdout();
    const LotStatInfo& lot = *Lots().GetLotStatInfo(kLot);
    EXPECT_EQ(lot.queue_samples_.Count(), 1);
    EXPECT_EQ(lot.queue_samples_.Sum(), c.queued);
    EXPECT_EQ(GroupInfo(1).queue_times_.Count(), 1);
    EXPECT_EQ(GroupInfo(1).queue_times_.Total(), c.group_queued);
  }
}

// ---- Skip and rework

TEST_F(LotStepHandlerTest, SkipsAndReworkStepsCountOnTheLot) {
  Handler().SetSkipStepInfo(Record(StatEventType::LOT_SKIP_STEP_EVENT, 1, kStart + 10));
  Handler().SetReworkInfo(Record(StatEventType::LOT_REWORK_EVENT, 1, kStart + 20));
  const LotStatInfo& lot = *Lots().GetLotStatInfo(kLot);
  EXPECT_EQ(lot.skipped_steps_, 1);
  EXPECT_EQ(lot.rework_count_, 1);
  EXPECT_TRUE(lot.in_rework_);

  // A split-off part completing the rework step changes nothing.
  StatRecord part = Record(StatEventType::LOT_PAST_REWORK_TRIGGER_EVENT, 1, kStart + 30);
  part.parent_lot_id_ = 99;
  Handler().SetCompleteReworkStepInfo(part);
  EXPECT_EQ(lot.rework_count_, 1);
  EXPECT_TRUE(lot.in_rework_);

  Handler().SetCompleteReworkStepInfo(
      Record(StatEventType::LOT_PAST_REWORK_TRIGGER_EVENT, 1, kStart + 40));
  EXPECT_EQ(lot.rework_count_, 2);
  EXPECT_FALSE(lot.in_rework_);
}

// A rework loop counts its start and its way back. A rework that returns
// through a return route marks the way back twice: at the return move and
// again when the lot passes the step that sent it to rework.
TEST_F(LotStepHandlerTest, EveryReworkLoopCountsTwiceHoweverItsWayBackIsMarked) {
  struct Case {
    const char* name;
    const char* records;  // R: rework start, P: pass back past the rework's trigger
    int32_t count;
  };
  for (const Case& c : {Case{"a loop within the route", "RP", 2},
                        Case{"a loop through a return route", "RPP", 2},
                        Case{"two loops through return routes", "RPPRPP", 4},
                        Case{"a loop within a loop, both returning", "RRPPPP", 4},
                        Case{"a loop within a loop, within the route", "RRPP", 4}}) {
    SCOPED_TRACE(c.name);
    TearDown();
    SetUp();
    int64_t time = kStart;
    for (const char* at = c.records; *at != '\0'; ++at) {
      time += 60;
      if (*at == 'R')
        Handler().SetReworkInfo(Record(StatEventType::LOT_REWORK_EVENT, 1, time));
      else
        Handler().SetCompleteReworkStepInfo(
            Record(StatEventType::LOT_PAST_REWORK_TRIGGER_EVENT, 1, time));
    }
    const LotStatInfo& lot = *Lots().GetLotStatInfo(kLot);
    EXPECT_EQ(lot.rework_count_, c.count);
    EXPECT_FALSE(lot.in_rework_);
  }
}

}  // namespace lot_step_handler_test
