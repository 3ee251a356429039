/*
 * Checks the route questions asked for a lot: which steps, stages and equipment lie ahead of it,
 * what its step is called, and how much of the route is left. The fixture builds one small route
 * in the model, and the navigator reaches it through the route and step ids that a lot carries. A
 * test bends that route first, by relinking, regrouping or retyping steps, and then asks. The
 * model is a process-wide singleton, so it is reset around each test to keep steps and ids from
 * leaking into the next.
 */
#include "model/RouteNavigator.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "EquipmentStateStub.h"
#include "kernel/RunStop.h"
#include "model/AlternativeOption.h"
#include "model/BranchOption.h"
#include "model/Equipment.h"
#include "model/EquipmentGroup.h"
#include "model/Lot.h"
#include "model/ModelData.h"
#include "model/Route.h"
#include "model/Stage.h"
#include "model/Step.h"

namespace route_navigator_test {

namespace {

using GroupTable = EquipmentStateStub;

// Route R = A, a branch group BG {C | D}, an alternative group AG {F1 | F2},
// then H, linked as the process-flow passes leave them: the step before a
// group leads to the group step, the group step and each option's last step
// to the step behind the group.
class RouteNavigatorTest : public ::testing::Test {
 protected:
  // Route steps get positions in call order: A 0, C 1, D 2, F1 3, F2 4, H 5. H must exist before
  // AG, and AG before BG, because each group is handed the step behind it.
  void SetUp() override {
    ModelData::ResetForTests();
    route_ = new Route("R", nullptr);
    Model().AddRoute(route_);
    a_ = RouteStep("A");
    c_ = RouteStep("C");
    d_ = RouteStep("D");
    f1_ = RouteStep("F1");
    f2_ = RouteStep("F2");
    h_ = RouteStep("H");
    ag_ = Group<AlternativeOption>("AG", nullptr, {f1_, f2_}, h_);
    bg_ = Group<BranchOption>("BG", a_, {c_, d_}, ag_);
    for (Step* step : {a_, bg_, c_, d_, ag_, f1_, f2_, h_}) {
      auto* stage = new Stage("ST_" + step->GetName());
      Model().AddStage(stage);
      step->SetStage(stage);
    }
  }
  void TearDown() override { ModelData::ResetForTests(); }

  static ModelData& Model() { return *ModelData::GetInstance(); }

  // Registers the step in the model but leaves it off the route. Group steps are made this way, so
  // they can be looked up by id and still do not count among the route's 6 steps.
  Step* NewStep(const std::string& name, int type) {
    auto* step = new Step(name, route_);
    step->SetStepType(type);
    Model().AddStep(step);
    return step;
  }
  Step* RouteStep(const std::string& name) {
    Step* step = NewStep(name, Step::kInRoute);
    route_->AddStep(step);
    return step;
  }
  template <class Option>
  Step* Group(const std::string& name, Step* before, const std::vector<Step*>& options,
              Step* after) {
    const bool branch = std::is_same_v<Option, BranchOption>;
    Step* group = NewStep(name, branch ? Step::kBranchGroup : Step::kAlternativeGroup);
    for (Step* step : options) {
      auto* option = new Option(name + "." + step->GetName(), route_);
      Model().AppendToList(option);
      option->SetFirstStep(step);
      option->SetLastStep(step);
      option->SetGroupStep(group);
      // Overwrites the link that appending to the route made. Without this, C would lead to D, its
      // sibling option, instead of to AG.
      step->SetNextStep(after);
      if constexpr (std::is_same_v<Option, BranchOption>) {
        step->SetBranchOption(option);
        group->AddBranchGroup(option);
      } else {
        step->SetAlternativeOption(option);
        group->AddAlternativeGroup(option);
      }
    }
    // AG is built with a null predecessor, because C and D get their links to it when BG is built.
    if (before != nullptr) before->SetNextStep(group);
    group->SetNextStep(after);
    return group;
  }
  Lot LotOn(const Step* step) const { return LotAt(route_->GetId(), step->GetId()); }
  static Lot LotAt(int route_id, int step_id) {
    return Lot(0, route_id, step_id, 0, 25, 0, 0, "L1", "P");
  }
  EquipmentGroup* NewGroup(const std::string& name) {
    auto* group = new EquipmentGroup(nullptr, nullptr, name);
    Model().AddEquipmentGroup(group);
    return group;
  }

