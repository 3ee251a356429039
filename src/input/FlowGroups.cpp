/*
 * Collects the options and rates of each group step, then splices the group steps into the next
 * and previous links of their routes. AddOption fills groups_, and CompleteAll works only on what
 * is in there, so options have to be added before it runs. Both walks along a run use the one
 * visited_ set and clear it first, so they must not be nested.
 */
#include "input/FlowGroups.h"

#include <memory>
#include <vector>

#include "model/AlternativeOption.h"
#include "model/BranchOption.h"
#include "model/Distribution.h"
#include "model/ModelData.h"
#include "model/RandomVariable.h"
#include "model/Step.h"

namespace {

// What differs between the two kinds of group.
template <class Option>
struct GroupKind;

template <>
struct GroupKind<BranchOption> {
  static constexpr int kGroupType = Step::kBranchGroup;
  static constexpr bool kPlaced = true;
  static BranchOption* OptionOf(const Step* step) { return step->GetBranchOption(); }
  static const std::vector<BranchOption*>& OptionsOf(const Step* group) {
    return group->ViewBranchGroups();
  }
  static bool List(Step* group, BranchOption* option) { return group->AddBranchGroup(option); }
};

template <>
struct GroupKind<AlternativeOption> {
  static constexpr int kGroupType = Step::kAlternativeGroup;
  static constexpr bool kPlaced = false;
  static AlternativeOption* OptionOf(const Step* step) { return step->GetAlternativeOption(); }
  static const std::vector<AlternativeOption*>& OptionsOf(const Step* group) {
    return group->ViewAlternativeGroups();
  }
  static bool List(Step* group, AlternativeOption* option) {
    return group->AddAlternativeGroup(option);
  }
};

}  // namespace

template <class Option>
bool FlowGroups<Option>::AddOption(Step* group, Option* option, double rate) {
  // This answer guards all that follows: without the early return a repeated option would get a
  // second bin and its rate would count twice.
  if (!GroupKind<Option>::List(group, option)) return false;
  option->SetGroupStep(group);
  auto it = groups_.find(group->GetId());
  if (it == groups_.end()) {
    auto bins = std::make_shared<CustomVariable>(group->GetName());
    // Taken before the move, which leaves bins empty. The group keeps only this plain pointer, so
    // it relies on the random variable to keep the distribution alive.
    CustomVariable* view = bins.get();
    RandomVariable* variable = model_.AddRandomVariable(std::move(bins));
    variable->SetNominalValue(0);
    it = groups_.emplace(group->GetId(), Group{group, view, variable}).first;
  }
  Group& entry = it->second;
  entry.bins->AddBin(rate, option->GetId(), option->GetId());
  // Rates of 0.3 and 0.5 bring the nominal value from 0 to 0.3 and then to 0.8.
  entry.variable->SetNominalValue(entry.variable->GetNominalValue() + rate);
  option->SetChoice(entry.variable);
  return true;
}

template <class Option>
void FlowGroups<Option>::CompleteAll() {
  for (auto& [id, group] : groups_) {
    group.bins->Cumulate();
    Complete(group.step);
  }
}

template <class Option>
void FlowGroups<Option>::LinkNext(Step* step, Step* next) {
  step->SetNextStep(next);
  for (Step* alternative : step->ViewSubSteps()) alternative->SetNextStep(next);
}

template <class Option>
void FlowGroups<Option>::LinkPrevious(Step* step, Step* previous) {
  step->SetPreviousStep(previous);
  for (Step* alternative : step->ViewSubSteps()) alternative->SetPreviousStep(previous);
}

template <class Option>
void FlowGroups<Option>::Complete(Step* group) {
  using Kind = GroupKind<Option>;
  const std::vector<Option*>& options = Kind::OptionsOf(group);
  if (options.empty()) return;
  Step* first = options.front()->GetFirstStep();
  // Both neighbours are read before a link is written, because the calls below change the links
  // they come from. Option first steps are linked back to this neighbour and not to the group
  // step, which is why completing the group again finds the same one.
  Step* before = first != nullptr ? first->GetPreviousStep() : nullptr;
  Step* after = StepAfterRun(options.back());

  if (Kind::kPlaced && first != nullptr) group->SetPosition(first->GetPosition());
  group->SetPreviousStep(before);
  group->SetNextStep(after);
  if (before != nullptr) {
    LinkNext(before, group);
    if (before->GetStepType() == Kind::kGroupType) {
      // The group before leads here through the end of each of its options.
      for (const Option* option : Kind::OptionsOf(before)) {
        Step* start = option->GetFirstStep();
        // A later row may have given the start step another option; its run is then no longer this
        // option's, and its end must not be relinked.
        if (start == nullptr || Kind::OptionOf(start) != option) continue;
        LinkNext(LastStepOfRun(start, option), group);
      }
    }
  }
  // If the step behind is the first step of another group of this kind, that group now finds this
  // group step as its own predecessor when it is completed later.
  if (after != nullptr) LinkPrevious(after, group);
  for (const Option* option : options) {
    if (option->GetFirstStep() != nullptr) LinkPrevious(option->GetFirstStep(), before);
    if (option->GetLastStep() != nullptr) LinkNext(option->GetLastStep(), after);
  }
}

template <class Option>
Step* FlowGroups<Option>::StepAfterRun(const Option* option) {
  visited_.Clear();
  Step* step = option->GetLastStep();
  while (step != nullptr && GroupKind<Option>::OptionOf(step) == option) {
    if (!visited_.Mark(step)) return nullptr;
    step = step->GetNextStep();
  }
  return step;
}

template <class Option>
Step* FlowGroups<Option>::LastStepOfRun(Step* step, const Option* option) {
  visited_.Clear();
  // The start is marked too, so a link back to it ends the walk. In the loop condition Mark comes
  // last, so only steps that belong to the run are marked.
  visited_.Mark(step);
  for (Step* next = step->GetNextStep();
       next != nullptr && GroupKind<Option>::OptionOf(next) == option && visited_.Mark(next);
       next = step->GetNextStep()) {
    step = next;
  }
  return step;
}

// The member definitions are visible only in this file, and the header declares these
// instantiations extern, so they have to be made here. A further kind of option would need a line
// here and its own GroupKind.
template class FlowGroups<BranchOption>;
template class FlowGroups<AlternativeOption>;
