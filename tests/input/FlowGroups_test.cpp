#include "input/FlowGroups.h"

#include <gtest/gtest.h>

#include <string>

#include "model/BranchOption.h"
#include "model/ModelData.h"
#include "model/Route.h"
#include "model/Step.h"

namespace flow_groups_test {

namespace {

class FlowGroupsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ModelData::ResetForTests();
    route_ = new Route("R1", nullptr);
    model_.AddRoute(route_);
  }
  void TearDown() override { ModelData::ResetForTests(); }

  Step* NewStep(const std::string& name, int type) {
    auto* step = new Step(name, route_);
    model_.AddStep(step);
    model_.AppendToList(step);
    step->SetStepType(type);
    return step;
  }
  BranchOption* NewOption(const std::string& name, Step* first, Step* last) {
    auto* option = new BranchOption(name, route_);
    model_.AppendToList(option);
    option->SetFirstStep(first);
    option->SetLastStep(last);
    first->SetBranchOption(option);
    last->SetBranchOption(option);
    return option;
  }

  ModelData& model_ = *ModelData::GetInstance();
  Route* route_ = nullptr;
};

TEST_F(FlowGroupsTest, RunsThatLoopBackOnThemselvesEndTheWalks) {
  // Group G (option L: a, b) follows group H (option O: c, d); the steps of
  // each option lead to each other in a circle.
  Step* g = NewStep("G", Step::kBranchGroup);
  Step* h = NewStep("H", Step::kBranchGroup);
  Step* a = NewStep("a", Step::kInRoute);
  Step* b = NewStep("b", Step::kInRoute);
  Step* c = NewStep("c", Step::kInRoute);
  Step* d = NewStep("d", Step::kInRoute);
  BranchOption* l = NewOption("L", a, b);
  BranchOption* o = NewOption("O", c, d);
  a->SetNextStep(b);
  b->SetNextStep(a);
  c->SetNextStep(d);
  d->SetNextStep(c);
  a->SetPreviousStep(h);

  FlowGroups<BranchOption> groups(model_);
  ASSERT_TRUE(groups.AddOption(h, o, 1));
  ASSERT_TRUE(groups.AddOption(g, l, 1));
  EXPECT_FALSE(groups.AddOption(g, l, 1));
  groups.CompleteAll();  // G first (the lower id), then H

  // L's run has no step behind it; O's run ends at d, which leads to G.
  EXPECT_EQ(g->GetPreviousStep(), h);
  EXPECT_EQ(g->GetNextStep(), nullptr);
  EXPECT_EQ(b->GetNextStep(), nullptr);
  EXPECT_EQ(d->GetNextStep(), g);
  EXPECT_EQ(h->GetNextStep(), g);
  EXPECT_EQ(a->GetPreviousStep(), h);
}

}  // namespace

}  // namespace flow_groups_test
