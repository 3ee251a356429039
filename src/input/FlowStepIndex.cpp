/*
 * Answers which steps and options a set of names stands for: ResolveFlowStep creates what is
 * missing, LookupFlowStep only searches. Both work from the top down, from the head step to the
 * options, then the route step and the alternative step below it. Options come before members
 * because the alternative option is part of a member's key. Small groups are scanned and larger
 * ones answered from many_members_ alone, so new members must be added through ResolveMember to
 * keep that map complete.
 */
#include "input/FlowStepIndex.h"

#include <functional>

#include "model/AlternativeOption.h"
#include "model/BranchOption.h"
#include "model/ModelData.h"
#include "model/Route.h"
#include "model/Step.h"

namespace {

// Up to this many members a scan of a group step's member list is cheaper
// than a hash lookup; data rarely has more sub-steps or alternatives.
constexpr size_t kScanLimit = 8;

// Compares names, not pointers, and matches two absent options. This has to agree with the
// equality of Key, or a group step would give other answers once it moves from the scan to the
// hash map.
bool SameOption(const AlternativeOption* a, const AlternativeOption* b) {
  if (a == nullptr || b == nullptr) return a == b;
  return a->GetName() == b->GetName();
}

// A group without an option, or an option without a group, counts as naming no option at all.
bool BothGiven(const std::string& group, const std::string& option) {
  return !group.empty() && !option.empty();
}

// Grows the vector as needed and leaves null in the gaps: storing id 5 in an empty vector makes
// six slots, the first five null. Negative ids are not filed.
template <class Record>
void StoreById(std::vector<Record*>& slots, Record* record) {
  if (record->GetId() < 0) return;
  const auto slot = static_cast<size_t>(record->GetId());
  if (slot >= slots.size()) slots.resize(slot + 1, nullptr);
  slots[slot] = record;
}

template <class Record>
Record* AtId(const std::vector<Record*>& slots, int id) {
  // The cast turns a negative id into a very large number, so one comparison rejects ids on both
  // sides of the range.
  return static_cast<unsigned>(id) < slots.size() ? slots[static_cast<unsigned>(id)] : nullptr;
}

template <class Option>
Option* FindOption(const std::unordered_map<std::string, Option*>& options,
                   const std::string& key) {
  auto it = options.find(key);
  return it == options.end() ? nullptr : it->second;
}

// Branch group steps without a route are filed under -1. FindBranchGroupStep returns null for a
// null route before it gets as far as a key.
int RouteKey(const Route* route) { return route == nullptr ? -1 : route->GetId(); }

}  // namespace

std::size_t FlowStepIndex::KeyHash::operator()(const Key& key) const {
  std::size_t hash = std::hash<std::string_view>()(key.name);
  hash ^= std::hash<int>()(key.parent) + 0x9e3779b97f4a7c15ULL + (hash << 6) + (hash >> 2);
  // A key without an option skips this round. Should its hash still equal that of a key with an
  // empty option name, has_option keeps the two apart in the comparison.
  if (key.has_option) {
    hash ^= std::hash<std::string_view>()(key.option) + 0x9e3779b97f4a7c15ULL + (hash << 6) +
            (hash >> 2);
  }
  return hash;
}

FlowStepIndex::FlowStepIndex(ModelData& model) : model_(model) {}

std::string FlowStepIndex::OptionKey(const Route* route, const std::string& group,
                                     const std::string& option) {
  // A null route adds an empty text, so group G and option O give ";G;O".
  std::string key = route == nullptr ? std::string() : route->GetName();
  key += ';';
  key += group;
  key += ';';
  key += option;
  return key;
}

FlowStepIndex::Key FlowStepIndex::MakeKey(int parent, const std::string& name,
                                          const AlternativeOption* option) {
  return Key{parent, name, option != nullptr,
             option != nullptr ? std::string_view(option->GetName()) : std::string_view()};
}

Step* FlowStepIndex::Find(const StepMap& steps, const Key& key) {
  auto it = steps.find(key);
  return it == steps.end() ? nullptr : it->second;
}

Step* FlowStepIndex::NewStep(const std::string& name, Route* route) {
  auto* step = new Step(name, route);
  model_.AddStep(step);
  model_.AppendToList(step);
  return step;
}

