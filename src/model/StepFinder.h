#pragma once
// Turns the (STEP, SUB_STEP) pair that a table row or an agent command names
// into the route step it means. The walk starts at the route's first route
// step and follows the next-step links; a branch or alternative group step on
// the way is entered at its first option, and whenever the walk leaves the
// option it is in, it goes on at the first step of the group's next pending
// option. Alternative options are left before branch options.
//
// Entering a group replaces the pending options of its kind: options still
// pending from an enclosing group of the same kind are dropped, so a step that
// stands only in them is not found. The first step of a group's first option
// is not itself entered as a group; that of a later option is.
//
// The answer comes from the head step of the first route step whose head step
// bears the STEP name. As a route has one head step per name, it does not
// matter which of its route steps the walk reaches first:
// - no sub-step (kNoSubStep): FindStep takes the head step's first member,
//   FindEndStep its last (members in creation order, so under an alternative
//   group the first or last option that named the step); a member that is an
//   alternative step gives the head step itself, and so does a head step
//   without members;
// - a sub-step: the first member of that name, null when none or when it is
//   an alternative step.
//
// A route without steps prints "<route> has no steps " and ends the run. A
// name the route does not have gives null, silently; each caller decides what
// null means. Links that data closed into a loop end the walk with null
// instead of hanging it. Cost: one pass along the route, with a set insertion
// per step; meant for loading and for agent commands, not for the event loop.
#include <cstddef>
#include <set>
#include <string>
#include <tuple>
#include <vector>

class AlternativeOption;
class BranchOption;
class Route;
class Step;

// The SUB_STEP text meaning "no sub-step given"; callers pass it for an empty
// SUB_STEP cell.
inline constexpr const char* kNoSubStep = "DEFAULT_NO_VALUE";

// Null for a null route.
Step* FindStep(const Route* route, const std::string& step_name, const std::string& sub_step);
// As FindStep, but without a sub-step the head step's last member: the end of
// a range.
Step* FindEndStep(const Route* route, const std::string& step_name, const std::string& sub_step);

class StepFinder {
 public:
  // Which member of the head step stands for "no sub-step".
  enum class End { kFirst, kLast };

  StepFinder(const std::string& step_name, const std::string& sub_step, End end);

  Step* Find(const Route* route);

  // The head step of every step the walk visits, in the order visited (a head
  // step once per route step of it the walk meets). The walk does not depend
  // on the name looked for, and FindStep's answer depends only on the first
  // head step of that name the walk meets (Answer), so this one walk answers
  // every name of the route: for the load-time passes that look up many names.
  static std::vector<Step*> VisitedHeads(const Route* route);
  // The answer FindStep (kFirst) or FindEndStep (kLast) gives once the walk
  // has met the head step.
  static Step* Answer(Step* head, const std::string& sub_step, End end);

 private:
  // The options of one group kind still to be visited: those of `group`'s
  // list from index `next` on. `group` is the group step being walked, null
  // when there is none.
  template <class Option>
  struct Pending {
    const Step* group = nullptr;
    const std::vector<Option*>* options = nullptr;
    size_t next = 0;

    bool IsEmpty() const { return group == nullptr || next >= options->size(); }
    // Whether the step lies in an option of the group being walked.
    bool Holds(const Option* option) const;
    // Starts walking the group step's options; false when it lists none.
    bool Enter(const Step* group_step, const std::vector<Option*>& list);
    // The first step of the next pending option (never called when empty).
    Step* TakeNext();
  };

  // False when the walk has been in this state before: its links loop.
  bool MarkState(const Step* step);

  const std::string& step_name_;
  const std::string& sub_step_;
  End end_;
  // Set by VisitedHeads: collect every head step instead of matching a name.
  std::vector<Step*>* visited_heads_ = nullptr;
  Pending<BranchOption> branch_;
  Pending<AlternativeOption> alternative_;
  // (step, branch group, next branch option, alternative group, next
  // alternative option) at each match test: the walk is determined by these,
  // so meeting one again means it would go round for ever.
  std::set<std::tuple<int, int, size_t, int, size_t>> states_;
};
