#pragma once
// The group steps of one kind, branch groups (Option = BranchOption) or
// alternative groups (Option = AlternativeOption), that have options: each
// with its rate variable, and the completion that makes each group step a
// node of its route's chain of steps.
//
// An option is a run of consecutive route steps from its first step to its
// last step, and the options of a group follow each other on the route. A
// group's rate variable is a CustomVariable named after the group with one
// bin (rate, option id, option id) per option, so bin i stands for the i-th
// option of the group's list; its nominal value is the plain sum of the
// rates, neither capped nor normalised (a draw above it passes a branch group
// by). Every option of the group shares the variable.
//
// Completion, per group G with first option F and last option L:
//   before = the step before F's first step, after = the first step behind
//   L's run (null at the end of the route);
//   before -> G -> after, every option's first step back to before and every
//   option's last step on to after; when before is itself a group step of the
//   same kind, the last step of each of its options leads to G as well.
// A branch group step takes the position of F's first step; an alternative
// group step keeps -1. Every link set on a route step is set on its
// alternative steps too. Completing a group again that nothing else changed
// leaves it as it was, so the readers complete every group after each file.
//
// The runs are walked along the next-step links, which data can close into
// a loop: a walk stops at the first step it meets again (a run that loops has
// no step behind it).
#include <map>

#include "input/VisitedSteps.h"

class CustomVariable;
class ModelData;
class RandomVariable;
class Step;

template <class Option>
class FlowGroups {
 public:
  explicit FlowGroups(ModelData& model) : model_(model) {}
  FlowGroups(const FlowGroups&) = delete;
  FlowGroups& operator=(const FlowGroups&) = delete;

  // Lists the option in the group step. False, and nothing changes, when it
  // is listed already: only the first row of an option counts. Otherwise the
  // option takes the group step and the group's rate variable (made, with
  // nominal value 0, for the group's first option), and its rate becomes a
  // bin and is added to the nominal value.
  bool AddOption(Step* group, Option* option, double rate);

  // Cumulates every group's bins (rates that do not add up to 1 pass
  // silently) and completes the groups one after the other, in the order in
  // which their group steps were made (ascending step id).
  void CompleteAll();

  // Sets the link on the step and on each of its alternative steps.
  static void LinkNext(Step* step, Step* next);
  static void LinkPrevious(Step* step, Step* previous);

 private:
  struct Group {
    Step* step;
    CustomVariable* bins;
    RandomVariable* variable;
  };

  void Complete(Step* group);
  // The first step behind the option's run; null at the end of the route
  // and when the run loops.
  Step* StepAfterRun(const Option* option);
  // The last step of the option's run that starts at `step`.
  Step* LastStepOfRun(Step* step, const Option* option);

  ModelData& model_;
  std::map<int, Group> groups_;  // by group step id
  VisitedSteps visited_;
};

class AlternativeOption;
class BranchOption;
extern template class FlowGroups<BranchOption>;
extern template class FlowGroups<AlternativeOption>;
