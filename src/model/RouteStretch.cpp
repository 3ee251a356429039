#include "model/RouteStretch.h"

#include <unordered_set>

#include "kernel/RunStop.h"
#include "model/AlternativeOption.h"
#include "model/BranchOption.h"
#include "model/Route.h"
#include "model/Step.h"

namespace {

// The route step an alternative step belongs to; any other step itself.
Step* RouteStepOf(Step* step) {
  if (step->IsSubStep() && step->GetGroupStep() != nullptr) return step->GetGroupStep();
  return step;
}

// Whether the two route steps are named alike: the same STEP (the head step
// above them) and the same SUB_STEP (their own name).
bool SameStepName(const Step* a, const Step* b) {
  if (a->GetName() != b->GetName()) return false;
  const Step* head_a = a->GetGroupStep();
  const Step* head_b = b->GetGroupStep();
  if (head_a == nullptr || head_b == nullptr) return head_a == head_b;
  return head_a == head_b || head_a->GetName() == head_b->GetName();
}

// The step of that name in the option, or null.
Step* FindInOption(const AlternativeOption* option, const Step* wanted,
                   std::unordered_set<const Step*>& seen) {
  Step* current = option->GetFirstStep();
  const Step* last = option->GetLastStep();
  if (current == nullptr || last == nullptr) return nullptr;
  seen.clear();
  while (seen.insert(current).second) {
    if (current->GetPosition() > last->GetPosition()) return nullptr;
    if (SameStepName(current, wanted)) return current;
    Step* next = current->GetNextStep();
    if (next == nullptr) return nullptr;
    if (next->GetStepType() != Step::kInRoute) failureStop("in vague alternative option\n");
    current = next;
  }
  return nullptr;
}

}  // namespace

std::vector<Step*> CollectCoveredSteps(const Route* route, Step* start, const Step* end) {
  std::vector<Step*> covered{start};
  if (route == nullptr || start == nullptr || end == nullptr) return covered;
  std::unordered_set<const Step*> seen{start};
  const int last = end->GetPosition();
  Step* step = route->GetNextStep(start);
  while (step != nullptr) {
    Step* taken = step;
    if (step->GetStepType() == Step::kBranchGroup) {
      const auto& options = step->ViewBranchGroups();
      taken = options.empty() ? nullptr : options.front()->GetFirstStep();
    } else if (step->GetStepType() == Step::kAlternativeGroup) {
      const auto& options = step->ViewAlternativeGroups();
      taken = options.empty() ? nullptr : options.front()->GetFirstStep();
    }
    if (taken == nullptr) {
      // A group step without options stands for nothing: go on behind it.
      if (!seen.insert(step).second) break;
      step = step->GetNextStep();
      continue;
    }
    // The step taken is measured, not the group step: an alternative group
    // step has no position of its own (-1).
    if (taken->GetPosition() > last || !seen.insert(taken).second) break;
    covered.push_back(taken);
    step = taken->GetNextStep();
  }
  return covered;
}

std::vector<Step*> CollectAlternativeSteps(Step* step) {
  Step* own = RouteStepOf(step);
  const AlternativeOption* option = own->GetAlternativeOption();
  const Step* group = option != nullptr ? option->GetGroupStep() : nullptr;
  if (group == nullptr) return {step};
  std::vector<Step*> found;
  std::unordered_set<const Step*> seen;
  for (const AlternativeOption* each : group->ViewAlternativeGroups()) {
    if (Step* match = FindInOption(each, own, seen)) found.push_back(match);
  }
  return found;
}
