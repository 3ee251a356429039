#pragma once
// One step of a route: a row of the process flow (a main step or a sub-step),
// or a group step made for a branch or alternative group. Its id is global over
// all routes and is the step's slot in the store's step vector.
//
// Invariants:
// - A sub-step carries the position of its main step; a group step the
//   position of its first member that was appended to the route.
// - A step is a member of at most one group step, and group links never form
//   a cycle (SetGroupStep refuses one), so every walk up the group links ends.
// - The flow-modification lists stay sorted by (start, end), ties by id.
//
// Every record the step points to is owned by the model store.
//
// A large process flow makes several steps per table row, so the record is
// kept small: what only some steps have (rework, split rule, flow
// modifications, cycle-time parameters, reticle needs, the options of a group
// step) lives in a detail block made when first set, and steps are carved
// from a slot pool (SlotPool.h).
#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "model/EquipmentTime.h"
#include "model/RecordIdLess.h"
#include "model/Reticle.h"

class AlternativeOption;
class BatchSetup;
class BranchOption;
class Equipment;
class EquipmentGroup;
class FlowModification;
class Lot;
class ModelData;
class Operation;
class Product;
class RandomVariable;
class RecipeGroup;
class Recipe;
class Route;
class Setup;
class SplitRule;
class Stage;
class Step;
class Workcenter;

// Where a lot goes when the step sends it to rework, and where it comes back.
struct StepRework {
  RandomVariable* rate = nullptr;
  Route* route = nullptr;
  Step* step = nullptr;
  Route* return_route = nullptr;
  Step* return_step = nullptr;
};

class Step {
 public:
  // Step types.
  static constexpr int kInRoute = 0;
  static constexpr int kOutsideRoute = 1;  // the initial type
  static constexpr int kSubStep = 2;
  static constexpr int kBranchGroup = 3;
  static constexpr int kAlternativeGroup = 4;
  static constexpr int kOperationSlotCount = 5;

  Step(std::string name, Route* route);
  ~Step();
  Step(const Step&) = delete;
  Step& operator=(const Step&) = delete;

  static void* operator new(std::size_t size);
  static void operator delete(void* slot, std::size_t size);

  const std::string& GetName() const { return name_; }
  int GetId() const { return id_; }
  int GetPosition() const { return position_; }
  void SetPosition(int value) { position_ = value; }
  Route* GetRoute() const { return route_; }
  void SetRoute(Route* value);
  // The ids of the route, recipe, group and stage, -1 for none: kept beside
  // the step's own id, so that moving a lot onto the step reads one line of
  // it and none of those records.
  int GetRouteId() const { return route_id_; }
  int GetRecipeId() const { return recipe_id_; }
  int GetEquipmentGroupId() const { return equipment_group_id_; }
  int GetStageId() const { return stage_id_; }
  int GetStepType() const { return step_type_; }
  void SetStepType(int value) { step_type_ = value; }
  bool IsSubStep() const { return step_type_ == kSubStep; }

  // What the step needs.
  BatchSetup* GetBatchSetup() const { return batch_setup_; }
  void SetBatchSetup(BatchSetup* value) { batch_setup_ = value; }
  Recipe* GetRecipe() const { return recipe_; }
  void SetRecipe(Recipe* value);
  RecipeGroup* GetRecipeGroup() const { return recipe_group_; }
  void SetRecipeGroup(RecipeGroup* value) { recipe_group_ = value; }
  EquipmentGroup* GetEquipmentGroup() const { return equipment_group_; }
  void SetEquipmentGroup(EquipmentGroup* value);
  Workcenter* GetWorkcenter() const { return workcenter_; }
  void SetWorkcenter(Workcenter* value) { workcenter_ = value; }
  Workcenter* GetNextWorkcenter() const { return next_workcenter_; }
  void SetNextWorkcenter(Workcenter* value) { next_workcenter_ = value; }
  Stage* GetStage() const { return stage_; }
  void SetStage(Stage* value);
  Setup* GetSetup() const { return setup_; }
  void SetSetup(Setup* value) { setup_ = value; }

  // The caller raises the value to the route's last mask layer, so that mask
  // layers never decrease along a route. A value that differs from the step's
  // current one also becomes the route's last mask layer.
  int GetMaskLayer() const { return mask_layer_; }
  void SetMaskLayer(int value);

