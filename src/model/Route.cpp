/*
 * Builds a route by appending steps and answers where a step lies on it. AddStep gives a step its
 * position and links it to the step before; GetNextStep and IsStepBefore then read those links and
 * positions from the steps themselves, while step_index_ answers membership by id. Steps have to
 * be appended in route order, since nothing here reorders them.
 */
#include "model/Route.h"

#include <utility>

#include "kernel/RunStop.h"
#include "model/EquipmentGroup.h"
#include "model/IdCounter.h"
#include "model/Step.h"

namespace {
IdCounter routeIds;
}

Route::Route(std::string name, Fab* fab)
    : name_(std::move(name)), fab_(fab), id_(NextId()) {}

int Route::NextId() { return routeIds.Next(); }

bool Route::AddStep(Step* step) {
  // A second append would link the step after itself or after its own
  // successor and loop every walk along the route.
  if (step == nullptr || step_index_.count(step->GetId()) != 0) return false;
  const int position = static_cast<int>(steps_.size());
  step->SetPosition(position);
  Step* group = step->GetGroupStep();
  // The first member fixes the group step's position; later members find it set and leave it
  // alone.
  if (group != nullptr && group->GetPosition() == -1) group->SetPosition(position);
  for (Step* sub_step : step->ViewSubSteps()) sub_step->SetPosition(position);

  Step* last = GetLastStep();
  step->SetPreviousStep(last);
  step->SetNextStep(nullptr);
  if (last != nullptr) last->SetNextStep(step);
  steps_.push_back(step);
  step_index_.emplace(step->GetId(), step);
  return true;
}

void Route::StopWhenEmpty() const {
  if (steps_.empty()) failureStop(name_ + " has no steps \n");
}

Step* Route::GetNextStep(const Step* step) const {
  StopWhenEmpty();
  return step == nullptr ? steps_.front() : step->GetNextStep();
}

bool Route::HasStep(const Step* step) const {
  return step != nullptr && step_index_.count(step->GetId()) != 0;
}

bool Route::IsStepBefore(const Step* a, const Step* b) const {
  if (a == nullptr || b == nullptr || a->GetRoute() != b->GetRoute()) return false;
  StopWhenEmpty();
  const Step* next = a->GetNextStep();
  if (next == nullptr) return true;
  // With a at 2 and its successor at 3, b at 2 gives true and b at 3 false. A group step without a
  // position stands at -1 and would pass the first test, hence the second.
  return b->GetPosition() < next->GetPosition() && b != next->GetTopGroupStep();
}

void Route::AddGroupTime(EquipmentGroup* group, double time) {
  if (group != nullptr) group_times_[group] += time;
}

double Route::GetGroupTime(EquipmentGroup* group) const {
  auto it = group_times_.find(group);
  return it == group_times_.end() ? 0.0 : it->second;
}

double Route::GetParam(int index) const {
  if (index < 0 || static_cast<size_t>(index) >= params_.size()) return 0.0;
  return params_[static_cast<size_t>(index)];
}
