/*
 * Exercises a route as an ordered chain of steps: appending, walking, comparing places, and the
 * workload and parameter values kept on it. A step names its route when it is built but joins it
 * through AddStep, which sets its position and links, so it matters whether group and sub-step
 * relations are made before or after that call. Walking a route without steps ends the run, and
 * StopOutput turns that into a code and a text to compare.
 */
#include "model/Route.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "kernel/RunStop.h"
#include "model/EquipmentGroup.h"
#include "model/ModelData.h"
#include "model/Step.h"

namespace route_test {

namespace {

class RouteTest : public ::testing::Test {
 protected:
  void SetUp() override { ModelData::ResetForTests(); }

  // Makes steps S0.. on the route (not yet appended).
  std::vector<Step*> MakeSteps(Route& route, int count) {
    std::vector<Step*> steps;
    for (int i = 0; i < count; ++i) {
      // Steps are held by pointer, so they keep their addresses when owned_ grows. As a fixture
      // member, owned_ also outlives the routes local to a test body.
      owned_.push_back(std::make_unique<Step>("S" + std::to_string(i), &route));
      steps.push_back(owned_.back().get());
    }
    return steps;
  }

  std::vector<std::unique_ptr<Step>> owned_;
};

// Runs the call, expects the run to end with the failure code, and returns
// what was printed.
template <class Call>
std::string StopOutput(Call call) {
  testing::internal::CaptureStdout();
  // Stays -1 when the call returns without stopping the run.
  int code = -1;
  try {
    call();
  } catch (const RunStop& stop) {
    code = stop.code();
  }
  // Fetched after the catch, so a stopped call leaves no capture open. The empty-route test
  // captures twice in a row and depends on this.
  std::string printed = testing::internal::GetCapturedStdout();
  EXPECT_EQ(code, EXIT_CODE_FAILURE);
  return printed;
}

TEST_F(RouteTest, AddStepGivesPositionsAndLinks) {
  Route route("R", nullptr);
  std::vector<Step*> s = MakeSteps(route, 3);
  for (Step* step : s) EXPECT_TRUE(route.AddStep(step));

  EXPECT_EQ(route.GetStepCount(), 3);
  EXPECT_EQ(route.GetFirstStep(), s[0]);
  EXPECT_EQ(route.GetLastStep(), s[2]);
  const struct {
    Step* step;
    int position;
    Step* previous;
    Step* next;
  } cases[] = {{s[0], 0, nullptr, s[1]}, {s[1], 1, s[0], s[2]}, {s[2], 2, s[1], nullptr}};
  for (const auto& c : cases) {
    EXPECT_EQ(c.step->GetPosition(), c.position) << c.step->GetName();
    EXPECT_EQ(c.step->GetPreviousStep(), c.previous) << c.step->GetName();
    EXPECT_EQ(c.step->GetNextStep(), c.next) << c.step->GetName();
    EXPECT_TRUE(route.HasStep(c.step));
  }
  EXPECT_EQ(route.GetStepMap(),
            (std::map<int, Step*>{{s[0]->GetId(), s[0]}, {s[1]->GetId(), s[1]},
                                  {s[2]->GetId(), s[2]}}));
}

TEST_F(RouteTest, AStepIsAppendedOnce) {
  // A second append would link S0 after S1 while S0 still leads to S1.
  Route route("R", nullptr);
  std::vector<Step*> s = MakeSteps(route, 2);
  route.AddStep(s[0]);
  route.AddStep(s[1]);
  // A refused append returns false and leaves the count, positions and links as they were.
  EXPECT_FALSE(route.AddStep(s[0]));
  EXPECT_FALSE(route.AddStep(nullptr));
  EXPECT_EQ(route.GetStepCount(), 2);
  EXPECT_EQ(s[0]->GetPosition(), 0);
  EXPECT_EQ(s[0]->GetPreviousStep(), nullptr);
  EXPECT_EQ(s[1]->GetNextStep(), nullptr);
}

TEST_F(RouteTest, SubStepsAndGroupStepsTakePositionsFromTheirSteps) {
  Route route("R", nullptr);
  std::vector<Step*> s = MakeSteps(route, 3);
  Step early_sub("SUB1", &route);
  Step late_sub("SUB2", &route);
  Step group("G", &route);
  // One sub-step is attached before its main step is appended and one after, so position 0 has to
  // arrive by two paths: through AddStep and through AddSubStep.
  s[0]->AddSubStep(&early_sub);
  s[1]->SetGroupStep(&group);
  s[2]->SetGroupStep(&group);
  for (Step* step : s) route.AddStep(step);
  s[0]->AddSubStep(&late_sub);  // after its main step was appended

  EXPECT_EQ(early_sub.GetPosition(), 0);
  EXPECT_EQ(late_sub.GetPosition(), 0);
  EXPECT_EQ(group.GetPosition(), 1);  // its first member's, not changed by the second
  EXPECT_FALSE(route.HasStep(&group));
}

TEST_F(RouteTest, GetNextStepWalksFromTheFirstStep) {
  Route route("R", nullptr);
  std::vector<Step*> s = MakeSteps(route, 2);
  for (Step* step : s) route.AddStep(step);
  // Null asks for the start of the walk, and the last step answers null instead of wrapping round,
  // so a caller can loop until null.
  EXPECT_EQ(route.GetNextStep(nullptr), s[0]);
  EXPECT_EQ(route.GetNextStep(s[0]), s[1]);
  EXPECT_EQ(route.GetNextStep(s[1]), nullptr);
}

TEST_F(RouteTest, AnEmptyRouteEndsTheRunWhenWalked) {
  Route empty("EMPTY_ROUTE", nullptr);
  // Both steps belong to the empty route, so the comparison is not settled by the rule for
  // different routes and reaches the walk.
  Step a("A", &empty);
  Step b("B", &empty);
  EXPECT_EQ(empty.GetFirstStep(), nullptr);
  EXPECT_EQ(empty.GetLastStep(), nullptr);
  EXPECT_EQ(StopOutput([&] { empty.GetNextStep(nullptr); }), "EMPTY_ROUTE has no steps \n");
  EXPECT_EQ(StopOutput([&] { empty.IsStepBefore(&a, &b); }), "EMPTY_ROUTE has no steps \n");
}

TEST_F(RouteTest, IsStepBeforeMeasuresAgainstTheSuccessor) {
  // S0 S1 S2 S3 S4; S2 and S3 are members of G, G of OUTER (both take S2's
  // position 2).
  Route route("R", nullptr);
  std::vector<Step*> s = MakeSteps(route, 5);
  Step group("G", &route);
  Step outer("OUTER", &route);
  group.SetGroupStep(&outer);
  s[2]->SetGroupStep(&group);
  s[3]->SetGroupStep(&group);
  for (Step* step : s) route.AddStep(step);
  ASSERT_EQ(outer.GetPosition(), -1);  // only direct group steps take positions
  // At 2, OUTER lies below S3's position 3, so position alone would answer true for S2. The
  // expected false comes from OUTER being the outermost group above S3, while the inner G, also at
  // 2, still answers true.
  outer.SetPosition(2);

  Route other("OTHER", nullptr);  // has no steps: never looked at
  Step foreign("F", &other);

  // The answer is true when b's position is below that of a's successor. For S1 the successor S2
  // has position 2, so S0 at 0 and S1 at 1 pass and S2 does not. A last step has no successor, so
  // even S0 passes.
  const struct {
    const char* what;
    const Step* a;
    const Step* b;
    bool expected;
  } cases[] = {
      {"b before a's successor", s[1], s[0], true},
      {"b is a", s[1], s[1], true},
      {"b is a's successor", s[1], s[2], false},
      {"b after a's successor", s[0], s[4], false},
      {"a is the last step", s[4], s[4], true},
      {"a is the last step, b anywhere", s[4], s[0], true},
      {"b is a member before the successor", s[2], s[2], true},
      {"b is the outermost group above the successor", s[2], &outer, false},
      {"b is an inner group above the successor", s[2], &group, true},
      {"null a", nullptr, s[0], false},
      {"null b", s[0], nullptr, false},
      {"different routes", s[0], &foreign, false},
      {"different routes, the other one empty", &foreign, s[0], false},
  };
  for (const auto& c : cases) EXPECT_EQ(route.IsStepBefore(c.a, c.b), c.expected) << c.what;
}

TEST_F(RouteTest, GroupWorkloadAddsUp) {
  Route route("R", nullptr);
  EquipmentGroup g1(nullptr, nullptr, "G1");
  EquipmentGroup g2(nullptr, nullptr, "G2");
  route.AddGroupTime(&g1, 10);
  route.AddGroupTime(&g1, 5);
  route.AddGroupTime(nullptr, 7);  // a step without a group has no workload entry
  EXPECT_EQ(route.GetGroupTime(&g1), 15);
  EXPECT_EQ(route.GetGroupTime(&g2), 0.0);
  // Reading G2 above gave 0.0 without leaving an entry for it in the map.
  EXPECT_EQ(route.GetGroupTimes(), (Route::GroupTimes{{&g1, 15.0}}));
}

TEST_F(RouteTest, ParamsReadZeroOutsideTheVector) {
  Route route("R", nullptr);
  route.SetParams({1.5, 2.5});
  // Two values fill indexes 0 and 1, so 2 is the first index past the end.
  EXPECT_EQ(route.GetParam(1), 2.5);
  EXPECT_EQ(route.GetParam(2), 0.0);
  EXPECT_EQ(route.GetParam(-1), 0.0);
}

}  // namespace

}  // namespace route_test
