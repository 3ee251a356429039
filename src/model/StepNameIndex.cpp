#include "model/StepNameIndex.h"

#include <vector>

#include "model/Route.h"
#include "model/Step.h"
#include "model/StepFinder.h"

Step* StepNameIndex::FindStep(const Route* route, const std::string& step_name,
                              const std::string& sub_step) {
  return Find(route, step_name, sub_step, StepFinder::End::kFirst);
}

Step* StepNameIndex::FindEndStep(const Route* route, const std::string& step_name,
                                 const std::string& sub_step) {
  return Find(route, step_name, sub_step, StepFinder::End::kLast);
}

Step* StepNameIndex::Find(const Route* route, const std::string& step_name,
                          const std::string& sub_step, StepFinder::End end) {
  if (route == nullptr) return nullptr;
  const Heads& heads = HeadsOf(route);
  const auto found = heads.find(step_name);
  return found == heads.end() ? nullptr : StepFinder::Answer(found->second, sub_step, end);
}

const StepNameIndex::Heads& StepNameIndex::HeadsOf(const Route* route) {
  const auto [at, added] = heads_by_route_.try_emplace(route->GetId());
  if (added) {
    // The walk stops at the first head step of the name it looks for, so the
    // first one met under a name is the one that answers.
    for (Step* head : StepFinder::VisitedHeads(route)) {
      at->second.try_emplace(head->GetName(), head);
    }
  }
  return at->second;
}
