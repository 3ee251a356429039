#pragma once
// The split and merge data of one step of the process flow: the split rate and
// size, the step that splits and the step where the parts merge again. The
// split step keeps the rule as its split rule.

class RandomVariable;
class Step;

class SplitRule {
 public:
  // A rule that splits nothing.
  SplitRule();
  SplitRule(RandomVariable* split_rate, int split_size, Step* split_step, Step* merge_step);

  int GetId() const { return id_; }
  RandomVariable* GetSplitRate() const { return split_rate_; }
  int GetSplitSize() const { return split_size_; }
  Step* GetSplitStep() const { return split_step_; }
  // The merge step may lie after the split step on the route, so it can be
  // named once the route is read.
  Step* GetMergeStep() const { return merge_step_; }
  void SetMergeStep(Step* step) { merge_step_ = step; }

  // Advances the SplitRule id counter and returns the new value without
  // creating a record. The first id is 1.
  static int NextId();

 private:
  int id_;
  RandomVariable* split_rate_;
  int split_size_;
  Step* split_step_;
  Step* merge_step_;
};
