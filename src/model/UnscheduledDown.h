#pragma once
// One failure process of an equipment or chamber (down_unschedule): times to
// failure and to repair drawn from their variables.

class UnscheduledDown {
 public:
  UnscheduledDown();

  int GetId() const { return id_; }

  // Advances the UnscheduledDown id counter and returns the new value without
  // creating a record.
  static int NextId();

 private:
  int id_;
};
