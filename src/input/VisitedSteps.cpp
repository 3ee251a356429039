#include "input/VisitedSteps.h"

#include <algorithm>

#include "model/Step.h"

void VisitedSteps::Clear() {
  if (++generation_ == 0) {
    // Every 2^32 walks the old marks could read as current: wipe them once.
    std::fill(marks_.begin(), marks_.end(), 0);
    generation_ = 1;
  }
}

bool VisitedSteps::Mark(const Step* step) {
  if (step == nullptr) return false;
  const auto slot = static_cast<size_t>(step->GetId());  // step ids start at 0
  if (slot >= marks_.size()) marks_.resize(slot + 1, 0);
  if (marks_[slot] == generation_) return false;
  marks_[slot] = generation_;
  return true;
}

bool VisitedSteps::Contains(const Step* step) const {
  if (step == nullptr) return false;
  const auto slot = static_cast<size_t>(step->GetId());
  return slot < marks_.size() && marks_[slot] == generation_;
}
