#pragma once
// The split and merge data of one step of the process flow: the split rate and
// size, the step that splits and the step where the parts merge again.

class SplitRule {
 public:
  SplitRule();

  int GetId() const { return id_; }

  // Advances the SplitRule id counter and returns the new value without
  // creating a record.
  static int NextId();

 private:
  int id_;
};
