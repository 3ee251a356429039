/*
 * Tests the history a factory state keeps of lots leaving processing, the dispatch score it holds
 * for a lot, and the column table in which history rows are returned. The fixture builds a
 * one-group model in the shared ModelData singleton, then sizes the state and sets its clock, in
 * that order. A test records lots through RecordProcessedLotHistory and reads them back by group
 * with GetProcessedLots, where element i of a filled column belongs to row i. Rows hold values
 * taken at recording time, so later changes to the clock or the lot must not show.
 */
#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "factory/FactoryState.h"
#include "factory/QueueLot.h"
#include "model/Equipment.h"
#include "model/EquipmentGroup.h"
#include "model/Location.h"
#include "model/Lot.h"
#include "model/ModelData.h"
#include "model/Product.h"
#include "model/ProductGroup.h"
#include "model/Recipe.h"
#include "model/Route.h"
#include "model/Step.h"
#include "model/Workcenter.h"

namespace factory_state_history_test {

namespace {

constexpr int64_t kNow = 1700000000;  // 2023-11-14T22:13:20 UTC

// Group G0 with equipment E0 at location BAY1; route R1 whose step S1 (ODD
// 500, standard lead time 2 minutes, work centres WC1 -> WC2) runs on G0.
// The pipe interface is on.
class FactoryStateHistoryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ModelData::ResetForTests();
    Model().CreateDefaultObjects();
    Model().SetOption(OPTION_PIPE, true);
    group_ = new EquipmentGroup(nullptr, nullptr, "G0");
    Model().AddEquipmentGroup(group_);
    equipment_ = new Equipment("E0");
    Model().AddEquipment(equipment_);
    auto* bay = new Location("BAY1");
    Model().AddLocation(bay);
    equipment_->SetLocation(bay);
    auto* product_group = new ProductGroup("PG", 0);
    Model().AddProductGroup(product_group);
    product_ = new Product("P1", product_group, nullptr, 0);
    Model().AddProduct(product_);
    recipe_ = new Recipe("RC1");
    Model().AddRecipe(recipe_);
    route_ = new Route("R1", nullptr);
    Model().AddRoute(route_);
    step_ = AddStep("S1");
    step_->SetOdd(500);
    step_->SetStandardLeadTime(2);
    step_->SetWorkcenter(Model().FindOrAddWorkcenter("WC1"));
    step_->SetNextWorkcenter(Model().FindOrAddWorkcenter("WC2"));
    route_->AddStep(step_);
    state_.SetModelData(&Model());
    // The last argument is a size, not an id: the route's id plus one gives the tables a slot at
    // that index, whatever id the model gave it.
    state_.Init(1, 1, route_->GetId() + 1);
    state_.AdvanceTime(kNow, "test");
  }
  void TearDown() override { ModelData::ResetForTests(); }

  static ModelData& Model() { return *ModelData::GetInstance(); }

  Step* AddStep(const std::string& name) {
    auto* step = new Step(name, route_);
    // E0 is not added to G0 as a member in this fixture, so the step's group is what links a lot
    // to G0's history.
    step->SetEquipmentGroup(group_);
    step->SetRecipe(recipe_);
    Model().AddStep(step);
    return step;
  }
  // lots_ owns the lot, and the returned pointer stays good while the vector grows, since only the
  // unique_ptr moves; it dies with lots_.clear(). The lot starts one day before kNow and is due
  // one day after.
  Lot* AddLot(const std::string& name, const Step* step) {
    lots_.push_back(std::make_unique<Lot>(product_->GetId(), route_->GetId(), step->GetId(),
                                          recipe_->GetId(), 25, kNow - 86400, kNow + 86400,
                                          name, "PROD"));
    return lots_.back().get();
  }
  std::vector<std::string> Names(const QueueLot& table) { return table.lot_name_; }

  FactoryState state_;
  EquipmentGroup* group_ = nullptr;
  Equipment* equipment_ = nullptr;
  Product* product_ = nullptr;
  Recipe* recipe_ = nullptr;
  Route* route_ = nullptr;
  Step* step_ = nullptr;
  std::vector<std::unique_ptr<Lot>> lots_;
};