  double GetOdd() const { return odd_; }
  void SetOdd(double value) { odd_ = value; }
  double GetStandardLeadTime() const { return standard_lead_time_; }
  void SetStandardLeadTime(double value) { standard_lead_time_ = value; }
  double GetWorkload() const { return workload_; }
  void SetWorkload(double value) { workload_ = value; }

  std::vector<double> GetCycleTimeParams() const {
    return details_ ? details_->cycle_time_params : std::vector<double>();
  }
  void SetCycleTimeParams(std::vector<double> values) {
    Details().cycle_time_params = std::move(values);
  }
  // The standard lead time for an index outside the parameters.
  double GetCycleTimeParam(int index) const;
  // The parameters accumulated along the route up to this step.
  std::vector<double> GetSecondParams() const {
    return details_ ? details_->second_params : std::vector<double>();
  }
  void SetSecondParams(std::vector<double> values) { Details().second_params = std::move(values); }
  // 0.0 for an index outside the vector.
  double GetSecondParam(int index) const;

  Operation* GetOperation() const { return operation_; }
  void SetOperation(Operation* value) { operation_ = value; }
  int GetOperationSeqNr() const { return operation_seq_nr_; }
  void SetOperationSeqNr(int value) { operation_seq_nr_ = value; }
  // An index outside 0..4 is ignored.
  void SetOperationSlot(int index, Operation* operation);
  std::array<Operation*, kOperationSlotCount> GetOperationSlots() const { return operation_slots_; }
  // Kind 0: the operation; kind 1: the slot at the index (null outside 0..4);
  // any other kind: null.
  Operation* GetOperationSlot(int kind, int index) const;

  // Sub-steps of a main step, in table order. A sub-step added after its main
  // step was appended to the route takes the main step's position.
  void AddSubStep(Step* sub_step);
  std::vector<Step*> GetSubSteps() const { return sub_steps_; }
  const std::vector<Step*>& ViewSubSteps() const { return sub_steps_; }
  RandomVariable* GetAlternativeChoice() const { return alternative_choice_; }
  void SetAlternativeChoice(RandomVariable* value) { alternative_choice_ = value; }

  // Group membership. SetGroupStep makes this step a member of the group step
  // (and leaves the group it was in before); null leaves the current group.
  // It returns false and changes nothing when the group step is this step or
  // a group step below it (the links would form a cycle).
  bool SetGroupStep(Step* group_step);
  Step* GetGroupStep() const { return group_step_; }
  // The outermost group step above this step; null when it is no member.
  Step* GetTopGroupStep() const;
  std::vector<Step*> GetMembers() const { return members_; }
  const std::vector<Step*>& ViewMembers() const { return members_; }
  Step* GetFirstMember() const { return members_.empty() ? nullptr : members_.front(); }
  Step* GetLastMember() const { return members_.empty() ? nullptr : members_.back(); }
  // Load-time lookup: the first member of that name, null when none.
  Step* FindMember(const std::string& name) const;

  // Random decisions.
  void SetRework(RandomVariable* rate, Route* route, Step* step, Route* return_route,
                 Step* return_step);
  StepRework GetRework() const { return details_ ? details_->rework : StepRework(); }
  SplitRule* GetSplitRule() const { return details_ ? details_->split_rule : nullptr; }
  void SetSplitRule(SplitRule* value) { Details().split_rule = value; }
  void SetHold(RandomVariable* rate, RandomVariable* duration);
  RandomVariable* GetHoldRate() const { return hold_rate_; }
  RandomVariable* GetHoldDuration() const { return hold_duration_; }
  void SetSampling(RandomVariable* rate, int size);
  RandomVariable* GetSamplingRate() const { return sampling_rate_; }
  int GetSamplingSize() const { return sampling_size_; }
  void SetScrap(RandomVariable* rate, int size);
  RandomVariable* GetScrapRate() const { return scrap_rate_; }
  int GetScrapSize() const { return scrap_size_; }

