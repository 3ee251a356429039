#include "model/StepFinder.h"

#include "model/AlternativeOption.h"
#include "model/BranchOption.h"
#include "model/ModelData.h"
#include "model/Route.h"
#include "model/Step.h"
#include "model/RecordId.h"

namespace {
}  // namespace

Step* FindStep(const Route* route, const std::string& step_name, const std::string& sub_step) {
  return StepFinder(step_name, sub_step, StepFinder::End::kFirst).Find(route);
}

Step* FindEndStep(const Route* route, const std::string& step_name, const std::string& sub_step) {
  return StepFinder(step_name, sub_step, StepFinder::End::kLast).Find(route);
}

template <class Option>
bool StepFinder::Pending<Option>::Holds(const Option* option) const {
  return option != nullptr && option->GetGroupStep() == group;
}

template <class Option>
bool StepFinder::Pending<Option>::Enter(const Step* group_step, const std::vector<Option*>& list) {
  group = group_step;
  options = &list;
  next = 0;
  return !list.empty();
}

template <class Option>
Step* StepFinder::Pending<Option>::TakeNext() {
  const Option* option = (*options)[next++];
  return option == nullptr ? nullptr : option->GetFirstStep();
}

StepFinder::StepFinder(const std::string& step_name, const std::string& sub_step, End end)
    : step_name_(step_name), sub_step_(sub_step), end_(end) {}

Step* StepFinder::Find(const Route* route) {
  if (route == nullptr) return nullptr;
  // A route that opens with a group starts at the group step, so that its
  // later options are walked too (ends the run on a route without steps).
  Step* step = FirstStepOfRoute(route);
  while (step != nullptr) {
    // Leaving the option being walked: on to the group's next option.
    if (!alternative_.IsEmpty() && !alternative_.Holds(step->GetAlternativeOption())) {
      step = alternative_.TakeNext();
    } else if (!branch_.IsEmpty() && !branch_.Holds(step->GetBranchOption())) {
      step = branch_.TakeNext();
    }
    if (branch_.IsEmpty()) branch_.group = nullptr;
    if (alternative_.IsEmpty()) alternative_.group = nullptr;
    // Every listed option has a first step once the flow is read; one without
    // ends the search rather than guessing where the option starts.
    if (step == nullptr) return nullptr;

    if (step->GetStepType() == Step::kBranchGroup) {
      if (branch_.Enter(step, step->ViewBranchGroups())) step = branch_.TakeNext();
    } else if (step->GetStepType() == Step::kAlternativeGroup) {
      if (alternative_.Enter(step, step->ViewAlternativeGroups())) step = alternative_.TakeNext();
    }
    if (step == nullptr || !MarkState(step)) return nullptr;

    Step* head = step->GetGroupStep();
    if (head != nullptr) {
      if (visited_heads_ != nullptr) {
        visited_heads_->push_back(head);
      } else if (head->GetName() == step_name_) {
        return Answer(head, sub_step_, end_);
      }
    }
    step = step->GetNextStep();
  }
  return nullptr;
}

std::vector<Step*> StepFinder::VisitedHeads(const Route* route) {
  static const std::string kNoName;
  std::vector<Step*> heads;
  StepFinder walk(kNoName, kNoName, End::kFirst);
  walk.visited_heads_ = &heads;
  walk.Find(route);
  return heads;
}

Step* StepFinder::Answer(Step* head, const std::string& sub_step, End end) {
  if (sub_step == kNoSubStep) {
    Step* member = end == End::kFirst ? head->GetFirstMember() : head->GetLastMember();
    return member == nullptr || member->IsSubStep() ? head : member;
  }
  Step* member = head->FindMember(sub_step);
  return member != nullptr && !member->IsSubStep() ? member : nullptr;
}

bool StepFinder::MarkState(const Step* step) {
  // Without a group being walked the index means nothing; 0 keeps equal
  // states equal.
  const size_t branch_next = branch_.group == nullptr ? 0 : branch_.next;
  const size_t alternative_next = alternative_.group == nullptr ? 0 : alternative_.next;
  return states_
      .emplace(step->GetId(), IdOrNone(branch_.group), branch_next, IdOrNone(alternative_.group),
               alternative_next)
      .second;
}
