#pragma once
// One option of an alternative-group step (ALTG_OPTION of the process flow).
#include <string>

#include "model/FlowOption.h"

class AlternativeOption : public FlowOption {
 public:
  AlternativeOption(std::string name, Route* route);

  // Advances the AlternativeOption id counter and returns the new value without
  // creating a record.
  static int NextId();
};