  // Flow modifications. A period of a non-zero function code is a window in
  // which the step is available (before the first open window it is not); a
  // period of function code 0 is a window in which it is not.
  void AddFlowModification(FlowModification* modification);
  std::vector<FlowModification*> GetFlowModifications() const {
    return details_ ? details_->flow_modifications : std::vector<FlowModification*>();
  }
  std::vector<FlowModification*> GetOffFlowModifications() const {
    return details_ ? details_->off_flow_modifications : std::vector<FlowModification*>();
  }
  std::vector<FlowModification*> GetRetiredFlowModifications() const {
    return details_ ? details_->retired_flow_modifications : std::vector<FlowModification*>();
  }
  // 1 when the step runs normally at time, else 0. Periods that have ended
  // (end before time) move to the retired list for good, so calls must come
  // with non-decreasing times. When second_time is before time, the answer is
  // only whether the step has no flow modification at all.
  int IsAvailableAt(int64_t time, int64_t second_time);

  // Process-time tables (shared by the steps of one recipe). Each table that
  // is given replaces the step's table of its kind; a null one is left alone.
  void SetEquipmentTimeTable(std::shared_ptr<EquipmentTimeTable> by_equipment,
                             std::shared_ptr<EquipmentTimeTable> by_group);
  bool HasEquipmentTimeTable() const { return times_by_equipment_ || times_by_group_; }
  const EquipmentTimeTable* GetTimesByEquipment() const { return times_by_equipment_.get(); }
  const EquipmentTimeTable* GetTimesByGroup() const { return times_by_group_.get(); }
  // The process-time entry of the lot on the equipment: the lot's product and
  // the group of the lot's current step are taken from the model, the
  // fallbacks are the model's "*" product and "DEFAULT_NO_VALUE" stage.
  EquipmentTime* FindEquipmentTime(const ModelData& model, const Lot* lot,
                                   const Equipment* equipment) const;
  // The same with everything given. An entry for the exact equipment always
  // wins over one for the group, even when it is filed only under fallback
  // keys; within one table the exact product wins over the wildcard product,
  // then the exact stage over the empty-cell stage. Any argument may be null.
  EquipmentTime* FindEquipmentTime(const Product* product, const EquipmentGroup* group,
                                   const Equipment* equipment, const Product* wildcard_product,
                                   const Stage* empty_stage) const;
  int64_t GetGroupTime() const { return group_time_; }
  void SetGroupTime(int64_t value) { group_time_ = value; }

  // Null until the reticle_param table gives the step a reticle. Read at
  // every dispatch candidate, so a plain pointer: no reference count.
  const ReticleNeeds* GetReticleNeeds() const {
    return details_ ? details_->reticle_needs : nullptr;
  }
  void SetReticleNeeds(const ReticleNeeds* value) { Details().reticle_needs = value; }

  // Links on the route (Route::AddStep keeps them).
  Step* GetPreviousStep() const { return previous_step_; }
  void SetPreviousStep(Step* value) { previous_step_ = value; }
  Step* GetNextStep() const { return next_step_; }
  void SetNextStep(Step* value) { next_step_ = value; }

  // Branch and alternative options: the option this step belongs to, and the
  // options a group step lists, each once.
  BranchOption* GetBranchOption() const { return branch_option_; }
  void SetBranchOption(BranchOption* value) { branch_option_ = value; }
  // False (and nothing added) for null or an option already listed.
  bool AddBranchGroup(BranchOption* option);
  std::vector<BranchOption*> GetBranchGroups() const { return ViewBranchGroups(); }
  // The list as it stands (a shared empty list on a step that lists none).
  const std::vector<BranchOption*>& ViewBranchGroups() const;
  AlternativeOption* GetAlternativeOption() const { return alternative_option_; }
  void SetAlternativeOption(AlternativeOption* value) { alternative_option_ = value; }
  // False (and nothing added) for null or an option already listed.
  bool AddAlternativeGroup(AlternativeOption* option);
  std::vector<AlternativeOption*> GetAlternativeGroups() const { return ViewAlternativeGroups(); }
  const std::vector<AlternativeOption*>& ViewAlternativeGroups() const;

