#pragma once
// A fab. Named by the FAB cells; an empty cell means the fab "FAB". Routes and
// equipment groups are filed under their fab.
// A record is created once per distinct name and lives until the process ends.
#include <string>
#include <utility>

#include "model/NamedRecord.h"

class Fab : public NamedRecord<Fab> {
 public:
  explicit Fab(std::string name) : NamedRecord(std::move(name)) {}
};