Step* FlowStepIndex::FindMember(const Step* group, const std::string& name,
                                const AlternativeOption* option) const {
  const std::vector<Step*>& members = group->ViewMembers();
  // Up to eight members the scan decides; from nine on only the map is asked, and a miss there is
  // final.
  if (members.size() > kScanLimit) {
    return Find(many_members_, MakeKey(group->GetId(), name, option));
  }
  for (Step* member : members) {
    if (member->GetName() == name && SameOption(member->GetAlternativeOption(), option)) {
      return member;
    }
  }
  return nullptr;
}

Step* FlowStepIndex::ResolveMember(Step* group, const std::string& name,
                                   const AlternativeOption* option, Route* route) {
  if (Step* found = FindMember(group, name, option)) return found;
  Step* step = NewStep(name, route);
  // The size tests below count the new step, so this call has to enter it in the group's member
  // list first.
  step->SetGroupStep(group);
  // The new step takes its option only after this call; it is filed under
  // the option it is made for.
  const std::vector<Step*>& members = group->ViewMembers();
  // At the ninth member all nine are filed at once; from the tenth on, only the new member is. The
  // equality test makes the bulk filing happen once, so members must join one at a time.
  if (members.size() == kScanLimit + 1) {
    // The group step leaves the scan: its members are filed in order, so the
    // first member of a key stays the one found.
    for (Step* member : members) {
      const AlternativeOption* filed = member == step ? option : member->GetAlternativeOption();
      // try_emplace leaves an existing entry alone, and the key views the member's own name, which
      // lives as long as the step.
      many_members_.try_emplace(MakeKey(group->GetId(), member->GetName(), filed), member);
    }
  } else if (members.size() > kScanLimit + 1) {
    many_members_.try_emplace(MakeKey(group->GetId(), step->GetName(), option), step);
  }
  return step;
}

AlternativeOption* FlowStepIndex::ResolveAlternativeOption(Route* route,
                                                           const FlowStepNames& names) {
  if (!BothGiven(names.altg_group, names.altg_option)) return nullptr;
  std::string key = OptionKey(route, names.altg_group, names.altg_option);
  if (AlternativeOption* option = FindOption(alternative_options_, key)) return option;
  auto* option = new AlternativeOption(names.altg_option, route);
  model_.AppendToList(option);
  StoreById(alternative_option_by_id_, option);
  alternative_options_.emplace(std::move(key), option);
  return option;
}

BranchOption* FlowStepIndex::ResolveBranchOption(Route* route, const FlowStepNames& names) {
  if (!BothGiven(names.branch_group, names.branch_option)) return nullptr;
  // Saves building the key text and two hash lookups when a row names the same route, group and
  // option as the last one that named a branch.
  if (last_branch_option_ != nullptr && route == last_branch_route_ &&
      names.branch_group == last_branch_group_ && names.branch_option == last_branch_option_name_) {
    return last_branch_option_;  // its group step was made with it
  }
  std::string key = OptionKey(route, names.branch_group, names.branch_option);
  BranchOption* option = FindOption(branch_options_, key);
  if (option == nullptr) {
    option = new BranchOption(names.branch_option, route);
    model_.AppendToList(option);
    StoreById(branch_option_by_id_, option);
    branch_options_.emplace(std::move(key), option);
  }
  // Checked apart from the option, because the options of a group share one group step: the second
  // option is new but finds the step in place. Options are keyed by route name and group steps by
  // route id, so an option found above does not prove that this route has its group step.
  if (Find(branch_group_steps_, MakeKey(RouteKey(route), names.branch_group, nullptr)) ==
      nullptr) {
    Step* group = NewStep(names.branch_group, route);
    group->SetStepType(Step::kBranchGroup);
    // The stored key must view the step's own name; the row's text need not outlive this call.
    branch_group_steps_.emplace(MakeKey(RouteKey(route), group->GetName(), nullptr), group);
  }
  // Remembered only once the option and its group step both exist, which lets the shortcut above
  // skip both checks. Rows that name no branch return earlier and leave the memory as it was.
  last_branch_route_ = route;
  last_branch_group_ = names.branch_group;
  last_branch_option_name_ = names.branch_option;
  last_branch_option_ = option;
  return option;
}

