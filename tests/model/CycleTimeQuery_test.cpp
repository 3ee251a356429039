/*
 * Pins the cycle and lead time queries on a small model that SetUp builds anew in the shared
 * ModelData instance. Routes and steps are registered there first, and each lot then refers to
 * them by id alone, so the queries have to look them up. An unknown step id gives 0 or an empty
 * text and a line on standard output, which the tests capture; a route without steps throws
 * RunStop instead.
 */
#include "model/CycleTimeQuery.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kernel/RunStop.h"
#include "model/Lot.h"
#include "model/ModelData.h"
#include "model/Route.h"
#include "model/Step.h"

namespace cycle_time_query_test {

namespace {

// Route R1 with steps whose ODD is 100, 60, 30, 0; route R2 with one step.
class CycleTimeQueryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ModelData::ResetForTests();
    r1_ = NewRoute("R1");
    for (double odd : {100.0, 60.0, 30.0, 0.0}) s_.push_back(NewStep(r1_, odd));
    r2_ = NewRoute("R2");
    other_ = NewStep(r2_, 5.0);
  }
  void TearDown() override { ModelData::ResetForTests(); }

  static ModelData& Model() { return *ModelData::GetInstance(); }
  static Route* NewRoute(const std::string& name) {
    auto* route = new Route(name, nullptr);
    Model().AddRoute(route);
    return route;
  }
  static Step* NewStep(Route* route, double odd) {
    // The name is taken from the step count before the step is added, so R1 gets S0 to S3. The
    // step goes into both the store, for lookup by id, and the route.
    auto* step = new Step("S" + std::to_string(route->GetStepCount()), route);
    step->SetStepType(Step::kInRoute);
    step->SetOdd(odd);
    Model().AddStep(step);
    route->AddStep(step);
    return step;
  }
  static Lot LotOn(const Step* step, int64_t release_time = 0) {
    return Lot(0, step->GetRoute()->GetId(), step->GetId(), 0, 25, release_time, 0, "L1", "P");
  }

  CycleTimeQuery query_{Model()};
  Route* r1_ = nullptr;
  Route* r2_ = nullptr;
  std::vector<Step*> s_;
  Step* other_ = nullptr;
};

TEST_F(CycleTimeQueryTest, RemainingCycleTimeBetweenTwoSteps) {
  // The result is the first step's ODD minus the second's, cut toward zero: 1000 - 250.5 = 749.5
  // gives 749, and the reverse gives -749 rather than -750.
  s_[0]->SetOdd(1000.0);
  s_[1]->SetOdd(250.5);
  const int a = s_[0]->GetId();
  const int b = s_[1]->GetId();
  const struct {
    int from, to;
    double expected;
    std::string message;
  } cases[] = {
      {a, b, 749.0, ""},
      {b, a, -749.0, ""},
      {a, a, 0.0, ""},
      {a, other_->GetId(), 0.0,
       "GetRemainingCycleTimeToStep route different : " + std::to_string(a) + "," +
           std::to_string(other_->GetId()) + "\n"},
      {a, 100000, 0.0,
       "GetRemainingCycleTimeToStep step not found : " + std::to_string(a) + ",100000\n"},
      {-1, b, 0.0, "GetRemainingCycleTimeToStep step not found : -1," + std::to_string(b) + "\n"},
  };
  for (const auto& c : cases) {
    testing::internal::CaptureStdout();
    EXPECT_DOUBLE_EQ(query_.GetRemainingCycleTimeToStep(c.from, c.to), c.expected);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), c.message);
  }
}

TEST_F(CycleTimeQueryTest, CycleTimeAheadStopsOnceTheHorizonIsReached) {
  // Each hop adds the fall in ODD to the next step, and the walk goes on while the total is below
  // the horizon. The total may therefore pass it, as 40 + 30 = 70 does for 50.
  const struct {
    int on;
    double horizon;
    double expected;
  } cases[] = {
      {0, 50, 70},     // 40, then 30 more
      {0, 40, 40},     // reached at the first step ahead
      {0, 1000, 100},  // to the route's end
      {2, 50, 30},
      {3, 50, 0},  // the last step
  };
  for (const auto& c : cases) {
    const Lot lot = LotOn(s_[c.on]);
    EXPECT_DOUBLE_EQ(query_.GetCycleTimeAhead(&lot, c.horizon), c.expected)
        << c.on << " " << c.horizon;
  }
  EXPECT_DOUBLE_EQ(query_.GetCycleTimeAhead(nullptr, 50), 0.0);
  // Data closed the route into a loop: the walk ends after as many hops as
  // the store has step slots (the ODD falls back to 60 on each round).
  s_[3]->SetNextStep(s_[1]);
  // Measured from the first step's 100, no step of the loop lies more than 100 ahead, so a horizon
  // of 1e9 is out of reach and the hop limit has to end the walk.
  const Lot lot = LotOn(s_[0]);
  EXPECT_DOUBLE_EQ(query_.GetCycleTimeAhead(&lot, 1e9), 100);
}

