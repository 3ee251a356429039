#pragma once
// A shift of the shift_info table: its period, its breaks and the operator
// groups that work in it.
#include <string>

class Shift {
 public:
  explicit Shift(std::string name);

  const std::string& GetName() const { return name_; }
  int GetId() const { return id_; }

  // Advances the Shift id counter and returns the new value without
  // creating a record.
  static int NextId();

 private:
  std::string name_;
  int id_;
};
