#pragma once
// A setup. Named by SETUP of the process flow and by the setup matrix; "*" is the
// wildcard setup.
// A record is created once per distinct name and lives until the process ends.
#include <string>
#include <utility>

#include "model/NamedRecord.h"

class Setup : public NamedRecord<Setup> {
 public:
  explicit Setup(std::string name) : NamedRecord(std::move(name)) {}
};
