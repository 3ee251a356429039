#include "model/RouteStretch.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "HandBuiltRouteTest.h"
#include "kernel/RunStop.h"
#include "model/AlternativeOption.h"
#include "model/BranchOption.h"
#include "model/Route.h"
#include "model/Step.h"

namespace route_stretch_test {

namespace {

using Steps = std::vector<Step*>;

class RouteStretchTest : public HandBuiltRouteTest {};

TEST_F(RouteStretchTest, CoveredStepsFollowPositionsAndTheFirstBranchOption) {
  // R1 = A, B (sub-steps S1, S2 sharing one position), a branch group
  // {O1: C | O2: D}, E, F.
  Route* r1 = NewRoute("R1");
  Step* a = AddRouteStep(r1, "A");
  Step* s1 = AddRouteStep(r1, "B", "S1");
  Step* s2 = AddRouteStep(r1, "B", "S2");
  Step* c = AddRouteStep(r1, "C");
  Step* d = AddRouteStep(r1, "D");
  Step* e = AddRouteStep(r1, "E");
  Step* f = AddRouteStep(r1, "F");
  s2->SetPosition(s1->GetPosition());
  Step* branch = Group<BranchOption>(r1, "BG", s2, {{c}, {d}}, e);
  branch->SetPosition(c->GetPosition());
  // R2 = P, Q, R with R leading back to Q.
  Route* r2 = NewRoute("R2");
  Step* p = AddRouteStep(r2, "P");
  Step* q = AddRouteStep(r2, "Q");
  Step* r = AddRouteStep(r2, "R");
  r->SetNextStep(q);

  const struct {
    const char* label;
    Route* route;
    Step* start;
    Step* end;
    Steps covered;
  } cases[] = {
      {"two sub-steps of one position", r1, s1, s2, {s1, s2}},
      {"a stretch ending before the branch", r1, a, s2, {a, s1, s2}},
      {"across a branch: its first option, not the branch step", r1, a, e, {a, s1, s2, c, e}},
      {"start and end the same step", r1, f, f, {f}},
      {"up to the route's last step", r1, e, f, {e, f}},
      {"links that loop end the walk", r2, p, r, {p, q, r}},
  };
  for (const auto& test : cases) {
    SCOPED_TRACE(test.label);
    EXPECT_EQ(CollectCoveredSteps(test.route, test.start, test.end), test.covered);
  }
}

TEST_F(RouteStretchTest, AlternativeStepsAreTheNamesakesInEveryOption) {
  // R1 = A, an alternative group {X: F, G | Y: H | Z: F, G}, K. Every route
  // step here has the sub-step name DEFAULT_NO_VALUE: only its head step
  // tells F from H.
  Route* r1 = NewRoute("R1");
  Step* a = AddRouteStep(r1, "A");
  Step* fx = AddRouteStep(r1, "F");
  Step* gx = AddRouteStep(r1, "G");
  Step* hy = AddRouteStep(r1, "H");
  Step* fz = AddRouteStep(r1, "F");
  Step* gz = AddRouteStep(r1, "G");
  Step* k = AddRouteStep(r1, "K");
  Group<AlternativeOption>(r1, "AG", a, {{fx, gx}, {hy}, {fz, gz}}, k);
  Step* alternative_of_fz = NewStep("1", r1, Step::kSubStep);
  alternative_of_fz->SetGroupStep(fz);

  const struct {
    const char* label;
    Step* step;
    Steps found;
  } cases[] = {
      {"a step in no option", a, {a}},
      {"the step behind the group", k, {k}},
      {"the second of three options lacks the name", fx, {fx, fz}},
      {"found from the last option, later in its run", gz, {gx, gz}},
      {"the only option with the name", hy, {hy}},
      {"an alternative step stands for its route step", alternative_of_fz, {fx, fz}},
  };
  for (const auto& test : cases) {
    SCOPED_TRACE(test.label);
    EXPECT_EQ(CollectAlternativeSteps(test.step), test.found);
  }
  // A stretch across the group follows its first option, as across a branch
  // group; one that ends before the group does not take the group step.
  EXPECT_EQ(CollectCoveredSteps(r1, a, k), (Steps{a, fx, gx, k}));
  EXPECT_EQ(CollectCoveredSteps(r1, a, a), (Steps{a}));
}

TEST_F(RouteStretchTest, AlternativeStepsSkipOptionsOutOfOrderAndStopAtAGroupInside) {
  // R1 = an alternative group {X: F, G | Y: F, G}, K; option Y's first step
  // is its G, which lies after its last step F.
  Route* r1 = NewRoute("R1");
  Step* fx = AddRouteStep(r1, "F");
  Step* gx = AddRouteStep(r1, "G");
  Step* fy = AddRouteStep(r1, "F");
  Step* gy = AddRouteStep(r1, "G");
  Step* k = AddRouteStep(r1, "K");
  Step* group = Group<AlternativeOption>(r1, "AG", nullptr, {{fx, gx}, {fy, gy}}, k);
  AlternativeOption* y = group->ViewAlternativeGroups()[1];
  y->SetFirstStep(gy);
  y->SetLastStep(fy);
  EXPECT_EQ(CollectAlternativeSteps(fx), (Steps{fx}));

  // Option X's run reaches a branch group step before the name is met.
  Step* branch = NewStep("BG", r1, Step::kBranchGroup);
  fx->SetNextStep(branch);
  testing::internal::CaptureStdout();
  int code = -1;
  try {
    CollectAlternativeSteps(gx);
  } catch (const RunStop& stop) {
    code = stop.code();
  }
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "in vague alternative option\n");
  EXPECT_EQ(code, EXIT_CODE_FAILURE);
}

}  // namespace

}  // namespace route_stretch_test
