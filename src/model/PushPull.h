#pragma once
// One push-pull segment (push_pull_info): the steps of a route between a start
// and an end step whose WIP is limited by a pull signal.
#include <string>

class PushPull {
 public:
  explicit PushPull(std::string name);

  const std::string& GetName() const { return name_; }
  int GetId() const { return id_; }

  // Advances the PushPull id counter and returns the new value without
  // creating a record.
  static int NextId();

 private:
  std::string name_;
  int id_;
};