  // Litho cluster: the start and end flags of a run of cluster steps and the
  // order inside the cluster (0-based; -1: the step is no litho-cluster
  // step). Group steps carry the marks of their members.
  bool IsLithoClusterStart() const { return litho_cluster_start_; }
  void SetLithoClusterStart() { litho_cluster_start_ = true; }
  bool IsLithoClusterEnd() const { return litho_cluster_end_; }
  void SetLithoClusterEnd() { litho_cluster_end_ = true; }
  int GetLithoClusterOrder() const { return litho_cluster_order_; }
  void SetLithoClusterOrder(int value) { litho_cluster_order_ = value; }

  bool IsOptional() const { return optional_; }
  void SetOptional(bool value) { optional_ = value; }
  bool IsNotValid() const { return not_valid_; }
  void SetNotValid(bool value) { not_valid_ = value; }
  bool IsMain() const { return main_; }
  void SetMain(bool value) { main_ = value; }
  bool IsLitho() const { return litho_; }
  void SetLitho(bool value) { litho_ = value; }
  bool IsAlternativeByRate() const { return alternative_by_rate_; }
  void SetAlternativeByRate(bool value) { alternative_by_rate_ = value; }
  bool IsDedicated() const { return dedicated_; }
  void SetDedicated(bool value) { dedicated_ = value; }
  // Seconds.
  int64_t GetMinimumWait() const { return minimum_wait_; }
  void SetMinimumWait(int64_t value) { minimum_wait_ = value; }

  // Advances the Step id counter and returns the new value without
  // creating a record.
  static int NextId();

 private:
  // What only some steps have; made on the first setter that needs it.
  struct StepDetails {
    std::vector<double> cycle_time_params;
    std::vector<double> second_params;
    StepRework rework;
    SplitRule* split_rule = nullptr;
    std::vector<FlowModification*> flow_modifications;      // function codes other than 0
    std::vector<FlowModification*> off_flow_modifications;  // function code 0
    std::vector<FlowModification*> retired_flow_modifications;
    const ReticleNeeds* reticle_needs = nullptr;  // owned by the store
    std::vector<BranchOption*> branch_options;  // of a group step
    std::vector<AlternativeOption*> alternative_options;
  };
  StepDetails& Details();

  // Members are ordered by size, so that the record has no padding holes.
  std::string name_;
  Route* route_;
  BatchSetup* batch_setup_ = nullptr;
  Recipe* recipe_ = nullptr;
  RecipeGroup* recipe_group_ = nullptr;
  EquipmentGroup* equipment_group_ = nullptr;
  Workcenter* workcenter_ = nullptr;
  Workcenter* next_workcenter_ = nullptr;
  Stage* stage_ = nullptr;
  Setup* setup_ = nullptr;
  Operation* operation_ = nullptr;
  std::array<Operation*, kOperationSlotCount> operation_slots_{};
  double odd_ = 0;
  double standard_lead_time_ = 0;
  double workload_ = 0;
  int64_t group_time_ = 0;
  int64_t minimum_wait_ = 0;
  RandomVariable* alternative_choice_ = nullptr;
  RandomVariable* hold_rate_ = nullptr;
  RandomVariable* hold_duration_ = nullptr;
  RandomVariable* sampling_rate_ = nullptr;
  RandomVariable* scrap_rate_ = nullptr;
  Step* group_step_ = nullptr;
  Step* previous_step_ = nullptr;
  Step* next_step_ = nullptr;
  BranchOption* branch_option_ = nullptr;
  AlternativeOption* alternative_option_ = nullptr;
  std::vector<Step*> sub_steps_;
  std::vector<Step*> members_;
  std::shared_ptr<EquipmentTimeTable> times_by_equipment_;
  std::shared_ptr<EquipmentTimeTable> times_by_group_;
  std::unique_ptr<StepDetails> details_;
  int id_;
  int route_id_ = -1;
  int recipe_id_ = -1;
  int equipment_group_id_ = -1;
  int stage_id_ = -1;
  int position_ = -1;
  int step_type_ = kOutsideRoute;
  int mask_layer_ = 0;
  int operation_seq_nr_ = 0;
  int sampling_size_ = 0;
  int scrap_size_ = 0;
  int litho_cluster_order_ = -1;
  bool litho_cluster_start_ = false;
  bool litho_cluster_end_ = false;
  bool optional_ = false;
  bool not_valid_ = false;
  bool main_ = true;
  bool litho_ = false;
  bool alternative_by_rate_ = false;
  bool dedicated_ = true;
};