FlowSteps FlowStepIndex::ResolveFlowStep(Route* route, const FlowStepNames& names) {
  FlowSteps steps;
  // Head steps are filed only here, so the last one is still the one filed
  // under its route and name.
  if (last_head_ != nullptr && last_head_->GetRoute() == route && route != nullptr &&
      last_head_->GetName() == names.step) {
    steps.head = last_head_;
  } else {
    steps.head = model_.FindHeadStep(route, names.step);
    if (steps.head == nullptr) {
      steps.head = NewStep(names.step, route);
      model_.AddHeadStep(steps.head);
    }
    last_head_ = steps.head;
  }
  AlternativeOption* alternative_option = ResolveAlternativeOption(route, names);
  BranchOption* branch_option = ResolveBranchOption(route, names);

  if (!names.sub_step.empty()) {
    steps.route_step = ResolveMember(steps.head, names.sub_step, alternative_option, route);
  }
  // An alternative step belongs under a route step; without one the names
  // reach no further.
  if (!names.alternative_no.empty() && steps.route_step != nullptr) {
    steps.alternative_step =
        ResolveMember(steps.route_step, names.alternative_no, alternative_option, route);
  }

  if (branch_option != nullptr) {
    if (steps.route_step != nullptr) steps.route_step->SetBranchOption(branch_option);
    if (steps.alternative_step != nullptr) steps.alternative_step->SetBranchOption(branch_option);
    // Without a route step this stores null again, so the first later row of the option that has
    // one still sets it.
    if (branch_option->GetFirstStep() == nullptr) branch_option->SetFirstStep(steps.route_step);
  }
  if (alternative_option != nullptr) {
    // New members get their alternative option only here, which is why ResolveMember is handed it
    // separately. A step found again may switch to an option of another group, but only to one of
    // the same name, so its key in many_members_ stays true.
    if (steps.route_step != nullptr) steps.route_step->SetAlternativeOption(alternative_option);
    if (steps.alternative_step != nullptr) {
      steps.alternative_step->SetAlternativeOption(alternative_option);
    }
    if (alternative_option->GetFirstStep() == nullptr) {
      alternative_option->SetFirstStep(steps.route_step);
    }
  }
  return steps;
}

bool FlowStepIndex::LookupFlowStep(Route* route, const FlowStepNames& names,
                                   FlowSteps& steps) const {
  Step* head = FindHeadStep(route, names.step);
  if (head == nullptr) return false;
  const AlternativeOption* alternative_option = nullptr;
  // With only one of the two cells filled the option stays null, and the search goes on among
  // members without an option, just where ResolveFlowStep files such rows.
  if (BothGiven(names.altg_group, names.altg_option)) {
    alternative_option = FindAlternativeOption(route, names.altg_group, names.altg_option);
    if (alternative_option == nullptr) return false;
  }
  if (BothGiven(names.branch_group, names.branch_option) &&
      FindBranchOption(route, names.branch_group, names.branch_option) == nullptr) {
    return false;
  }

  Step* route_step = nullptr;
  if (!names.sub_step.empty()) {
    route_step = FindMember(head, names.sub_step, alternative_option);
    if (route_step == nullptr) return false;
  }
  if (names.alternative_no.empty()) {
    steps = FlowSteps{head, route_step, nullptr};
    return false;
  }
  // Alternative steps are searched under a route step, so without SUB_STEP there is no parent to
  // look in.
  if (route_step == nullptr) return false;
  Step* alternative_step = FindMember(route_step, names.alternative_no, alternative_option);
  if (alternative_step == nullptr) return false;
  steps = FlowSteps{head, route_step, alternative_step};
  return true;
}

Step* FlowStepIndex::FindHeadStep(const Route* route, const std::string& name) const {
  // ResolveFlowStep files head steps in the store; the index itself remembers only the last one.
  return model_.FindHeadStep(route, name);
}

Step* FlowStepIndex::FindBranchGroupStep(const Route* route, const std::string& name) const {
  if (route == nullptr) return nullptr;
  return Find(branch_group_steps_, MakeKey(route->GetId(), name, nullptr));
}

BranchOption* FlowStepIndex::FindBranchOption(const Route* route, const std::string& group,
                                              const std::string& option) const {
  return FindOption(branch_options_, OptionKey(route, group, option));
}

AlternativeOption* FlowStepIndex::FindAlternativeOption(const Route* route,
                                                        const std::string& group,
                                                        const std::string& option) const {
  return FindOption(alternative_options_, OptionKey(route, group, option));
}

BranchOption* FlowStepIndex::GetBranchOption(int id) const {
  return AtId(branch_option_by_id_, id);
}

AlternativeOption* FlowStepIndex::GetAlternativeOption(int id) const {
  return AtId(alternative_option_by_id_, id);
}
