/*
 * Exercises the time-window tables of FactoryState, which tie a lot, an equipment and a step to a
 * schedule batch and turn the entries into equipment loads. An entry is registered from a schedule
 * row, becomes due when the lot arrives at the step, holds the start time once the lot starts, and
 * falls back to not due when the lot leaves. The loads asserted here are the seconds still to run
 * at the fixture's fixed clock, as a total per equipment and, where load bins exist, per bin. The
 * fixture builds a small model in the ModelData singleton first, then sizes the state from it.
 * Public calls drive the transitions, while the access helper fills the forecast bins and current
 * setups and looks into tables that have no query.
 */
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "FactoryStateTestAccess.h"
#include "factory/FactoryState.h"
#include "model/Equipment.h"
#include "model/EquipmentGroup.h"
#include "model/Lot.h"
#include "model/ModelData.h"
#include "model/Route.h"
#include "model/RuleAttribute.h"
#include "model/Setup.h"
#include "model/Step.h"

namespace factory_state_time_windows_test {

namespace {

// Remaining time is measured against this clock, so start times in the tests are written as
// offsets from it.
constexpr int64_t kNow = 1000000;
constexpr int64_t kBinWidth = 3600;

// Route R1 with steps S0..S3 (positions 0..3) on group G0. E0 has no load
// bins; E1 has bins of kBinWidth. Without process-time entries an interval
// takes 1800 s divided by the equipment's efficiency.
class FactoryStateTimeWindowsTest : public ::testing::Test {
 protected:
  // The model has to exist before the state is tied to it and sized, and the equipment joins the
  // group only after Init. The last Init argument is derived from the route's id, so it fits
  // whatever id the route was given.
  void SetUp() override {
    ModelData::ResetForTests();
    Model().CreateDefaultObjects();
    // Removal depends on this option: with it on, RemoveLotTimeWindows also clears rows filed
    // under the lot's name. One removal test turns it off to show the difference.
    Model().SetOption(OPTION_SCHEDULE_DISPATCH, true);
    route_ = new Route("R1", nullptr);
    Model().AddRoute(route_);
    group_ = new EquipmentGroup(nullptr, nullptr, "G0");
    Model().AddEquipmentGroup(group_);
    for (int i = 0; i < 4; ++i) {
      auto* step = new Step("S" + std::to_string(i), route_);
      step->SetEquipmentGroup(group_);
      step->SetRecipe(Model().GetDefaultRecipe());
      Model().AddStep(step);
      route_->AddStep(step);
      step->SetPosition(i);
      steps_.push_back(step);
    }
    for (int i = 0; i < 2; ++i) {
      equipment_.push_back(new Equipment("E" + std::to_string(i)));
      equipment_.back()->SetEquipmentType(2);
      Model().AddEquipment(equipment_.back());
    }
    // This table is what sets E1 apart: E1 gets forecast entries and a bin load map, E0 gets
    // neither.
    equipment_[1]->SetTimeWindowLoad({{0, kBinWidth}, {kBinWidth, 2 * kBinWidth}}, kBinWidth);
    state_.SetModelData(&Model());
    state_.Init(2, 1, route_->GetId() + 1);
    for (Equipment* e : equipment_) state_.AddEquipmentToGroup(nullptr, e, group_);
    state_.AdvanceTime(kNow, "test");
  }
  // The model is a singleton, so without this reset its objects would carry over into the next
  // test.
  void TearDown() override { ModelData::ResetForTests(); }

  static ModelData& Model() { return *ModelData::GetInstance(); }

