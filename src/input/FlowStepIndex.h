#pragma once
// Turns the naming cells of a process_flow row into the steps of the route's
// hierarchy, for every pass over the table:
//
//   head step (type 1)         one per (route, STEP)
//     route step               one per (head step, SUB_STEP, alternative option)
//       alternative step       one per (route step, ALTERNATIVE_NO, alternative option)
//   branch group step (type 3) one per (route, BRANCH_GROUP)
//
// An option is keyed by the text "<route>;<group>;<option>" (the route's name,
// not its fab). Two steps "have the same alternative option" when both have
// none or both have one of the same name, so options of equal name in two
// alternative groups count as the same.
//
// The main pass and the branch and alternative passes use ResolveFlowStep
// (find, creating what is missing); the rework, split-and-merge and
// litho-cluster passes use LookupFlowStep (find only). One index serves every
// pass of one model load: the loader creates it before the main pass and
// hands it to each pass; it holds no record of its own (the store owns every
// step and option it creates) and is not needed once the passes are done.
//
// A member is searched among its group step's members in creation order (the
// group step's member list is the list of its route steps, or of its
// alternative steps). A group step with more than kScanLimit members is
// searched through a hash index instead, so resolving a row never costs more
// than a few comparisons however many steps a route or a head step has. The
// index keeps the first member filed under a (group step, name, option name)
// key, which is the first match of the scan because a resolved step's option
// name never changes: a step is only re-resolved by rows naming the same
// option name. Head steps (filed in the store, ModelData::FindHeadStep),
// branch group steps and options are always found by hash. The keys view the
// names of the steps and options themselves, so the index must not outlive
// the store's records (ModelData::ResetForTests).
#include <cstddef>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

class AlternativeOption;
class BranchOption;
class ModelData;
class Route;
class Step;

// The naming cells of a row, as the caller prepared them: SUB_STEP and
// ALTERNATIVE_NO already "DEFAULT_NO_VALUE" when their cell is empty, STEP
// never empty.
struct FlowStepNames {
  std::string step;
  std::string sub_step;
  std::string alternative_no;
  std::string altg_group;
  std::string altg_option;
  std::string branch_group;
  std::string branch_option;
};

// The three levels a row names; null for a level the names do not reach.
struct FlowSteps {
  Step* head = nullptr;
  Step* route_step = nullptr;
  Step* alternative_step = nullptr;
};

class FlowStepIndex {
 public:
  explicit FlowStepIndex(ModelData& model);
  FlowStepIndex(const FlowStepIndex&) = delete;
  FlowStepIndex& operator=(const FlowStepIndex&) = delete;

  // Finds the head step, route step and alternative step of the names,
  // creating each that is missing, and the alternative and branch options
  // (with the branch group step) that the names give in full (group and
  // option both non-empty). A new step is registered in the store and listed;
  // a route step joins its head step, an alternative step its route step. The
  // route step and alternative step take the options the names give (the last
  // row naming an option wins); an option's first step is the first route
  // step that named it. No route step without SUB_STEP, no alternative step
  // without ALTERNATIVE_NO or without a route step. Prints nothing.
  FlowSteps ResolveFlowStep(Route* route, const FlowStepNames& names);

  // Finds the same levels without creating anything. True when the head
  // step, route step and alternative step were all found; `steps` is then
  // written. With ALTERNATIVE_NO empty it is written with the head step, the
  // route step found (null when SUB_STEP is empty too) and no alternative
  // step, and the answer is false. On any other failure `steps` is left as
  // it was. An option that the names give in full must exist; a branch option
  // plays no further part in the search.
  bool LookupFlowStep(Route* route, const FlowStepNames& names, FlowSteps& steps) const;

  // The route's head step of that name (ModelData::FindHeadStep); null when
  // none.
  Step* FindHeadStep(const Route* route, const std::string& name) const;
  // The route's branch group step of that name; null when none.
  Step* FindBranchGroupStep(const Route* route, const std::string& name) const;
  // Options by key text parts; null when none.
  BranchOption* FindBranchOption(const Route* route, const std::string& group,
                                 const std::string& option) const;
  AlternativeOption* FindAlternativeOption(const Route* route, const std::string& group,
                                           const std::string& option) const;
  // Options by id; null outside the ids created here.
  BranchOption* GetBranchOption(int id) const;
  AlternativeOption* GetAlternativeOption(int id) const;

  // "<route>;<group>;<option>".
  static std::string OptionKey(const Route* route, const std::string& group,
                               const std::string& option);

 private:
  // A step under its parent (a route id for head and group steps, a step id
  // for members), by name and the name of its alternative option.
  struct Key {
    int parent;
    std::string_view name;
    bool has_option;
    std::string_view option;
    bool operator==(const Key& other) const = default;
  };
  struct KeyHash {
    std::size_t operator()(const Key& key) const;
  };
  using StepMap = std::unordered_map<Key, Step*, KeyHash>;

  // The key views `name` and the option's name: a key that is stored must
  // view the names of the step and option it files.
  static Key MakeKey(int parent, const std::string& name, const AlternativeOption* option);
  static Step* Find(const StepMap& steps, const Key& key);
  // The first member of the group step with that name and the same
  // alternative option; null when none.
  Step* FindMember(const Step* group, const std::string& name,
                   const AlternativeOption* option) const;
  // The alternative option the names give in full; null when they do not or
  // (lookup only) when it does not exist.
  AlternativeOption* ResolveAlternativeOption(Route* route, const FlowStepNames& names);
  BranchOption* ResolveBranchOption(Route* route, const FlowStepNames& names);
  // A new step of the route, registered in the store and listed.
  Step* NewStep(const std::string& name, Route* route);
  // Finds or creates the member of the group step.
  Step* ResolveMember(Step* group, const std::string& name, const AlternativeOption* option,
                      Route* route);

  ModelData& model_;
  // The last head step and branch option resolved: the rows of a step follow
  // each other and name the same ones. Both stay valid, as nothing here is
  // ever unfiled.
  Step* last_head_ = nullptr;
  const Route* last_branch_route_ = nullptr;
  std::string last_branch_group_;
  std::string last_branch_option_name_;
  BranchOption* last_branch_option_ = nullptr;
  // Members of the group steps that have more than kScanLimit of them:
  // (group step id, SUB_STEP or ALTERNATIVE_NO, option name).
  StepMap many_members_;
  StepMap branch_group_steps_;                // (route id, BRANCH_GROUP)
  std::unordered_map<std::string, BranchOption*> branch_options_;
  std::unordered_map<std::string, AlternativeOption*> alternative_options_;
  std::vector<BranchOption*> branch_option_by_id_;
  std::vector<AlternativeOption*> alternative_option_by_id_;
};
