/*
 * Checks the lookups that answer for a lot or an id from the model's records: names and ids along
 * the lot's step, time windows, sampling, batch sizes, setup times and allowed equipment. The
 * fixture builds one small model in the shared ModelData, and a test adds what else it needs
 * before it asks the query object. Many checks fix what comes back when a lot, id or entry is
 * missing: an empty text, -1, 0, null or a default. Whether equipment is up comes from a stub that
 * a test can edit.
 */
#include "model/LotStepQuery.h"

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "EquipmentStateStub.h"
#include "model/BatchSetup.h"
#include "model/DedicationManager.h"
#include "model/Equipment.h"
#include "model/EquipmentGroup.h"
#include "model/Fab.h"
#include "model/Lot.h"
#include "model/LotAttribute.h"
#include "model/LotAttributeTable.h"
#include "model/ModelData.h"
#include "model/Product.h"
#include "model/ProductChain.h"
#include "model/ProductGroup.h"
#include "model/RandomVariable.h"
#include "model/Recipe.h"
#include "model/Route.h"
#include "model/Setup.h"
#include "model/Stage.h"
#include "model/Step.h"
#include "model/TimeWindow.h"

namespace lot_step_query_test {

namespace {

// Equipment counts as up until its id is put into down_, so a test takes one down with a single
// insert. The equipment of a group comes from the inherited groups_ map, which SetUp fills by
// group id.
class UpStateStub : public EquipmentStateStub {
 public:
  bool IsEquipmentUp(const Equipment* equipment) const override {
    return down_.count(equipment->GetId()) == 0;
  }
  std::set<int> down_;
};

// Step S1 of route R1 (fab F1) is run by group G1 with equipment E1 and E2;
// the lot L1 of product P1 (product group PG) is at S1.
class LotStepQueryTest : public ::testing::Test {
 protected:
  // The lot is made last because its constructor takes the ids of the product, route, step and
  // recipe, not the objects.
  void SetUp() override {
    ModelData::ResetForTests();
    Model().CreateDefaultObjects();
    fab_ = Model().FindOrAddFab("F1");
    route_ = new Route("R1", fab_);
    Model().AddRoute(route_);
    group_ = new EquipmentGroup(nullptr, fab_, "G1");
    Model().AddEquipmentGroup(group_);
    recipe_ = new Recipe("RC");
    Model().AddRecipe(recipe_);
    stage_ = new Stage("ST");
    Model().AddStage(stage_);
    product_group_ = new ProductGroup("PG", 0);
    product_ = new Product("P1", product_group_, nullptr, 0);
    Model().AddProduct(product_);
    step_ = new Step("S1", route_);
    step_->SetEquipmentGroup(group_);
    step_->SetRecipe(recipe_);
    step_->SetStage(stage_);
    step_->SetSetup(Model().FindOrAddSetup("SU"));
    Model().AddStep(step_);
    route_->AddStep(step_);
    e1_ = new Equipment("E1");
    Model().AddEquipment(e1_);
    e2_ = new Equipment("E2");
    Model().AddEquipment(e2_);
    // The two machines are tied to G1 only here, in the stub; the group record itself is given no
    // equipment.
    state_.groups_[group_->GetId()] = {e1_, e2_};
    lot_ = std::make_unique<Lot>(product_->GetId(), route_->GetId(), step_->GetId(),
                                 recipe_->GetId(), 25, 0, 0, "L1", "P");
    // A new lot has group -1, and the equipment counts go by the lot's group, so it must be set
    // here.
    lot_->SetGroupId(group_->GetId());
  }
  // SetUp passes the product group to no Add call of the model, so the fixture deletes it itself.
  void TearDown() override {
    lot_.reset();
    delete product_group_;
    ModelData::ResetForTests();
  }

  static ModelData& Model() { return *ModelData::GetInstance(); }