TEST_F(CycleTimeQueryTest, OddOfTheLotsStepAndRoute) {
  // The remaining time is the step's own ODD, the route's time is the ODD of its first step, and
  // the step's part is the drop to the next step, such as 100 - 60 = 40.
  const struct {
    int on;
    double remaining, route, step_part;
    const char* text;
  } cases[] = {
      {0, 100, 100, 40, "100.000000"},
      {1, 60, 100, 30, "60.000000"},
      {3, 0, 100, 0, "0.000000"},
  };
  for (const auto& c : cases) {
    const Lot lot = LotOn(s_[c.on]);
    EXPECT_DOUBLE_EQ(query_.GetRemainingCycleTime(&lot), c.remaining) << c.on;
    EXPECT_DOUBLE_EQ(query_.GetRouteCycleTime(&lot), c.route) << c.on;
    EXPECT_DOUBLE_EQ(query_.GetStepRemainingCycleTime(&lot), c.step_part) << c.on;
    EXPECT_EQ(query_.GetLotOddText(&lot), c.text) << c.on;
  }
  s_[3]->SetOdd(12.5);  // the last step's own ODD is all its part
  const Lot last = LotOn(s_[3]);
  EXPECT_DOUBLE_EQ(query_.GetStepRemainingCycleTime(&last), 12.5);

  Lot unregistered = LotOn(s_[0]);
  unregistered.SetStepId(100000);
  testing::internal::CaptureStdout();
  EXPECT_DOUBLE_EQ(query_.GetRemainingCycleTime(&unregistered), 0.0);
  EXPECT_DOUBLE_EQ(query_.GetRouteCycleTime(&unregistered), 0.0);
  EXPECT_DOUBLE_EQ(query_.GetStepRemainingCycleTime(&unregistered), 0.0);
  EXPECT_EQ(query_.GetLotOddText(&unregistered), "");
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "GetRemainingCycleTimeToStep step not found : 100000\n"
            "GetRemainingCycleTimeToStep step not found : 100000\n"
            "GetRemainingCycleTimeToStep step not found : 100000\n");
}

TEST_F(CycleTimeQueryTest, ARouteWithoutStepsEndsTheRun) {
  Route* empty = NewRoute("EMPTY");
  auto* orphan = new Step("O", empty);
  // The step is registered in the store but not added to the route, so the lot's step can be found
  // while the route's step count stays 0.
  Model().AddStep(orphan);
  const Lot lot(0, empty->GetId(), orphan->GetId(), 0, 25, 0, 0, "L1", "P");
  for (bool ahead : {false, true}) {
    testing::internal::CaptureStdout();
    if (ahead) {
      EXPECT_THROW(query_.GetCycleTimeAhead(&lot, 50), RunStop);
    } else {
      EXPECT_THROW(query_.GetStepRemainingCycleTime(&lot), RunStop);
    }
    EXPECT_NE(testing::internal::GetCapturedStdout().find("EMPTY has no steps "),
              std::string::npos);
  }
}

TEST_F(CycleTimeQueryTest, StandardLeadTime) {
  s_[1]->SetStandardLeadTime(90);
  const Lot lot = LotOn(s_[1]);
  // The step holds minutes and this query answers in seconds, 90 * 60 = 5400, while the text below
  // keeps the minutes.
  EXPECT_DOUBLE_EQ(query_.GetStandardLeadTime(&lot), 5400.0);
  EXPECT_EQ(query_.GetLotStandardLeadTimeText(&lot), "90.000000");
  EXPECT_DOUBLE_EQ(query_.GetStandardLeadTime(nullptr), 0.0);
  EXPECT_EQ(query_.GetLotStandardLeadTimeText(nullptr), "");
}

TEST_F(CycleTimeQueryTest, PerPriorityLeadTimes) {
  // Priority 1 reads index 1; priority 9999 (none given) reads outside.
  Step* step = s_[1];
  step->SetStandardLeadTime(90);
  step->SetCycleTimeParams({10, 20.51, 30, 40, 50, 60});
  step->SetSecondParams({15, 50.52, 70, 90, 110, 130});
  r1_->SetParams({100, 200.53, 300, 400, 500, 600});
  const struct {
    int priority;
    double param;
    int64_t end, start, remaining;
  } cases[] = {
      // c = 3031 (50.52 min), s = 1230 (20.51 min), r = 12031 (200.53 min)
      {1, 20.51, 1000 + 3031, 1000 + 3031 - 1230, 12031 - 3031},
      // outside: c = 0, s = the standard lead time 5400, r = 0
      {Lot::kDefaultPriority, 90, 1000, 1000, 0},
  };
  for (const auto& c : cases) {
    // The lot is released at 1000. For priority 1 the end is 1000 + 3031 = 4031, the start 4031 -
    // 1230 = 2801 and the remainder 9000. Minutes become seconds with the fraction cut, so 20.51 *
    // 60 = 1230.6 counts as 1230.
    Lot lot = LotOn(step, 1000);
    lot.SetPriority(c.priority);
    EXPECT_DOUBLE_EQ(query_.GetStepCycleTimeParam(step->GetId(), c.priority), c.param);
    EXPECT_EQ(query_.GetStepLeadTimeEnd(&lot), c.end) << c.priority;
    // Without a parameter for the priority, 1000 - 5400 would lie before the release, and the
    // start stays at 1000.
    EXPECT_EQ(query_.GetStepLeadTimeStart(&lot), c.start) << c.priority;
    EXPECT_EQ(query_.GetRemainingLeadTime(&lot), c.remaining) << c.priority;
  }
  // The lead time already used exceeds the route's: none remains.
  step->SetSecondParams({15, 500, 70, 90, 110, 130});
  // 500 minutes are 30000 seconds against the route's 12031, and the negative difference is given
  // as 0.
  Lot late = LotOn(step, 0);
  late.SetPriority(1);
  EXPECT_EQ(query_.GetRemainingLeadTime(&late), 0);

  Lot lost = LotOn(step, 0);
  lost.SetRouteId(99);
  testing::internal::CaptureStdout();
  query_.GetStepLeadTimeEnd(&lost);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "Not able to find route :99\n");
}

}  // namespace

}  // namespace cycle_time_query_test
