#pragma once
// A location. Named by LOCATION of the equipment-group and equipment tables; travel times
// are kept between locations.
// A record is created once per distinct name and lives until the process ends.
#include <string>

class Location {
 public:
  explicit Location(std::string name);

  const std::string& GetName() const { return name_; }
  int GetId() const { return id_; }

  // Advances the Location id counter and returns the new value without creating
  // a record.
  static int NextId();

 private:
  std::string name_;
  int id_;
};
