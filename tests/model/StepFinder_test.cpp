#include "model/StepFinder.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <type_traits>
#include <vector>

#include "kernel/RunStop.h"
#include "model/AlternativeOption.h"
#include "model/BranchOption.h"
#include "model/ModelData.h"
#include "model/Route.h"
#include "model/Step.h"
#include "model/StepNameIndex.h"
#include "HandBuiltRouteTest.h"

namespace step_finder_test {

namespace {

// StepNameIndex must answer every case as FindStep and FindEndStep do.
class StepFinderTest : public HandBuiltRouteTest {};

// R1 = A, B (sub-steps S1, S2), a branch group {O1: C | O2: D}, an
// alternative group {X: F | Y: F}, then H; and a step K whose head step lists
// an alternative step before its route step.
TEST_F(StepFinderTest, FindsStepsThroughBranchAndAlternativeGroups) {
  Route* r1 = NewRoute("R1");
  Step* a = AddRouteStep(r1, "A");
  Step* s1 = AddRouteStep(r1, "B", "S1");
  Step* s2 = AddRouteStep(r1, "B", "S2");
  Step* c = AddRouteStep(r1, "C");
  Step* d = AddRouteStep(r1, "D");
  Step* fx = AddRouteStep(r1, "F");
  Step* fy = AddRouteStep(r1, "F");
  Step* h = AddRouteStep(r1, "H");
  Step* k_alternative = NewStep("KA", r1, Step::kSubStep);
  k_alternative->SetGroupStep(Head(r1, "K"));
  Step* k = AddRouteStep(r1, "K");
  Step* alternatives = Group<AlternativeOption>(r1, "AG", nullptr, {{fx}, {fy}}, h);
  Group<BranchOption>(r1, "BG", s2, {{c}, {d}}, alternatives);
  Route* r2 = NewRoute("R2");
  AddRouteStep(r2, "Q");

  const struct {
    const char* label;
    const char* step;
    std::string sub_step;
    Step* first;  // FindStep
    Step* last;   // FindEndStep
  } cases[] = {
      {"step without sub-steps", "A", kNoSubStep, a, a},
      {"no sub-step: first or last sub-step", "B", kNoSubStep, s1, s2},
      {"named sub-step", "B", "S2", s2, s2},
      {"unknown sub-step", "B", "X", nullptr, nullptr},
      {"first branch option", "C", kNoSubStep, c, c},
      {"second branch option", "D", kNoSubStep, d, d},
      {"step in both alternative options", "F", kNoSubStep, fx, fy},
      {"after both groups", "H", kNoSubStep, h, h},
      {"first member an alternative step", "K", kNoSubStep, Head(r1, "K"), k},
      {"named alternative step", "K", "KA", nullptr, nullptr},
      {"step of another route", "Q", kNoSubStep, nullptr, nullptr},
      {"unknown step", "Z", kNoSubStep, nullptr, nullptr},
  };
  StepNameIndex index;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    EXPECT_EQ(FindStep(r1, c.step, c.sub_step), c.first);
    EXPECT_EQ(FindEndStep(r1, c.step, c.sub_step), c.last);
    EXPECT_EQ(index.FindStep(r1, c.step, c.sub_step), c.first);
    EXPECT_EQ(index.FindEndStep(r1, c.step, c.sub_step), c.last);
  }
  EXPECT_EQ(FindStep(nullptr, "A", kNoSubStep), nullptr);
  EXPECT_EQ(index.FindStep(nullptr, "A", kNoSubStep), nullptr);
  EXPECT_EQ(index.FindStep(r2, "Q", kNoSubStep), r2->GetFirstStep());
}

// A route may open with a group: the walk starts at the group step, so the
// steps of its later options are found as those of its first.
TEST_F(StepFinderTest, ARouteOpeningWithAGroupIsWalkedThroughEveryOption) {
  for (const bool branch : {true, false}) {
    SCOPED_TRACE(branch ? "branch group" : "alternative group");
    Route* route = NewRoute(branch ? "RB" : "RA");
    Step* o1 = AddRouteStep(route, "O1");
    Step* o2 = AddRouteStep(route, "O2");
    Step* after = AddRouteStep(route, "AFTER");
    if (branch) {
      Group<BranchOption>(route, "G", nullptr, {{o1}, {o2}}, after);
    } else {
      Group<AlternativeOption>(route, "G", nullptr, {{o1}, {o2}}, after);
    }
    StepNameIndex index;
    for (const auto& [name, step] : {std::pair{"O1", o1}, {"O2", o2}, {"AFTER", after}}) {
      SCOPED_TRACE(name);
      EXPECT_EQ(FindStep(route, name, kNoSubStep), step);
      EXPECT_EQ(FindEndStep(route, name, kNoSubStep), step);
      EXPECT_EQ(index.FindStep(route, name, kNoSubStep), step);
    }
  }
}

// Entering a group replaces the options still pending of its kind: when the
// second option of BG1 starts with the group step BG2, BG1's third option is
// never walked.
TEST_F(StepFinderTest, EnteringAGroupDropsTheOptionsPendingOfItsKind) {
  Route* route = NewRoute("R1");
  Step* a = AddRouteStep(route, "A");
  Step* n = AddRouteStep(route, "N");
  Step* m = AddRouteStep(route, "M");
  Step* q = AddRouteStep(route, "Q");
  Step* z = AddRouteStep(route, "Z");
  Step* inner = Group<BranchOption>(route, "BG2", nullptr, {{m}}, z);
  Step* outer = Group<BranchOption>(route, "BG1", a, {{n}, {m}, {q}}, z);
  outer->ViewBranchGroups()[1]->SetFirstStep(inner);

  EXPECT_EQ(FindStep(route, "M", kNoSubStep), m);
  EXPECT_EQ(FindStep(route, "Z", kNoSubStep), z);
  EXPECT_EQ(FindStep(route, "Q", kNoSubStep), nullptr);
  StepNameIndex index;
  EXPECT_EQ(index.FindStep(route, "M", kNoSubStep), m);
  EXPECT_EQ(index.FindStep(route, "Z", kNoSubStep), z);
  EXPECT_EQ(index.FindStep(route, "Q", kNoSubStep), nullptr);
}

// Links closed into a loop (a group that leads back to itself, or a plain
// step that does) end the search with null instead of hanging it.
TEST_F(StepFinderTest, LoopedLinksEndTheSearch) {
  Route* group_loop = NewRoute("R1");
  Step* a = AddRouteStep(group_loop, "A");
  Step* b = AddRouteStep(group_loop, "B");
  Step* group = Group<BranchOption>(group_loop, "BG", a, {{b}}, nullptr);
  b->SetNextStep(group);
  EXPECT_EQ(FindStep(group_loop, "B", kNoSubStep), b);
  EXPECT_EQ(FindStep(group_loop, "Z", kNoSubStep), nullptr);
  StepNameIndex index;
  EXPECT_EQ(index.FindStep(group_loop, "B", kNoSubStep), b);
  EXPECT_EQ(index.FindStep(group_loop, "Z", kNoSubStep), nullptr);

  Route* step_loop = NewRoute("R2");
  Step* c = AddRouteStep(step_loop, "C");
  AddRouteStep(step_loop, "D")->SetNextStep(c);
  EXPECT_EQ(FindEndStep(step_loop, "Z", kNoSubStep), nullptr);
  EXPECT_EQ(index.FindEndStep(step_loop, "D", kNoSubStep), step_loop->GetLastStep());
}

TEST_F(StepFinderTest, RouteWithoutStepsEndsTheRun) {
  Route* route = NewRoute("R1");
  StepNameIndex index;
  const std::function<Step*()> finds[] = {
      [&] { return FindStep(route, "A", kNoSubStep); },
      [&] { return FindEndStep(route, "A", kNoSubStep); },
      [&] { return index.FindStep(route, "A", kNoSubStep); },
  };
  for (const auto& find : finds) {
    testing::internal::CaptureStdout();
    int code = -1;
    try {
      find();
    } catch (const RunStop& stop) {
      code = stop.code();
    }
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "R1 has no steps \n");
    EXPECT_EQ(code, EXIT_CODE_FAILURE);
  }
}

TEST_F(StepFinderTest, HeadStepsAreFoundPerRouteAndName) {
  Route* r1 = NewRoute("R1");
  Route* r2 = NewRoute("R2");
  AddRouteStep(r1, "A");
  Step* head = Head(r1, "A");
  EXPECT_EQ(Model().FindHeadStep(r1, "A"), head);
  EXPECT_EQ(Model().FindHeadStep(r1, "B"), nullptr);
  EXPECT_EQ(Model().FindHeadStep(r2, "A"), nullptr);
  EXPECT_EQ(Model().FindHeadStep(nullptr, "A"), nullptr);
}

}  // namespace

}  // namespace step_finder_test
