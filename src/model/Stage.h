#pragma once
// A stage. Named by STAGE of the process flow; "DEFAULT_NO_VALUE" stands for an empty
// cell.
// A record is created once per distinct name and lives until the process ends.
#include <string>
#include <utility>

#include "model/NamedRecord.h"

class Stage : public NamedRecord<Stage> {
 public:
  explicit Stage(std::string name) : NamedRecord(std::move(name)) {}
};
