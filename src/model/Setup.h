#pragma once
// A setup. Named by SETUP of the process flow and by the setup matrix; "*" is the
// wildcard setup.
// A record is created once per distinct name and lives until the process ends.
#include <string>

class Setup {
 public:
  explicit Setup(std::string name);

  const std::string& GetName() const { return name_; }
  int GetId() const { return id_; }

  // Advances the Setup id counter and returns the new value without creating
  // a record.
  static int NextId();

 private:
  std::string name_;
  int id_;
};