  // The state's tables are keyed by the lot's address. Holding the lots through unique_ptr keeps
  // those addresses fixed when the vector grows.
  Lot* AddLot(const std::string& name, int step = 0) {
    lots_.push_back(std::make_unique<Lot>(0, route_->GetId(), steps_[step]->GetId(), 0, 25, 0,
                                          0, name, "P"));
    return lots_.back().get();
  }
  // A schedule row for the lot at step `step` on the equipment.
  RuleAttribute* Row(Lot* lot, Equipment* equipment, int step, int batch) {
    // The row names its lot by string, not by pointer, which is why some tables are keyed by lot
    // name and can be affected by a namesake.
    rows_.push_back(std::make_unique<RuleAttribute>("R", equipment, nullptr, nullptr, nullptr,
                                                    steps_[step], nullptr, lot->GetName(), 0, 0,
                                                    1, batch, 0, false));
    return rows_.back().get();
  }
  void Register(Lot* lot, Equipment* equipment, int step, int batch) {
    state_.RegisterLotTimeWindows(equipment, lot, Row(lot, equipment, step, batch));
  }
  // The result mixes markers and times: -1 without an entry, kEntryNotDue or kEntryDue before the
  // start, and the start time itself once a due entry has started.
  int64_t State(Equipment* equipment, Lot* lot, int step) const {
    return state_.GetTimeWindowEntryState(equipment, lot, steps_[step]);
  }
  int64_t Load(int e) const { return state_.GetEquipmentTimeWindowValue(equipment_[e]); }