TEST_F(FactoryStateHistoryTest, AGroupKeepsItsLastHundredRowsNewestFirst) {
  // One lot more than the limit of 100, so exactly one row, the oldest, has to go.
  for (int i = 1; i <= 101; ++i) {
    state_.RecordProcessedLotHistory(AddLot("L" + std::to_string(i), step_), equipment_);
  }
  EXPECT_EQ(Names(state_.GetProcessedLots(group_, 3)),
            (std::vector<std::string>{"L101", "L100", "L99"}));
  const QueueLot all = state_.GetProcessedLots(group_, 500);
  EXPECT_EQ(all.CountRows(), FactoryState::kProcessedLotHistoryLimit);
  EXPECT_EQ(all.lot_name_.back(), "L2");  // L1 was dropped
  // Zero and negative counts yield an empty table rather than being taken as no limit.
  for (int32_t count : {0, -3}) EXPECT_EQ(state_.GetProcessedLots(group_, count).CountRows(), 0u);

  auto* other = new EquipmentGroup(nullptr, nullptr, "G1");
  Model().AddEquipmentGroup(other);
  EXPECT_EQ(state_.GetProcessedLots(other, 3).CountRows(), 0u);
}

TEST_F(FactoryStateHistoryTest, NothingIsRecordedWithoutThePipeOrTheLotsHistoryFlag) {
  // Each attempt has exactly one of the two conditions off, so a row after either would show up in
  // the single count at the end.
  Lot* lot = AddLot("L1", step_);
  lot->SetRecordingHistory(false);
  state_.RecordProcessedLotHistory(lot, equipment_);
  lot->SetRecordingHistory(true);
  Model().SetOption(OPTION_PIPE, false);
  state_.RecordProcessedLotHistory(lot, equipment_);
  EXPECT_EQ(state_.GetProcessedLots(group_, 10).CountRows(), 0u);
}

