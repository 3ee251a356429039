#pragma once
// An operation. Named by RTD_VAR of the process flow, or by a name composed of route, step
// and product-group names; its id is a statistics key.
// A record is created once per distinct name and lives until the process ends.
#include <string>

class Operation {
 public:
  explicit Operation(std::string name);

  const std::string& GetName() const { return name_; }
  int GetId() const { return id_; }

  // Advances the Operation id counter and returns the new value without creating
  // a record.
  static int NextId();

 private:
  std::string name_;
  int id_;
};