  FactoryState state_;
  // Binds a reference to state_, so it must stay declared after it.
  FactoryStateTestAccess access_{state_};
  Route* route_ = nullptr;
  EquipmentGroup* group_ = nullptr;
  std::vector<Step*> steps_;
  std::vector<Equipment*> equipment_;
  std::vector<std::unique_ptr<Lot>> lots_;
  std::vector<std::unique_ptr<RuleAttribute>> rows_;
};

TEST_F(FactoryStateTimeWindowsTest, EntriesMoveFromRegisteredToDueToStartedToLeft) {
  Lot* a = AddLot("A");
  Lot* b = AddLot("B");
  Register(a, equipment_[0], 1, 7);
  Register(a, equipment_[1], 2, 8);
  Register(b, equipment_[0], 1, 7);
  EXPECT_EQ(State(equipment_[0], a, 1), FactoryState::kEntryNotDue);
  EXPECT_EQ(State(equipment_[0], a, 2), -1);  // no entry
  // Only equipment with load bins get a forecast entry.
  EXPECT_TRUE(access_.HasForecastArrival(a, equipment_[1]));
  EXPECT_FALSE(access_.HasForecastArrival(a, equipment_[0]));

  // Started before it was due: the entry stays not due.
  state_.TimeWindowLotStarted(a, steps_[1], kNow);
  EXPECT_EQ(State(equipment_[0], a, 1), FactoryState::kEntryNotDue);

  state_.TimeWindowLotArrived(a, steps_[1]);
  EXPECT_EQ(State(equipment_[0], a, 1), FactoryState::kEntryDue);
  EXPECT_EQ(State(equipment_[1], a, 2), FactoryState::kEntryNotDue);  // other step untouched
  EXPECT_TRUE(access_.IsDue(7, a));
  EXPECT_TRUE(state_.IsLotAwaitedByBatch(b));  // batch 7 has a due lot, B is not among them
  EXPECT_FALSE(state_.IsLotAwaitedByBatch(a));
  EXPECT_EQ(Load(0), 1800);

  // The start lies 100 s back, so 1800 - 100 = 1700 s of the interval remain.
  state_.TimeWindowLotStarted(a, steps_[1], kNow - 100);
  EXPECT_EQ(State(equipment_[0], a, 1), kNow - 100);
  EXPECT_FALSE(access_.HasDueBatch(7));  // emptied batch goes
  EXPECT_FALSE(state_.IsLotAwaitedByBatch(b));
  EXPECT_EQ(Load(0), 1700);

  // Leaving resets the entry instead of erasing it; the state reads not due, not -1.
  state_.TimeWindowLotLeft(a, steps_[1]);
  EXPECT_EQ(State(equipment_[0], a, 1), FactoryState::kEntryNotDue);
  EXPECT_EQ(Load(0), 0);

  // Left from due also leaves the due set.
  state_.TimeWindowLotArrived(b, steps_[1]);
  state_.TimeWindowLotLeft(b, steps_[1]);
  EXPECT_EQ(State(equipment_[0], b, 1), FactoryState::kEntryNotDue);
  EXPECT_FALSE(access_.HasDueBatch(7));
}

TEST_F(FactoryStateTimeWindowsTest, AnAlternativeStepStandsForItsRouteStep) {
  auto* alternative = new Step("S1_ALT", route_);
  alternative->SetStepType(Step::kSubStep);
  alternative->SetGroupStep(steps_[1]);
  // The alternative is known to the model but not added to the route. The entry below is
  // registered for S1, so finding it from S1_ALT depends on the group step set above.
  Model().AddStep(alternative);
  steps_[1]->SetStepType(Step::kInRoute);
  Lot* a = AddLot("A");
  Register(a, equipment_[0], 1, 3);
  state_.TimeWindowLotArrived(a, alternative);
  EXPECT_EQ(State(equipment_[0], a, 1), FactoryState::kEntryDue);
  EXPECT_EQ(state_.GetTimeWindowEquipment(a, alternative->GetId()), equipment_[0]);
  EXPECT_EQ(state_.QueryLotTimeWindow(a, alternative->GetId()), 3);
}

TEST_F(FactoryStateTimeWindowsTest, ARowWithoutEquipmentOrStepIsSkipped) {
  Lot* a = AddLot("A");
  state_.RegisterLotTimeWindows(nullptr, a, Row(a, nullptr, 1, 5));
  // Built by hand because Row() always fills in a step.
  auto* stepless = new RuleAttribute("R", equipment_[0], nullptr, nullptr, nullptr, nullptr,
                                     nullptr, "A", 0, 0, 1, 5, 0, false);
  rows_.emplace_back(stepless);
  state_.RegisterLotTimeWindows(equipment_[0], a, stepless);
  state_.TimeWindowLotArrived(a, steps_[1]);
  EXPECT_FALSE(access_.TimeWindowTablesHold(a));
  EXPECT_FALSE(access_.BatchFilesName(5, "A"));
  EXPECT_EQ(state_.QueryLotTimeWindow(a, steps_[1]->GetId()), -1);
}

TEST_F(FactoryStateTimeWindowsTest, AStartedEntryCountsTheIntervalStillLeft) {
  // 1800 / 0.6 = 3000.
  state_.SetEquipmentEfficiency(equipment_[0], 0.6);  // interval 3000 s
  struct Case {
    int64_t started_ago;
    int64_t load;
  };
  // Started 1800 s ago leaves 3000 - 1800 = 1200. Started 4000 s ago has overrun and counts 0, not
  // -1000. A start 500 s in the future counts the plain 3000, not 3500.
  for (const Case& c : {Case{1800, 1200}, Case{4000, 0}, Case{0, 3000}, Case{-500, 3000}}) {
    SCOPED_TRACE(c.started_ago);
    Lot* lot = AddLot("L" + std::to_string(lots_.size()));
    Register(lot, equipment_[0], 1, static_cast<int>(lots_.size()));
    state_.TimeWindowLotArrived(lot, steps_[1]);
    state_.TimeWindowLotStarted(lot, steps_[1], kNow - c.started_ago);
    EXPECT_EQ(Load(0), c.load);
    // Clears the load, so that the next case is measured alone.
    state_.TimeWindowLotLeft(lot, steps_[1]);
  }
}

TEST_F(FactoryStateTimeWindowsTest, ABatchCountsOnceWithItsSetupChange) {
  ::Setup* s_a = Model().FindOrAddSetup("SA");
  ::Setup* s_b = Model().FindOrAddSetup("SB");
  equipment_[0]->SetSetupTime(s_a, s_b, 250);
  access_.SetCurrentSetupId(equipment_[0], s_a->GetId());
  steps_[1]->SetSetup(s_b);
  Lot* a = AddLot("A");
  Lot* b = AddLot("B");
  Lot* c = AddLot("C");
  Lot* d = AddLot("D");
  Register(a, equipment_[0], 1, 9);
  Register(b, equipment_[0], 1, 9);  // same batch: counted once
  Register(c, equipment_[0], 1, -1);
  Register(d, equipment_[0], 1, -1);  // rows without batch share batch -1
  for (Lot* lot : {a, b, c, d}) state_.TimeWindowLotArrived(lot, steps_[1]);
  // Four due lots make two counted batches, 9 and -1, each with one interval and one change from
  // SA to SB: 2 * 2050 = 4100.
  EXPECT_EQ(Load(0), 2 * (1800 + 250));

  // The current setup unknown: the change is from the "*" setup, which has
  // no time to SB.
  access_.SetCurrentSetupId(equipment_[0], -1);
  // The helper writes the setup table directly, which does not refresh the loads, so the
  // recomputation is asked for here.
  state_.UpdateTimeWindowBins({equipment_[0]});
  EXPECT_EQ(Load(0), 2 * 1800);

  // A batch counted for one equipment of the set is not counted again for a
  // later one.
  Register(b, equipment_[1], 2, 9);
  // Set before the arrival, since an arrival on equipment with bins reports a lot that has no
  // forecast bin.
  access_.SetLotTimeWindowBin(b, equipment_[1], 0);
  state_.TimeWindowLotArrived(b, steps_[2]);
  state_.UpdateTimeWindowBins({equipment_[0], equipment_[1]});
  EXPECT_EQ(Load(0), 2 * 1800);
  EXPECT_EQ(Load(1), 0);
  // Counted batches are remembered within one call only, so E1 asked alone counts batch 9 itself.
  state_.UpdateTimeWindowBins({equipment_[1]});
  EXPECT_EQ(Load(1), 1800);
}

TEST_F(FactoryStateTimeWindowsTest, BinLoadsCarryTheirOverflowIntoTheNextLoadedBin) {
  // Interval 1000 s on E1; setups make the bin loads 5000, 1000 and 200.
  state_.SetEquipmentEfficiency(equipment_[1], 1.8);
  ::Setup* s_a = Model().FindOrAddSetup("SA");
  ::Setup* s_b = Model().FindOrAddSetup("SB");
  equipment_[1]->SetSetupTime(s_a, s_b, 4000);
  access_.SetCurrentSetupId(equipment_[1], s_a->GetId());
  steps_[1]->SetSetup(s_b);
  steps_[2]->SetSetup(s_a);  // no change
  Lot* a = AddLot("A");
  Lot* b = AddLot("B");
  Lot* c = AddLot("C");
  Register(a, equipment_[1], 1, 1);
  Register(b, equipment_[1], 2, 2);
  Register(c, equipment_[1], 3, 3);
  // Bins must be in place before the arrivals, which compute the loads. Bin 2 is left without a
  // lot on purpose.
  access_.SetLotTimeWindowBin(a, equipment_[1], 0);
  access_.SetLotTimeWindowBin(b, equipment_[1], 1);
  access_.SetLotTimeWindowBin(c, equipment_[1], 3);
  state_.TimeWindowLotArrived(a, steps_[1]);
  state_.TimeWindowLotArrived(b, steps_[2]);
  state_.TimeWindowLotArrived(c, steps_[3]);
  state_.TimeWindowLotStarted(c, steps_[3], kNow - 800);  // 200 s left

  // Bin 0 holds 1000 + 4000 = 5000, which is 1400 over the width of 3600. Bin 1 becomes 1000 +
  // 1400 = 2400, which fits, so nothing reaches bin 3 and it keeps 200. Bin 0 still shows its full
  // 5000.
  const std::map<int32_t, int64_t> expected{{0, 5000}, {1, 2400}, {3, 200}};
  ASSERT_NE(access_.BinLoads(equipment_[1]), nullptr);
  EXPECT_EQ(*access_.BinLoads(equipment_[1]), expected);
  EXPECT_EQ(state_.GetTimeWindowBinLoad(1, equipment_[1]), 2400);
  // A bin without load has no map entry and reads as 0.
  EXPECT_EQ(state_.GetTimeWindowBinLoad(2, equipment_[1]), 0);
  // The total adds the loads before the carry, 6200, so the 1400 s of overflow are not counted
  // twice.
  EXPECT_EQ(Load(1), 5000 + 1000 + 200);
}

TEST_F(FactoryStateTimeWindowsTest, ALotWithoutForecastBinIsReportedAndCountsOnlyInTheTotal) {
  Lot* a = AddLot("A");
  Lot* b = AddLot("B");
  Register(a, equipment_[1], 1, 1);
  Register(b, equipment_[0], 1, 2);  // no bins: no warning, no bin map
  testing::internal::CaptureStdout();
  state_.TimeWindowLotArrived(a, steps_[1]);
  state_.TimeWindowLotArrived(b, steps_[1]);
  // The exact match also shows that the second arrival, on equipment without bins, prints nothing.
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "TW_BIN_WARNING,A,E1,NOTFOUND\n");
  EXPECT_EQ(Load(1), 1800);
  ASSERT_NE(access_.BinLoads(equipment_[1]), nullptr);
  // An empty map means bins exist but no load could be placed; null, as for E0 below, means no bin
  // map at all.
  EXPECT_TRUE(access_.BinLoads(equipment_[1])->empty());
  EXPECT_EQ(Load(0), 1800);
  EXPECT_EQ(access_.BinLoads(equipment_[0]), nullptr);
}

TEST_F(FactoryStateTimeWindowsTest, EntryQueriesAnswerForTheLotsEquipment) {
  auto* other_group = new EquipmentGroup(nullptr, nullptr, "G1");
  Model().AddEquipmentGroup(other_group);
  Lot* a = AddLot("A");
  Lot* none = AddLot("NONE");
  Register(a, equipment_[0], 1, 4);
  Register(a, equipment_[1], 1, 6);
  // Two equipment at one step: the last in id order answers.
  EXPECT_EQ(state_.GetTimeWindowEquipment(a, steps_[1]->GetId()), equipment_[1]);
  EXPECT_EQ(state_.QueryLotTimeWindow(a, steps_[1]->GetId()), 6);
  EXPECT_EQ(state_.GetTimeWindowEquipment(a, steps_[2]->GetId()), nullptr);
  EXPECT_EQ(state_.QueryLotTimeWindow(none, steps_[1]->GetId()), -1);
  EXPECT_TRUE(state_.HasTimeWindowEntryInGroup(a, group_->GetId()));
  EXPECT_FALSE(state_.HasTimeWindowEntryInGroup(a, other_group->GetId()));
  EXPECT_FALSE(state_.HasTimeWindowEntryInGroup(a, 99));
  // The entry on E1 answers here; the one on E0 is the equipment being asked about and does not
  // count.
  EXPECT_TRUE(state_.HasTimeWindowEntryOnOtherEquipment(a, equipment_[0]->GetId()));
  EXPECT_FALSE(state_.HasTimeWindowEntryOnOtherEquipment(none, equipment_[0]->GetId()));
  EXPECT_FALSE(state_.IsLotAwaitedByBatch(none));
  // Registering alone assigns no bin; -1 stands for none.
  EXPECT_EQ(state_.GetLotTimeWindowBin(a, equipment_[1]), -1);
  access_.SetLotTimeWindowBin(a, equipment_[1], 2);
  EXPECT_EQ(state_.GetLotTimeWindowBin(a, equipment_[1]), 2);
  // No lot has arrived in this test, and the count stays 0 although E1 has a bin table and the lot
  // has a bin.
  EXPECT_EQ(state_.CountEquipmentTimeWindowBins(equipment_[1]), 0);
}

TEST_F(FactoryStateTimeWindowsTest, TheLoadCheckLooksAtOtherLotsNotYetPastTheBatchStep) {
  Lot* queried = AddLot("Q", 0);
  Lot* behind = AddLot("BEHIND", 1);  // at S1, the batch step is S2
  Lot* past = AddLot("PAST", 3);
  Model().AddBatchIdOfLot("Q", 5);
  Register(queried, equipment_[0], 2, 5);
  Register(behind, equipment_[0], 2, 5);
  Register(past, equipment_[0], 2, 5);
  state_.TimeWindowLotArrived(queried, steps_[2]);  // E0 load 1800

  // The limit is inclusive: a load of 1800 fails against 1799 and passes against 1800.
  EXPECT_FALSE(state_.QueryTimeWindowLoad(queried, group_->GetId(), 1799));
  EXPECT_TRUE(state_.QueryTimeWindowLoad(queried, group_->GetId(), 1800));
  // Once BEHIND has passed the step only PAST-like rows remain: nothing to check.
  behind->SetStepId(steps_[3]->GetId());
  // A limit of 0 would fail against the load of 1800, so passing proves that the check was
  // skipped. Q itself still stands at S0, before the batch step, so the queried lot does not count
  // as one of the others.
  EXPECT_TRUE(state_.QueryTimeWindowLoad(queried, group_->GetId(), 0));
  // A group that does not run the batch is not checked.
  behind->SetStepId(steps_[1]->GetId());
  // BEHIND is back at S1, so only the different group can explain the pass with limit 0.
  auto* other_group = new EquipmentGroup(nullptr, nullptr, "G1");
  Model().AddEquipmentGroup(other_group);
  EXPECT_TRUE(state_.QueryTimeWindowLoad(queried, other_group->GetId(), 0));
}

TEST_F(FactoryStateTimeWindowsTest, ALotLeavingTheFactoryLeavesNoTableEntry) {
  Lot* a = AddLot("A");
  Lot* b = AddLot("B");
  Register(a, equipment_[1], 1, 7);
  Register(b, equipment_[1], 2, 7);
  access_.SetLotTimeWindowBin(a, equipment_[1], 0);
  access_.SetLotTimeWindowBin(b, equipment_[1], 0);
  state_.TimeWindowLotArrived(a, steps_[1]);
  ASSERT_TRUE(state_.IsLotAwaitedByBatch(b));
  ASSERT_EQ(Load(1), 1800);

  // The tables hold raw lot pointers, so a lot must be removed from them before it is destroyed.
  state_.RemoveLotTimeWindows(a);
  EXPECT_FALSE(access_.TimeWindowTablesHold(a));
  EXPECT_FALSE(access_.BatchFilesName(7, "A"));
  EXPECT_TRUE(access_.BatchFilesName(7, "B"));
  EXPECT_FALSE(state_.IsLotAwaitedByBatch(b));  // no due lot is left in batch 7
  EXPECT_EQ(Load(1), 0);                        // recomputed without it
  EXPECT_EQ(state_.GetTimeWindowEquipment(b, steps_[2]->GetId()), equipment_[1]);

  // Without the schedule option the lot's own entries still go, but the
  // tables keyed by name keep what other lots filed there.
  Model().SetOption(OPTION_SCHEDULE_DISPATCH, false);
  state_.TimeWindowLotArrived(b, steps_[2]);
  state_.RemoveLotTimeWindows(b);
  EXPECT_FALSE(access_.TimeWindowTablesHold(b));
  EXPECT_TRUE(access_.BatchFilesName(7, "B"));
}

TEST_F(FactoryStateTimeWindowsTest, RemovingALotWithoutEntriesStillClearsItsNameUnderTheOption) {
  Lot* a = AddLot("A");
  Register(a, equipment_[0], 1, 2);
  // Shares the name but has its own address and no entries. Removal by name takes the row that A
  // filed, while A's entry keyed by pointer survives.
  Lot namesake(0, route_->GetId(), steps_[0]->GetId(), 0, 25, 0, 0, "A", "P");
  state_.RemoveLotTimeWindows(&namesake);
  EXPECT_FALSE(access_.BatchFilesName(2, "A"));
  EXPECT_EQ(state_.GetTimeWindowEquipment(a, steps_[1]->GetId()), equipment_[0]);
}

TEST_F(FactoryStateTimeWindowsTest, GroupWorkloadIsAveragedOverTheGroupsEquipment) {
  Lot* a = AddLot("A");
  EXPECT_EQ(state_.GetGroupAverageWorkload(group_->GetId()), 0);
  state_.UpdateGroupWorkload(steps_[1], a, true);
  state_.UpdateGroupWorkload(steps_[1], a, true);
  // The same lot added twice counts twice: 3600 s over the two equipment of the group gives 1800.
  EXPECT_EQ(state_.GetGroupAverageWorkload(group_->GetId()), 2 * 1800 / 2);
  // The third removal would take the sum from 0 to -1800; it stays at 0 instead.
  for (int i = 0; i < 3; ++i) state_.UpdateGroupWorkload(steps_[1], a, false);
  EXPECT_EQ(state_.GetGroupAverageWorkload(group_->GetId()), 0);  // floored at 0
  // An unknown group id answers 0.
  EXPECT_EQ(state_.GetGroupAverageWorkload(42), 0);
}

}  // namespace

}  // namespace factory_state_time_windows_test
