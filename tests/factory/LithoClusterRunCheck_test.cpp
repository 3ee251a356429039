/*
 * Tests whether a lot standing at one place of a litho cluster could also run on the members that
 * follow. The fixture builds the cluster, the route and the alternative steps in the model, while
 * the tool-to-group memberships live in the factory state. The tests change the answer by taking a
 * tool out of its group, by moving the lot to another step, or by making the cluster longer than
 * the route. Each check returns the answer together with whatever was printed.
 */
#include "factory/LithoClusterRunCheck.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "factory/FactoryState.h"
#include "model/DedicationManager.h"
#include "model/Equipment.h"
#include "model/EquipmentGroup.h"
#include "model/LithoCluster.h"
#include "model/Lot.h"
#include "model/ModelData.h"
#include "model/Product.h"
#include "model/Recipe.h"
#include "model/Route.h"
#include "model/Step.h"

namespace litho_cluster_run_check_test {

namespace {

// Cluster LC of E0, E1, E2 (groups G0, G1, G2) and route R of steps S0, S1,
// S2 at places 0, 1, 2 and S3 outside; S2 has two alternative steps, S2a on
// group GX and S2b on G2. Every group runs its steps' recipes, so the
// dedications leave the group membership to decide.
class LithoClusterRunCheckTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ModelData::ResetForTests();
    Model().CreateDefaultObjects();
    // The dedication manager has to exist before the first step is made, because NewStep registers
    // every step with it.
    Model().SetDedicationManager(std::make_unique<DedicationManager>(&Model()));
    for (const char* name : {"G0", "G1", "G2", "GX"}) {
      groups_.push_back(new EquipmentGroup(nullptr, nullptr, name));
      Model().AddEquipmentGroup(groups_.back());
    }
    cluster_ = new LithoCluster("LC");
    Model().AddLithoCluster(cluster_);
    Model().AppendToList(cluster_);
    for (int i = 0; i < 3; ++i) {
      equipment_.push_back(new Equipment("E" + std::to_string(i)));
      Model().AddEquipment(equipment_.back());
      cluster_->AddEquipment(equipment_.back());
    }
    route_ = new Route("R", nullptr);
    Model().AddRoute(route_);
    Model().AppendToList(route_);
    // S2 has no group of its own; its alternatives carry the groups. S3 gets place -1, which puts
    // it outside the cluster although it follows S2 on the route.
    steps_ = {AddStep("S0", groups_[0], 0), AddStep("S1", groups_[1], 1),
              AddStep("S2", nullptr, 2), AddStep("S3", groups_[0], -1)};
    // Made after all four route steps, because an alternative copies its neighbours from S2 at
    // this moment and S3 must already be there.
    alternatives_ = {AddAlternative(steps_[2], "S2a", groups_[3]),
                     AddAlternative(steps_[2], "S2b", groups_[2])};
    state_.SetModelData(&Model());
    // Eight tools leave room for E3 and E4, which one test adds after the tables are sized. The
    // memberships are entered after Init, into the sized state.
    state_.Init(8, 4, Model().GetRouteCount());
    for (int i = 0; i < 3; ++i) state_.AddEquipmentToGroup(nullptr, equipment_[i], groups_[i]);
  }
  void TearDown() override { ModelData::ResetForTests(); }

  static ModelData& Model() { return *ModelData::GetInstance(); }

  Step* AddStep(const std::string& name, EquipmentGroup* group, int place) {
    auto* step = NewStep(name, group);
    step->SetStepType(Step::kInRoute);
    step->SetLithoClusterOrder(place);
    route_->AddStep(step);
    return step;
  }
  // The alternative takes over the place and both neighbours of its route step, so a lot standing
  // on it finds the same way onward as one on the route step itself.
  Step* AddAlternative(Step* route_step, const std::string& name, EquipmentGroup* group) {
    Step* alternative = NewStep(name, group);
    alternative->SetStepType(Step::kSubStep);
    alternative->SetLithoClusterOrder(route_step->GetLithoClusterOrder());
    alternative->SetGroupStep(route_step);
    route_step->AddSubStep(alternative);
    alternative->SetPreviousStep(route_step->GetPreviousStep());
    alternative->SetNextStep(route_step->GetNextStep());
    return alternative;
  }
  // Group and recipe are set before the step goes to the dedication manager, which is handed
  // nothing but the step. Each step gets a recipe of its own, for example RCP_S2a.
  Step* NewStep(const std::string& name, EquipmentGroup* group) {
    auto* step = new Step(name, route_);
    step->SetEquipmentGroup(group);
    step->SetRecipe(Model().FindOrAddRecipe("RCP_" + name));
    Model().AddStep(step);
    Model().GetDedicationManager()->AddGroupRecipe(step);
    return step;
  }

