/*
 * Fills a map and a list together, so a step planned twice is still listed only once.
 */
#include "model/TargetScrapPlan.h"

#include "model/Step.h"

void TargetScrapPlan::Add(Step* step, int quantity) {
  if (quantity_.emplace(step, quantity).second) steps_.push_back(step);
}

int TargetScrapPlan::Get(const Step* step) const {
  auto it = quantity_.find(step);
  return it == quantity_.end() ? 0 : it->second;
}
