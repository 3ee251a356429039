#pragma once
// The model record of one tool, one per EQPT_ID of equipment_info. The
// equipment model that simulates the tool holds a pointer to it, and the
// dispatch plug-in receives the same pointer.
#include <string>

class Equipment {
 public:
  explicit Equipment(std::string name);

  const std::string& GetName() const { return name_; }
  int GetId() const { return id_; }

  // Advances the Equipment id counter and returns the new value without
  // creating a record.
  static int NextId();

 private:
  std::string name_;
  int id_;
};