  // Builds a lot whose ids all agree with the step. The step must have a recipe; without a group,
  // as for S2, the group id becomes -1.
  std::unique_ptr<Lot> LotAt(const Step* step) const {
    auto lot = std::make_unique<Lot>(Model().GetDefaultProduct()->GetId(), route_->GetId(),
                                     step->GetId(),
                                     step->GetRecipe()->GetId(), 25, 0, 0, "LOT", "PROD");
    lot->SetGroupId(step->GetEquipmentGroup() ? step->GetEquipmentGroup()->GetId() : -1);
    return lot;
  }

  // The answer, with what it printed.
  std::pair<bool, std::string> Check(const Lot* lot, const LithoCluster* cluster) {
    testing::internal::CaptureStdout();
    const bool answer = LotAbleToRunInAllLithoCluster(Model(), lot, cluster, state_);
    return {answer, testing::internal::GetCapturedStdout()};
  }

  FactoryState state_;
  std::vector<EquipmentGroup*> groups_;
  std::vector<Equipment*> equipment_;
  std::vector<Step*> steps_;
  std::vector<Step*> alternatives_;
  LithoCluster* cluster_ = nullptr;
  Route* route_ = nullptr;
};

TEST_F(LithoClusterRunCheckTest, OnlyTheLaterMembersAreTestedAgainstTheStepsAfterTheLots) {
  // Traced: with the lot at place 1 and E0 out of G0 the answer stays true, since E0 lies before
  // the lot. With E2 out of G2 it turns false at place 1 but stays true at place 2, where no
  // member is left to test.
  const struct {
    const char* label;
    int step;                 // the lot's step
    int member_out_of_group;  // -1: every member in its group
    bool answer;
  } cases[] = {
      {"place 0: E1 against S1, E2 against S2's second alternative", 0, -1, true},
      {"place 0, E1 out of G1", 0, 1, false},
      {"place 1: only E2 is tested", 1, 0, true},
      {"place 1, E2 out of G2", 1, 2, false},
      {"the last place answers true untested", 2, 2, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    if (c.member_out_of_group >= 0) {
      const int i = c.member_out_of_group;
      state_.RemoveEquipmentFromGroup(nullptr, equipment_[i], groups_[i]);
    }
    // At the last place the lot stands on the alternative S2b, not on S2, which has neither group
    // nor membership to offer.
    const Step* step = c.step == 2 ? alternatives_[1] : steps_[c.step];
    std::unique_ptr<Lot> lot = LotAt(step);
    EXPECT_EQ(Check(lot.get(), cluster_), std::make_pair(c.answer, std::string()));
    // The lot itself never moves.
    EXPECT_EQ(lot->GetStepId(), step->GetId());
    EXPECT_EQ(lot->GetRecipeId(), step->GetRecipe()->GetId());
    if (c.member_out_of_group >= 0) {
      const int i = c.member_out_of_group;
      // Puts the tool back, so that the next case again starts with every member in its group.
      state_.AddEquipmentToGroup(nullptr, equipment_[i], groups_[i]);
    }
  }
}

TEST_F(LithoClusterRunCheckTest, WithoutAClusterOrAPlaceTheAnswerIsFalseWithALine) {
  // S3 is a valid route step but has no place in the cluster. That message names the lot, while
  // the one for a null cluster does not.
  std::unique_ptr<Lot> lot = LotAt(steps_[3]);
  EXPECT_EQ(Check(lot.get(), cluster_),
            std::make_pair(false, std::string("Entering LotAbleToRunInAllLithoCluster without "
                                              "valid litho cluster step:LOT\n")));
  EXPECT_EQ(Check(lot.get(), nullptr),
            std::make_pair(false, std::string("Entering LotAbleToRunInAllLithoCluster without "
                                              "litho cluster \n")));
}

TEST_F(LithoClusterRunCheckTest, TheRouteEndingBeforeTheClusterAnswersFalse) {
  // A four-member cluster: after S2 comes S3, but no fifth step for E3.
  auto* extra = new Equipment("E3");
  Model().AddEquipment(extra);
  cluster_->AddEquipment(extra);
  state_.AddEquipmentToGroup(nullptr, extra, groups_[0]);
  std::unique_ptr<Lot> at_s2 = LotAt(alternatives_[1]);
  EXPECT_TRUE(Check(at_s2.get(), cluster_).first);  // E3 against S3, in G0
  auto* fifth = new Equipment("E4");
  Model().AddEquipment(fifth);
  cluster_->AddEquipment(fifth);
  // From S2 the check pairs E3 with S3 and then needs one more step for E4. The route has none, so
  // the answer changes to false although lot and memberships are the same as before.
  EXPECT_FALSE(Check(at_s2.get(), cluster_).first);
}

}  // namespace

}  // namespace litho_cluster_run_check_test
