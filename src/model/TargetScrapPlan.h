#pragma once
// Planned scrap of a lot before it is released (table target_lot_scrap): the
// wafers to scrap at each step, and the steps in the order they were planned.
// A step keeps the first quantity planned for it.
#include <map>
#include <vector>

#include "model/RecordIdLess.h"

class Step;

class TargetScrapPlan {
 public:
  // Plans the quantity for the step unless the step already has one.
  void Add(Step* step, int quantity);
  // The planned quantity; 0 for a step without a plan.
  int Get(const Step* step) const;
  const std::vector<Step*>& GetSteps() const { return steps_; }

 private:
  std::vector<Step*> steps_;
  std::map<const Step*, int, RecordIdLess> quantity_;
};
