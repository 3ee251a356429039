#pragma once
// One option of a branch-group step (BRANCH_OPTION of the process flow).
#include <string>

#include "model/FlowOption.h"

class BranchOption : public FlowOption {
 public:
  BranchOption(std::string name, Route* route);

  // Advances the BranchOption id counter and returns the new value without
  // creating a record.
  static int NextId();
};
