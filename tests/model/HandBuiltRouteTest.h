#pragma once
// Routes built by hand from the records as the process-flow passes leave
// them: head steps over route steps, and group steps linked into the chain
// with each option's last step leading to the step behind the group. For the
// tests of the route walks, which need a route's exact shape rather than a
// table that makes it.
#include <gtest/gtest.h>

#include <string>
#include <type_traits>
#include <vector>

#include "model/AlternativeOption.h"
#include "model/BranchOption.h"
#include "model/ModelData.h"
#include "model/Route.h"
#include "model/Step.h"
#include "model/StepFinder.h"

class HandBuiltRouteTest : public ::testing::Test {
 protected:
  void SetUp() override { ModelData::ResetForTests(); }
  void TearDown() override { ModelData::ResetForTests(); }

  static ModelData& Model() { return *ModelData::GetInstance(); }

  static Route* NewRoute(const std::string& name) {
    auto* route = new Route(name, nullptr);
    Model().AddRoute(route);
    Model().AppendToList(route);
    return route;
  }
  static Step* NewStep(const std::string& name, Route* route, int type) {
    auto* step = new Step(name, route);
    step->SetStepType(type);
    Model().AddStep(step);
    Model().AppendToList(step);
    return step;
  }
  static Step* Head(Route* route, const std::string& name) {
    if (Step* head = Model().FindHeadStep(route, name)) return head;
    Step* head = NewStep(name, route, Step::kOutsideRoute);
    Model().AddHeadStep(head);
    return head;
  }
  // A route step of the head step STEP, appended to the route.
  static Step* AddRouteStep(Route* route, const std::string& step,
                            const std::string& sub_step = kNoSubStep) {
    Step* route_step = NewStep(sub_step, route, Step::kInRoute);
    route_step->SetGroupStep(Head(route, step));
    route->AddStep(route_step);
    return route_step;
  }

  // A group step over options given as runs of route steps; `before` leads
  // to it, it and every run lead to `after`.
  template <class Option>
  static Step* Group(Route* route, const std::string& name, Step* before,
                     const std::vector<std::vector<Step*>>& runs, Step* after) {
    const bool branch = std::is_same_v<Option, BranchOption>;
    Step* group = NewStep(name, route, branch ? Step::kBranchGroup : Step::kAlternativeGroup);
    int serial = 0;
    for (const std::vector<Step*>& run : runs) {
      auto* option = new Option(name + "." + std::to_string(++serial), route);
      Model().AppendToList(option);
      option->SetFirstStep(run.front());
      option->SetLastStep(run.back());
      option->SetGroupStep(group);
      for (Step* step : run) {
        if constexpr (std::is_same_v<Option, BranchOption>) {
          step->SetBranchOption(option);
        } else {
          step->SetAlternativeOption(option);
        }
      }
      run.back()->SetNextStep(after);
      if constexpr (std::is_same_v<Option, BranchOption>) {
        group->AddBranchGroup(option);
      } else {
        group->AddAlternativeGroup(option);
      }
    }
    if (before != nullptr) before->SetNextStep(group);
    group->SetNextStep(after);
    return group;
  }
};