TEST_F(FactoryStateHistoryTest, ARowDescribesTheLotAsItLeavesProcessing) {
  Lot* lot = AddLot("L1", step_);
  lot->SetPriority(3);
  lot->SetArrivalTime(kNow - 600);
  lot->SetProcessStartTime(kNow - 300);
  // The hold is given as an end time; 120 seconds past the clock makes is_hold_ true and
  // hold_duration_ 120.0.
  lot->SetHold(kNow + 120);
  lot->SetDispatchingScore(0.75);
  state_.RecordProcessedLotHistory(lot, equipment_);
  const QueueLot row = state_.GetProcessedLots(group_, 1);

  EXPECT_EQ(row.lot_id_, std::vector<int>{lot->GetId()});
  EXPECT_EQ(row.lot_type_, std::vector<std::string>{"PROD"});
  EXPECT_EQ(row.wafer_qty_, std::vector<int>{25});
  EXPECT_EQ(row.product_, std::vector<std::string>{"P1"});
  EXPECT_EQ(row.step_, std::vector<std::string>{"S1"});
  EXPECT_EQ(row.sub_step_, std::vector<std::string>{""});
  EXPECT_EQ(row.priority_, std::vector<int>{3});
  EXPECT_EQ(row.eq_group_, std::vector<std::string>{"G0"});
  // The clock stands at 22:13:20, so 600 seconds earlier is 22:03:20, and the start at 300 seconds
  // earlier is 22:08:20.
  EXPECT_EQ(row.arrival_time_, std::vector<std::string>{"2023-11-14T22:03:20"});
  EXPECT_EQ(row.start_process_time_, std::vector<std::string>{"2023-11-14T22:08:20"});
  EXPECT_EQ(row.current_location_, std::vector<std::string>{"BAY1"});
  EXPECT_EQ(row.is_hold_, std::vector<bool>{true});
  EXPECT_EQ(row.fab_start_time_, std::vector<std::string>{"2023-11-13T22:13:20"});
  EXPECT_EQ(row.fab_due_time_, std::vector<std::string>{"2023-11-15T22:13:20"});
  // The setup name is that of the step's next work centre, whereas batch_setup_name_ below is the
  // step's own, WC1.
  EXPECT_EQ(row.setup_name_, std::vector<std::string>{"WC2"});
  EXPECT_EQ(row.is_in_tw_, std::vector<bool>{false});
  // S1 is the only step added to R1, so the remaining and the whole route cycle time both equal
  // its ODD of 500.
  EXPECT_EQ(row.remaining_cycle_time_mins_, std::vector<double>{500});
  EXPECT_EQ(row.recipe_, std::vector<std::string>{"RC1"});
  // From process start to the clock: 300 seconds / 60 = 5.0 minutes.
  EXPECT_EQ(row.process_time_mins_, std::vector<double>{5.0});
  EXPECT_EQ(row.eq_name_, std::vector<std::string>{"E0"});
  EXPECT_EQ(row.complete_process_time_, std::vector<std::string>{"2023-11-14T22:13:20"});
  EXPECT_EQ(row.route_, std::vector<std::string>{"R1"});
  EXPECT_EQ(row.product_group_, std::vector<std::string>{"PG"});
  EXPECT_EQ(row.standard_lead_time_mins_, std::vector<double>{120.0});
  EXPECT_EQ(row.route_cycle_time_mins_, std::vector<double>{500});
  EXPECT_EQ(row.dispatching_score_, std::vector<double>{0.75});
  EXPECT_EQ(row.work_center_, std::vector<std::string>{"WC1"});
  EXPECT_EQ(row.next_work_center_, std::vector<std::string>{"WC2"});
  EXPECT_EQ(row.batch_setup_name_, std::vector<std::string>{"WC1"});
  EXPECT_EQ(row.hold_duration_, std::vector<double>{120.0});

  // The keys a processed-lot row leaves without value stay empty; every
  // other key has exactly the one value.
  const std::set<std::string> unfilled{
      "current_stage", "return_route", "return_step", "return_sub_step", "parent_split_wafer_qty",
      "child_split_wafer_qty", "split_step", "split_substep", "merge_step", "merge_substep"};
  // ForEachKey passes a pointer to member, whose type differs by column, hence the auto parameter;
  // counting the visits keeps the loop from passing by skipping columns.
  size_t keys = 0;
  QueueLot::ForEachKey([&](const char* key, auto member) {
    ++keys;
    EXPECT_EQ((row.*member).size(), unfilled.count(key) != 0 ? 0u : 1u) << key;
  });
  EXPECT_EQ(keys, QueueLot::kKeyCount);
}

TEST_F(FactoryStateHistoryTest, ARowShowsTheLotAsItLeftProcessingAndOutlivesIt) {
  Lot* lot = AddLot("L1", step_);
  lot->SetPriority(3);
  state_.RecordProcessedLotHistory(lot, equipment_);
  // Moving the clock an hour on shows that the completion time was stored at recording: it still
  // reads 22:13:20, not 23:13:20.
  state_.AdvanceTime(kNow + 3600, "test");
  lot->SetPriority(7);
  lot->SetQuantity(5);
  lots_.clear();  // the lot is gone before the agent asks
  const QueueLot row = state_.GetProcessedLots(group_, 1);
  EXPECT_EQ(row.lot_name_, std::vector<std::string>{"L1"});
  EXPECT_EQ(row.priority_, std::vector<int>{3});
  EXPECT_EQ(row.wafer_qty_, std::vector<int>{25});
  EXPECT_EQ(row.complete_process_time_, std::vector<std::string>{"2023-11-14T22:13:20"});
}

