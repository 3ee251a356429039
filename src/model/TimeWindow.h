#pragma once
// One time window (time_window_info): the steps of a route between a start and
// an end step that a lot must pass within a time limit.
#include <string>

class TimeWindow {
 public:
  explicit TimeWindow(std::string name);

  const std::string& GetName() const { return name_; }
  int GetId() const { return id_; }

  // Advances the TimeWindow id counter and returns the new value without
  // creating a record.
  static int NextId();

 private:
  std::string name_;
  int id_;
};
