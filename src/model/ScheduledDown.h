#pragma once
// One planned down of an equipment or of one of its chambers (down_schedule,
// and downs that the equipment models plan during the run).

class ScheduledDown {
 public:
  ScheduledDown();

  int GetId() const { return id_; }

  // Advances the ScheduledDown id counter and returns the new value without
  // creating a record.
  static int NextId();

 private:
  int id_;
};
