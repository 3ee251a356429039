#pragma once
// The steps one walk along a route's links has passed. The links of a route
// can form a loop (a NEXT_BRANCH_GROUP that names an earlier group, options
// whose rows interleave), so every walk over them marks the steps it passes
// and stops at the first one it meets again.
//
// Marks are kept per step id in one vector that only grows; Clear starts a
// new generation instead of wiping it, so a walk costs O(1) per step and
// nothing per walk, however many short walks a pass makes.
#include <cstdint>
#include <vector>

class Step;

class VisitedSteps {
 public:
  // Forgets every mark.
  void Clear();
  // Marks the step; false when it was already marked since the last Clear,
  // and for null (never marked).
  bool Mark(const Step* step);
  bool Contains(const Step* step) const;

 private:
  std::vector<uint32_t> marks_;  // by step id: the generation that marked it
  uint32_t generation_ = 1;      // 0 is never a generation
};
