#pragma once
// An operation. Named by RTD_VAR of the process flow, or by a name composed of route, step
// and product-group names; its id is a statistics key.
// A record is created once per distinct name and lives until the process ends.
#include <string>
#include <utility>

#include "model/NamedRecord.h"

class Operation : public NamedRecord<Operation> {
 public:
  explicit Operation(std::string name) : NamedRecord(std::move(name)) {}
};
