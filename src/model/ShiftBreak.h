#pragma once
// One row of the shift_break table: a break of a shift, its start, duration and
// the share of the operators it takes.

class ShiftBreak {
 public:
  ShiftBreak();

  int GetId() const { return id_; }

  // Advances the ShiftBreak id counter and returns the new value without
  // creating a record.
  static int NextId();

 private:
  int id_;
};