// The names are found by following group steps upward from the lot's step: the top one gives step
// and work centre, the route step below it the sub-step. The layer comes from the lot's own step
// only when that is an alternative one, so RS reports 0 in spite of its mask layer 4 while ALT
// reports 7.
TEST_F(FactoryStateHistoryTest, TheStepChainNamesStepSubStepLayerAndWorkCentres) {
  // Head step H <- route step RS <- alternative step ALT.
  Step* head = AddStep("H");
  head->SetWorkcenter(Model().FindOrAddWorkcenter("WCH"));
  Step* route_step = AddStep("RS");
  route_step->SetStepType(Step::kInRoute);
  route_step->SetGroupStep(head);
  route_step->SetMaskLayer(4);
  Step* alternative = AddStep("ALT");
  alternative->SetStepType(Step::kSubStep);
  alternative->SetMaskLayer(7);
  alternative->SetGroupStep(route_step);
  struct Case {
    Step* at;
    std::string step, sub_step, work_center, batch_setup_name;
    int layer;
  };
  for (const Case& c : {Case{alternative, "H", "RS", "WCH", "", 7},
                        Case{route_step, "H", "RS", "WCH", "", 0},
                        Case{head, "H", "", "WCH", "WCH", 0}}) {
    SCOPED_TRACE(c.at->GetName());
    // Each case records a lot of the same name, so the test relies on the newest row coming first
    // to read back its own.
    state_.RecordProcessedLotHistory(AddLot("L", c.at), equipment_);
    const QueueLot row = state_.GetProcessedLots(group_, 1);
    EXPECT_EQ(row.step_, std::vector<std::string>{c.step});
    EXPECT_EQ(row.sub_step_, std::vector<std::string>{c.sub_step});
    EXPECT_EQ(row.layer_, std::vector<int>{c.layer});
    EXPECT_EQ(row.work_center_, std::vector<std::string>{c.work_center});
    // The batch setup is the work centre of the lot's own step.
    EXPECT_EQ(row.batch_setup_name_, std::vector<std::string>{c.batch_setup_name});
  }
  // An alternative step directly under a route step: the route step's name,
  // no sub-step, the alternative's layer.
  alternative->SetGroupStep(head);
  state_.RecordProcessedLotHistory(AddLot("L", alternative), equipment_);
  const QueueLot row = state_.GetProcessedLots(group_, 1);
  EXPECT_EQ(row.step_, std::vector<std::string>{"H"});
  EXPECT_EQ(row.sub_step_, std::vector<std::string>{""});
  EXPECT_EQ(row.layer_, std::vector<int>{7});
}

TEST_F(FactoryStateHistoryTest, AScoreIsKeptUntilTheLotsScoresAreCleared) {
  Step* route_step = AddStep("RS");
  route_step->SetStepType(Step::kInRoute);
  Step* alternative = AddStep("ALT");
  alternative->SetStepType(Step::kSubStep);
  alternative->SetGroupStep(route_step);
  Lot* lot = AddLot("L1", alternative);

  EXPECT_EQ(state_.GetLotDispatchScore(lot), 0.0);
  EXPECT_TRUE(state_.SetLotDispatchScore(lot, route_step, 2.5));
  EXPECT_FALSE(state_.SetLotDispatchScore(lot, route_step, 9.0));
  EXPECT_EQ(state_.GetLotDispatchScore(lot), 2.5);  // the alternative's route step
  EXPECT_FALSE(state_.SetLotDispatchScore(nullptr, route_step, 1.0));

  state_.ClearLotDispatchScores(lot);
  EXPECT_EQ(state_.GetLotDispatchScore(lot), 0.0);
  EXPECT_TRUE(state_.SetLotDispatchScore(lot, route_step, 9.0));
  EXPECT_EQ(state_.GetLotDispatchScore(lot), 9.0);
}

TEST(QueueLotTest, AppendAddsEveryKeysValuesInOrder) {
  QueueLot table;
  QueueLot row;
  row.lot_id_ = {1};
  row.is_hold_ = {true};
  row.merge_substep_ = {"M"};
  table.Append(row);
  // Only lot_id_ is replaced; the other columns of the row keep their values, so the second append
  // adds true and M once more.
  row.lot_id_ = {2};
  table.Append(row);
  EXPECT_EQ(table.lot_id_, (std::vector<int>{1, 2}));
  EXPECT_EQ(table.is_hold_, (std::vector<bool>{true, true}));
  EXPECT_EQ(table.merge_substep_, (std::vector<std::string>{"M", "M"}));
  EXPECT_EQ(table.CountRows(), 2u);
  std::set<std::string> names;
  QueueLot::ForEachKey([&](const char* key, auto) { names.insert(key); });
  EXPECT_EQ(names.size(), QueueLot::kKeyCount);
}

}  // namespace

}  // namespace factory_state_history_test
