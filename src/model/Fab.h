#pragma once
// A fab. Named by the FAB cells; an empty cell means the fab "FAB". Routes and
// equipment groups are filed under their fab.
// A record is created once per distinct name and lives until the process ends.
#include <string>

class Fab {
 public:
  explicit Fab(std::string name);

  const std::string& GetName() const { return name_; }
  int GetId() const { return id_; }

  // Advances the Fab id counter and returns the new value without creating
  // a record.
  static int NextId();

 private:
  std::string name_;
  int id_;
};