  // Initialised with the fixture object, so it receives the model before SetUp resets and fills
  // it, and it must still answer from the records added afterwards.
  LotStepQuery query_{*ModelData::GetInstance()};
  Fab* fab_ = nullptr;
  Route* route_ = nullptr;
  EquipmentGroup* group_ = nullptr;
  Recipe* recipe_ = nullptr;
  Stage* stage_ = nullptr;
  ProductGroup* product_group_ = nullptr;
  Product* product_ = nullptr;
  Step* step_ = nullptr;
  Equipment* e1_ = nullptr;
  Equipment* e2_ = nullptr;
  UpStateStub state_;
  std::unique_ptr<Lot> lot_;
};

TEST_F(LotStepQueryTest, NamesAndIdsOfTheLotsStep) {
  EXPECT_EQ(query_.GetLotProductName(lot_.get()), "P1");
  EXPECT_EQ(query_.GetLotProductGroupName(lot_.get()), "PG");
  EXPECT_EQ(query_.GetLotRouteName(lot_.get()), "R1");
  EXPECT_EQ(query_.GetLotGroupName(lot_.get()), "G1");
  EXPECT_EQ(query_.GetLotRecipeName(lot_.get()), "RC");
  EXPECT_EQ(query_.GetLotStageName(lot_.get()), "ST");
  EXPECT_EQ(query_.GetLotSetupName(lot_.get()), "SU");
  EXPECT_EQ(query_.GetLotBatchSetupName(lot_.get()), "");  // the step has none
  EXPECT_EQ(query_.GetLotBatchSetupId(lot_.get()), -1);
  EXPECT_EQ(query_.GetLotSetupId(lot_.get()), step_->GetSetup()->GetId());
  EXPECT_EQ(query_.GetSetup(step_->GetSetup()->GetId()), step_->GetSetup());
  EXPECT_EQ(query_.GetSetup(-1), nullptr);
  EXPECT_EQ(query_.GetGroupName(group_->GetId()), "G1");
  EXPECT_EQ(query_.GetStepGroupId(step_->GetId()), group_->GetId());
  EXPECT_EQ(query_.GetStepStageId(step_->GetId()), stage_->GetId());
  EXPECT_EQ(query_.GetStepStageId(-1), -1);
  EXPECT_EQ(query_.GetLotRouteFab(lot_.get()), fab_);

  // A null lot, and a lot whose step id names no step.
  EXPECT_EQ(query_.GetLotProductName(nullptr), "");
  EXPECT_EQ(query_.GetLotRecipeGroup(nullptr), nullptr);
  lot_->SetStepId(999);
  EXPECT_EQ(query_.GetLotGroupName(lot_.get()), "");
  EXPECT_EQ(query_.GetLotSetupId(lot_.get()), -1);
  // A missing main number is 0, unlike the -1 that stands for a missing id.
  EXPECT_EQ(query_.GetStepMainNumber(999), 0);
}

// The default covers zero, negative values and an unknown step alike, so a caller can't tell these
// apart. The 600 comes back unchanged, which shows that 1800 is a default and not a lower limit.
TEST_F(LotStepQueryTest, GroupTimeDefaultsTo1800Seconds) {
  step_->SetGroupTime(0);
  EXPECT_EQ(query_.GetStepGroupTime(step_->GetId()), 1800);
  step_->SetGroupTime(-5);
  EXPECT_EQ(query_.GetStepGroupTime(step_->GetId()), 1800);
  step_->SetGroupTime(600);
  EXPECT_EQ(query_.GetStepGroupTime(step_->GetId()), 600);
  EXPECT_EQ(query_.GetStepGroupTime(-1), 1800);
}

// The same question about B1 is asked after each new entry on E1: with only B2 known the answer is
// 1, the default setup's entry then gives 6, and B1's own entry of 8 wins over that 6.
TEST_F(LotStepQueryTest, MaxBatchSizeByIdFallsBackToTheWildcardThenOne) {
  BatchSetup* own = Model().FindOrAddBatchSetup("B1");
  BatchSetup* other = Model().FindOrAddBatchSetup("B2");
  // The third argument is the size the query returns; B2's 4 must not show up in the answer for
  // B1.
  e1_->SetBatchParams(other, 1, 4, 0, 0, 0);
  EXPECT_EQ(query_.GetMaxBatchSizeById(e1_, own->GetId()), 1);
  e1_->SetBatchParams(Model().GetDefaultBatchSetup(), 1, 6, 0, 0, 0);
  EXPECT_EQ(query_.GetMaxBatchSizeById(e1_, own->GetId()), 6);
  e1_->SetBatchParams(own, 1, 8, 0, 0, 0);
  EXPECT_EQ(query_.GetMaxBatchSizeById(e1_, own->GetId()), 8);
  EXPECT_EQ(query_.GetMaxBatchSize(e1_, own), 8);
  EXPECT_EQ(query_.GetMaxBatchSizeById(nullptr, own->GetId()), 1);
}

TEST_F(LotStepQueryTest, SetupTimeById) {
  ::Setup* a = Model().FindOrAddSetup("A");
  ::Setup* b = Model().FindOrAddSetup("B");
  e1_->SetSetupTime(a, b, 120);
  EXPECT_DOUBLE_EQ(query_.GetSetupTimeById(e1_, a->GetId(), b->GetId()), 120);
  // An id that names no setup gives 0, the same answer as for missing equipment, so an unknown
  // changeover adds no time.
  EXPECT_DOUBLE_EQ(query_.GetSetupTimeById(e1_, a->GetId(), 9999), 0);
  EXPECT_DOUBLE_EQ(query_.GetSetupTime(nullptr, a, b), 0);
}

TEST_F(LotStepQueryTest, SamplingByLotAttributes) {
  // The checks compare addresses, so the two variables only have to be different objects.
  RandomVariable* rate_a = Model().MakeDistribution("0", 0.1, 0);
  RandomVariable* rate_b = Model().MakeDistribution("0", 0.2, 0);
  LotAttributeTable& table = Model().GetLotAttributes();
  table.Add("L1", 1, "x")->AddSampling(step_, rate_a, 3);
  EXPECT_EQ(query_.GetSamplingVariable("L1", step_), rate_a);
  EXPECT_EQ(query_.GetSamplingSize("L1", step_), 3);

  // The later attribute in order decides; one without a rate for the step
  // leaves the answer as it was.
  table.Add("L1", 2, "y")->AddSampling(step_, rate_b, 0);
  table.Add("L1", 3, "z");
  EXPECT_EQ(query_.GetSamplingVariable("L1", step_), rate_b);
  // The size comes from the same attribute as the rate: the 0 of attribute 2 replaces the 3 of
  // attribute 1 and is not skipped as unset.
  EXPECT_EQ(query_.GetSamplingSize("L1", step_), 0);

  EXPECT_EQ(query_.GetSamplingVariable("L2", step_), nullptr);
  EXPECT_EQ(query_.GetSamplingSize("L2", step_), 0);
}

TEST_F(LotStepQueryTest, NextChainEntry) {
  ProductChain chain("CH");
  auto* second = new Product("P2", nullptr, nullptr, 0);
  Model().AddProduct(second);
  chain.AddEntry(product_, fab_, 1, 0);
  ProductChainEntry* next = chain.AddEntry(second, fab_, 2, 0);
  // The product and fab pick the entry, and the one behind it is the answer; P2 is last in the
  // chain and so has none.
  EXPECT_EQ(query_.GetNextChainEntry(&chain, product_, fab_), next);
  EXPECT_EQ(query_.GetNextChainEntry(&chain, second, fab_), nullptr);
  EXPECT_EQ(query_.GetNextChainEntry(nullptr, product_, fab_), nullptr);
}

TEST_F(LotStepQueryTest, TimeWindowsByIdAndFromTheLotsStep) {
  // The values differ so that a mix-up shows: limit 500, trigger times 100 and 200, a single
  // trigger priority 7, and window priority 3.
  auto* w1 = new TimeWindow("W1", route_, step_, step_, 500, {100, 200}, {7}, 3);
  auto* w2 = new TimeWindow("W2", route_, nullptr, nullptr, 900, {}, {}, 1);
  Model().AddTimeWindow(w1);
  Model().AddTimeWindow(w2);
  // Linked in both directions, the two windows form a loop; the list for the lot's step must still
  // name each of them once.
  w1->AddLinkedWindow(w2);
  w2->AddLinkedWindow(w1);
  Model().AddTimeWindowStartingAt(step_, w2);

  EXPECT_EQ(query_.GetTimeWindowName(w1->GetId()), "W1");
  EXPECT_EQ(query_.GetTimeWindowLimit(w1->GetId()), 500);
  EXPECT_EQ(query_.GetTimeWindowPriority(w1->GetId()), 3);
  EXPECT_EQ(query_.GetTimeWindowStartStepId(w1->GetId()), step_->GetId());
  // A window without an end step answers 0 here, not -1.
  EXPECT_EQ(query_.GetTimeWindowEndStepId(w2->GetId()), 0);
  EXPECT_EQ(query_.GetTimeWindowTriggerTime(w1->GetId(), 1), 200);
  // Index 2 is past the two trigger times and falls back to the limit of 500. In the same way
  // index 1 is past the single priority and gives 9999; the caller's -7 comes back for an unknown
  // window, not for a missing index.
  EXPECT_EQ(query_.GetTimeWindowTriggerTime(w1->GetId(), 2), 500);
  EXPECT_EQ(query_.GetTimeWindowTriggerPriority(w1->GetId(), 0, -7), 7);
  EXPECT_EQ(query_.GetTimeWindowTriggerPriority(w1->GetId(), 1, -7), 9999);
  EXPECT_EQ(query_.GetTimeWindowTriggerPriority(999, 0, -7), -7);
  EXPECT_EQ(query_.GetTimeWindowLimit(999), 0);

  // The 42 must survive, since the query appends to the vector and leaves clearing to the caller.
  std::vector<int> ids{42};
  query_.GetWindowsFromLotStep(lot_.get(), ids);
  EXPECT_EQ(ids, (std::vector<int>{42, w1->GetId(), w2->GetId()}));
  ids.clear();
  query_.GetWindowsToLotStep(lot_.get(), ids);
  EXPECT_TRUE(ids.empty());
  query_.GetWindowsFromLotStep(nullptr, ids);
  EXPECT_TRUE(ids.empty());
}

TEST_F(LotStepQueryTest, CountsAllowedAndAvailableEquipment) {
  // The buffer starts with a leftover text, so an answer appended to it would read "x1" and fail.
  std::string text = "x";
  EXPECT_EQ(query_.CountAllowedEquipment(lot_.get(), state_), 0);  // no dedication manager
  Model().SetDedicationManager(std::make_unique<DedicationManager>(&Model()));
  DedicationManager* dedication = Model().GetDedicationManager();
  dedication->AddGroupRecipe(step_);
  EXPECT_EQ(query_.CountAllowedEquipment(lot_.get(), state_), 2);

  // The entry names the default product, route and stage, yet it catches a lot of P1 on R1 at ST:
  // the defaults act as wildcards, and the recipe RC is what ties it to the lot.
  dedication->AddBlacklistEntry(e2_, nullptr, recipe_, Model().GetDefaultProduct(),
                                Model().GetDefaultRoute(), Model().GetDefaultStage(), 0, 10);
  dedication->PrepareSchedule();
  EXPECT_TRUE(query_.IsLotAllowedOnEquipment(lot_.get(), e1_));
  EXPECT_FALSE(query_.IsLotAllowedOnEquipment(lot_.get(), e2_));
  EXPECT_EQ(query_.CountAllowedEquipment(lot_.get(), state_), 1);
  EXPECT_EQ(query_.GetAvailableAllowedEquipmentText(text, lot_.get(), state_), "1");
  // E1 was the last one allowed, so taking it down brings the available count from 1 to 0.
  state_.down_.insert(e1_->GetId());
  EXPECT_EQ(query_.GetAvailableAllowedEquipmentText(text, lot_.get(), state_), "0");

  EXPECT_EQ(query_.CountAllowedEquipment(nullptr, state_), 0);
  EXPECT_EQ(query_.GetAvailableAllowedEquipmentText(text, nullptr, state_), "0");
  // The count goes by the group id held in the lot, not by the group of its step; the stub lists
  // no equipment under 999.
  lot_->SetGroupId(999);
  EXPECT_EQ(query_.CountAllowedEquipment(lot_.get(), state_), 0);
}

}  // namespace

}  // namespace lot_step_query_test
