#pragma once
// A stage. Named by STAGE of the process flow; "DEFAULT_NO_VALUE" stands for an empty
// cell.
// A record is created once per distinct name and lives until the process ends.
#include <string>

class Stage {
 public:
  explicit Stage(std::string name);

  const std::string& GetName() const { return name_; }
  int GetId() const { return id_; }

  // Advances the Stage id counter and returns the new value without creating
  // a record.
  static int NextId();

 private:
  std::string name_;
  int id_;
};