  // Constructed before SetUp resets and fills the model, so its answers have to come from reading
  // the model at call time.
  RouteNavigator navigator_{Model()};
  Route* route_ = nullptr;
  Step *a_, *bg_, *c_, *d_, *ag_, *f1_, *f2_, *h_;
};

TEST_F(RouteNavigatorTest, StepsAheadFollowTheLinksThroughGroups) {
  // A group counts as one step, since the walk follows the group step's own link and does not
  // enter an option: A +2 goes BG, AG, and A +3 reaches H. From inside an option the walk leaves
  // the group, so C +1 is AG.
  const struct {
    Step* from;
    int n;
    Step* expected;  // null: none
  } cases[] = {
      {a_, 1, bg_},  {a_, 2, ag_},    {a_, 3, h_},   {a_, 4, nullptr},
      {c_, 1, ag_},  {d_, 2, h_},     {bg_, 1, ag_}, {f2_, 1, h_},
      {h_, 1, nullptr}, {h_, 2, nullptr},
  };
  for (const auto& c : cases) {
    const Lot lot = LotOn(c.from);
    const std::string label = c.from->GetName() + " +" + std::to_string(c.n);
    EXPECT_EQ(navigator_.FindStepAhead(&lot, c.n), c.expected) << label;
    EXPECT_EQ(navigator_.GetNextStepId(&lot, c.n), c.expected ? c.expected->GetId() : -1) << label;
    EXPECT_EQ(navigator_.GetNextStepName(&lot, c.n), c.expected ? c.expected->GetName() : "")
        << label;
    EXPECT_EQ(navigator_.GetStageAheadName(&lot, c.n),
              c.expected ? "ST_" + c.expected->GetName() : "")
        << label;
  }
}

// Lookaheads 0 and -5 are reported but still answered as 1, so the lot at A gets BG. Comparing the
// whole output proves that the message is printed once, not again by a nested lookup.
TEST_F(RouteNavigatorTest, LookaheadBelowOnePrintsOnceAndCountsAsOne) {
  const Lot lot = LotOn(a_);
  const struct {
    int n;
    bool stage;
    const char* message;
  } cases[] = {
      {0, false, "Get Next Step but given invalid future lookahead\n"},
      {-5, false, "Get Next Step but given invalid future lookahead\n"},
      {0, true, "Get Stage but given invalid future lookahead\n"},
  };
  for (const auto& c : cases) {
    testing::internal::CaptureStdout();
    if (c.stage) {
      EXPECT_EQ(navigator_.GetStageAheadName(&lot, c.n), "ST_BG");
    } else {
      EXPECT_EQ(navigator_.GetNextStepId(&lot, c.n), bg_->GetId());
    }
    EXPECT_EQ(testing::internal::GetCapturedStdout(), c.message) << c.n;
  }
  testing::internal::CaptureStdout();
  EXPECT_EQ(navigator_.GetNextStepStageName(&lot), "ST_BG");
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
}

TEST_F(RouteNavigatorTest, MissingPositionsGiveNoStepAndAnEmptySlotEntersTheRoute) {
  // A step id inside the vector whose slot is empty: the lot enters at the
  // route's entry step, here the first step A.
  Step unregistered("U", route_);
  NewStep("LATER", Step::kInRoute);  // grows the vector past U's id
  ASSERT_EQ(Model().GetStep(unregistered.GetId()), nullptr);
  const Lot in_empty_slot = LotAt(route_->GetId(), unregistered.GetId());
  // Entering the route uses up one step of the lookahead: 1 gives A itself and 2 gives BG.
  EXPECT_EQ(navigator_.GetNextStepId(&in_empty_slot, 1), a_->GetId());
  EXPECT_EQ(navigator_.GetNextStepId(&in_empty_slot, 2), bg_->GetId());

  const Lot step_out_of_range = LotAt(route_->GetId(), 100000);
  const Lot route_out_of_range = LotAt(99, a_->GetId());
  // These lookups stay silent on a null lot or an id out of range, unlike GetStepAheadEquipment,
  // which prints a message for the ids.
  testing::internal::CaptureStdout();
  EXPECT_EQ(navigator_.GetNextStepId(nullptr, 1), -1);
  EXPECT_EQ(navigator_.GetNextStepId(&step_out_of_range, 1), -1);
  EXPECT_EQ(navigator_.GetNextStepName(&route_out_of_range, 1), "");
  EXPECT_EQ(navigator_.GetNextStepGroupName(nullptr), "");
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
}

TEST_F(RouteNavigatorTest, LoopedLinksEndTheWalk) {
  h_->SetNextStep(a_);  // data closed the route into a loop
  const Lot lot = LotOn(a_);
  // Four steps from A are BG, AG, H and A again, so passing the start once is allowed. A lookahead
  // far longer than the route gives -1 instead of some step of the loop.
  EXPECT_EQ(navigator_.GetNextStepId(&lot, 4), a_->GetId());
  EXPECT_EQ(navigator_.GetNextStepId(&lot, 1000000), -1);
}

TEST_F(RouteNavigatorTest, ARouteWithoutStepsEndsTheRun) {
  auto* empty = new Route("EMPTY", nullptr);
  Model().AddRoute(empty);
  // Registered in the model but not appended to its route, so both of the lot's ids resolve and
  // the lookup gets as far as the empty route.
  auto* orphan = new Step("O", empty);
  Model().AddStep(orphan);
  const Lot lot = LotAt(empty->GetId(), orphan->GetId());
  testing::internal::CaptureStdout();
  EXPECT_THROW(navigator_.GetNextStepId(&lot, 1), RunStop);
  EXPECT_NE(testing::internal::GetCapturedStdout().find("EMPTY has no steps "), std::string::npos);
}

TEST_F(RouteNavigatorTest, StepNamesAreThoseOfTheOutermostGroupStep) {
  // Builds the chain C, HEAD, OUTER, so the name lookup has to climb two levels. A has no group
  // step and keeps its own name.
  Step* head = NewStep("HEAD", Step::kOutsideRoute);
  Step* outer = NewStep("OUTER", Step::kOutsideRoute);
  head->SetGroupStep(outer);
  c_->SetGroupStep(head);
  const Lot lot = LotOn(c_);
  EXPECT_EQ(navigator_.GetStepName(c_->GetId()), "OUTER");
  EXPECT_EQ(navigator_.GetStepName(a_->GetId()), "A");
  EXPECT_EQ(navigator_.GetStepName(-1), "");
  EXPECT_EQ(navigator_.GetLotStepName(&lot), "OUTER");
  EXPECT_EQ(navigator_.GetLotStepName(nullptr), "");
  EXPECT_EQ(navigator_.GetNextStepName(&lot, 1), "AG");  // the step's own name
}

TEST_F(RouteNavigatorTest, EquipmentOfTheStepAhead) {
  EquipmentGroup* g_a = NewGroup("GA");
  EquipmentGroup* g_bg = NewGroup("GBG");
  EquipmentGroup* g_s1 = NewGroup("GS1");
  EquipmentGroup* g_s2 = NewGroup("GS2");
  Equipment e1("E1"), e2("E2"), e3("E3"), e4("E4");
  GroupTable state;
  state.groups_ = {{g_a->GetId(), {&e1, &e2}},
                  {g_bg->GetId(), {&e3}},
                  {g_s1->GetId(), {&e4}},
                  {g_s2->GetId(), {&e2, &e3}}};
  a_->SetEquipmentGroup(g_a);
  bg_->SetEquipmentGroup(g_bg);
  // A sub-step listing its own sub-steps is run by their groups' equipment.
  Step* s1 = NewStep("S1", Step::kSubStep);
  Step* s2 = NewStep("S2", Step::kSubStep);
  s1->SetEquipmentGroup(g_s1);
  s2->SetEquipmentGroup(g_s2);
  // As a sub-step, AG is run by the groups of S1 and S2, in that order: E4 from GS1, then E2 and
  // E3 from GS2.
  ag_->SetStepType(Step::kSubStep);
  ag_->AddSubStep(s1);
  ag_->AddSubStep(s2);
  const Lot lot = LotOn(a_);

  // Here 0 and -3 mean the lot's own step, not the next one as in GetNextStepId. Four steps from A
  // lie past H, which gives kNoStep and an empty list.
  const struct {
    int n;
    int id;
    std::vector<Equipment*> equipment;
  } cases[] = {
      {0, a_->GetId(), {&e1, &e2}},
      {-3, a_->GetId(), {&e1, &e2}},
      {1, bg_->GetId(), {&e3}},
      {2, ag_->GetId(), {&e4, &e2, &e3}},
      {4, RouteNavigator::kNoStep, {}},
  };
  for (const auto& c : cases) {
    std::vector<Equipment*> out;
    EXPECT_EQ(navigator_.GetStepAheadEquipment(&lot, c.n, out, state), c.id) << c.n;
    EXPECT_EQ(out, c.equipment) << c.n;
  }
  // A sub-step without sub-steps of its own is run by its own group.
  const Lot on_sub_step = LotAt(route_->GetId(), s1->GetId());
  std::vector<Equipment*> own;
  EXPECT_EQ(navigator_.GetStepAheadEquipment(&on_sub_step, 0, own, state), s1->GetId());
  EXPECT_EQ(own, (std::vector<Equipment*>{&e4}));
  std::vector<Equipment*> out;
  navigator_.GetLotStepEquipment(&lot, out, state);
  EXPECT_EQ(out, (std::vector<Equipment*>{&e1, &e2}));
  std::vector<int> ids;
  // The step's type decides: AG has S1 and S2 attached, yet adds no ids while it is a sub-step.
  navigator_.GetSubStepIds(ag_->GetId(), ids);  // a sub-step lists none
  EXPECT_TRUE(ids.empty());
}

TEST_F(RouteNavigatorTest, StepAheadEquipmentReportsIdsOutOfRange) {
  GroupTable state;
  const Lot route_out = LotAt(99, a_->GetId());
  const Lot step_out = LotAt(route_->GetId(), 100000);
  const struct {
    const Lot* lot;
    const char* message;
  } cases[] = {
      {nullptr, ""},
      {&route_out, "Route Not Found "},
      {&step_out, "Step Not Found 100000\n"},
  };
  for (const auto& c : cases) {
    std::vector<Equipment*> out;
    testing::internal::CaptureStdout();
    EXPECT_EQ(navigator_.GetStepAheadEquipment(c.lot, 1, out, state), RouteNavigator::kNoStep);
    const std::string printed = testing::internal::GetCapturedStdout();
    // Searching backwards from position 0 can match only at the start, so this is a prefix test
    // and the text after the message may vary.
    EXPECT_EQ(printed.rfind(c.message, 0), 0u) << printed;
    EXPECT_TRUE(out.empty());
  }
}

TEST_F(RouteNavigatorTest, SubStepIdsOfAMainStep) {
  Step* s1 = NewStep("S1", Step::kSubStep);
  Step* s2 = NewStep("S2", Step::kSubStep);
  a_->AddSubStep(s1);
  a_->AddSubStep(s2);
  // The 7 shows that ids are appended to what the vector already holds. An unknown step id then
  // adds nothing.
  std::vector<int> ids{7};
  navigator_.GetSubStepIds(a_->GetId(), ids);
  EXPECT_EQ(ids, (std::vector<int>{7, s1->GetId(), s2->GetId()}));
  navigator_.GetSubStepIds(-1, ids);
  EXPECT_EQ(ids.size(), 3u);
}

TEST_F(RouteNavigatorTest, DistanceToTheEndOfTheRoute) {
  c_->SetMaskLayer(5);  // also becomes the route's last mask layer
  // Replaces the 5 that came from C, so a lot on C has 12 - 5 = 7 layers left.
  route_->SetLastMaskLayer(12);
  const Lot on_c = LotOn(c_);
  const Lot on_a = LotOn(a_);
  // The layer answers can do without the step: nothing is subtracted and all 12 remain. The step
  // count needs both route and step, and gives -1 when either is unknown.
  const Lot no_step = LotAt(route_->GetId(), 100000);
  const Lot no_route = LotAt(99, 100000);
  // C is at position 1, so 6 - 1 = 5 steps remain, with C itself counted.
  const struct {
    const Lot* lot;
    int last_mask_layer;
    int remaining_layers;
    int remaining_steps;
  } cases[] = {
      {&on_c, 12, 7, route_->GetStepCount() - c_->GetPosition()},
      {&on_a, 12, 12 - a_->GetMaskLayer(), route_->GetStepCount()},
      {&no_step, 12, 12, -1},
      {&no_route, 0, 0, -1},
      {nullptr, 0, 0, -1},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(navigator_.GetRouteLastMaskLayer(c.lot), c.last_mask_layer);
    EXPECT_EQ(navigator_.GetRemainingMaskLayers(c.lot), c.remaining_layers);
    EXPECT_EQ(navigator_.GetRemainingStepCount(c.lot), c.remaining_steps);
  }
  EXPECT_EQ(route_->GetStepCount(), 6);
  EXPECT_EQ(navigator_.GetRemainingStepCount(&on_a), 6);  // position 0
}

}  // namespace

}  // namespace route_navigator_test
