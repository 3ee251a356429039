#pragma once
// A location. Named by LOCATION of the equipment-group and equipment tables; travel times
// are kept between locations.
// A record is created once per distinct name and lives until the process ends.
#include <string>
#include <utility>

#include "model/NamedRecord.h"

class Location : public NamedRecord<Location> {
 public:
  explicit Location(std::string name) : NamedRecord(std::move(name)) {}
};
