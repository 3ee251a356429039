#pragma once
// One kanban segment (kanban_info): the steps of a route between a start and an
// end step with a limit on the lots inside.
#include <string>

class Kanban {
 public:
  explicit Kanban(std::string name);

  const std::string& GetName() const { return name_; }
  int GetId() const { return id_; }

  // Advances the Kanban id counter and returns the new value without
  // creating a record.
  static int NextId();

 private:
  std::string name_;
  int id_;
};
