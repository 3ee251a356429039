#include "model/Step.h"

#include <algorithm>
#include <utility>

#include "model/Equipment.h"
#include "model/EquipmentGroup.h"
#include "model/FlowModification.h"
#include "model/IdCounter.h"
#include "model/Lot.h"
#include "model/ModelData.h"
#include "model/Product.h"
#include "model/Recipe.h"
#include "model/RecordId.h"
#include "model/Route.h"
#include "model/SlotPool.h"
#include "model/Stage.h"

namespace {
IdCounter stepIds;

// Never destroyed: the store may delete its steps during static destruction.
SlotPool& StepSlots() {
  static SlotPool* const pool = new SlotPool(sizeof(Step));
  return *pool;
}

// Flow-modification lists are ordered by (start, end); the id breaks ties so
// that the order never depends on the order of insertion.
bool PeriodBefore(const FlowModification* a, const FlowModification* b) {
  if (a->GetStart() != b->GetStart()) return a->GetStart() < b->GetStart();
  if (a->GetEnd() != b->GetEnd()) return a->GetEnd() < b->GetEnd();
  return a->GetId() < b->GetId();
}

// Moves the periods at the front of the list that ended before time to the
// retired list; returns the first period still open, null when none is left.
FlowModification* RetireEnded(std::vector<FlowModification*>& periods,
                              std::vector<FlowModification*>& retired, int64_t time) {
  auto open = periods.begin();
  while (open != periods.end() && (*open)->GetEnd() < time) ++open;
  retired.insert(retired.end(), periods.begin(), open);
  periods.erase(periods.begin(), open);
  return periods.empty() ? nullptr : periods.front();
}

// A missing record has no key: -1 is never an id, so its lookup fails.
template <class Record>
int KeyOf(const Record* record) {
  return record == nullptr ? -1 : record->GetId();
}

// The entry under (product, else wildcard product) then (stage, else empty
// stage) in one row of a process-time table; null when a level has neither
// key, or when the entry found is null.
EquipmentTime* LookUpRow(const std::map<int, std::map<int, EquipmentTime*>>& row, int product,
                         int wildcard_product, int stage, int empty_stage) {
  auto by_product = row.find(product);
  if (by_product == row.end()) by_product = row.find(wildcard_product);
  if (by_product == row.end()) return nullptr;
  const auto& by_stage = by_product->second;
  auto entry = by_stage.find(stage);
  if (entry == by_stage.end()) entry = by_stage.find(empty_stage);
  return entry == by_stage.end() ? nullptr : entry->second;
}

// Appends a record not yet listed; false for null or a listed one.
template <class Record>
bool AppendOnce(std::vector<Record*>& list, Record* record) {
  if (record == nullptr || std::find(list.begin(), list.end(), record) != list.end()) {
    return false;
  }
  list.push_back(record);
  return true;
}
}  // namespace

Step::Step(std::string name, Route* route)
    : name_(std::move(name)), route_(route), id_(NextId()), route_id_(IdOrNone(route)) {}

// Each pointer is set with its id (see GetRouteId).
void Step::SetRoute(Route* value) { route_ = value; route_id_ = IdOrNone(value); }
void Step::SetRecipe(Recipe* value) { recipe_ = value; recipe_id_ = IdOrNone(value); }
void Step::SetStage(Stage* value) { stage_ = value; stage_id_ = IdOrNone(value); }
void Step::SetEquipmentGroup(EquipmentGroup* value) {
  equipment_group_ = value;
  equipment_group_id_ = IdOrNone(value);
}

Step::~Step() = default;

void* Step::operator new(std::size_t size) { return StepSlots().Allocate(size); }

void Step::operator delete(void* slot, std::size_t size) { StepSlots().Release(slot, size); }

Step::StepDetails& Step::Details() {
  if (!details_) details_ = std::make_unique<StepDetails>();
  return *details_;
}

int Step::NextId() { return stepIds.Next(); }

void Step::SetMaskLayer(int value) {
  if (value == mask_layer_) return;
  mask_layer_ = value;
  if (route_ != nullptr) route_->SetLastMaskLayer(value);
}

double Step::GetCycleTimeParam(int index) const {
  if (!details_ || index < 0 ||
      static_cast<size_t>(index) >= details_->cycle_time_params.size()) {
    return standard_lead_time_;
  }
  return details_->cycle_time_params[static_cast<size_t>(index)];
}

double Step::GetSecondParam(int index) const {
  if (!details_ || index < 0 || static_cast<size_t>(index) >= details_->second_params.size()) {
    return 0.0;
  }
  return details_->second_params[static_cast<size_t>(index)];
}

void Step::SetOperationSlot(int index, Operation* operation) {
  if (index < 0 || index >= kOperationSlotCount) return;
  operation_slots_[static_cast<size_t>(index)] = operation;
}

Operation* Step::GetOperationSlot(int kind, int index) const {
  if (kind == 0) return operation_;
  if (kind != 1 || index < 0 || index >= kOperationSlotCount) return nullptr;
  return operation_slots_[static_cast<size_t>(index)];
}

void Step::AddSubStep(Step* sub_step) {
  if (sub_step == nullptr) return;
  sub_steps_.push_back(sub_step);
  if (position_ >= 0) sub_step->SetPosition(position_);
}

bool Step::SetGroupStep(Step* group_step) {
  if (group_step == group_step_) return true;
  // Joining a group at or below this step would close a loop of group links.
  for (const Step* above = group_step; above != nullptr; above = above->group_step_) {
    if (above == this) return false;
  }
  if (group_step_ != nullptr) {
    auto& old_members = group_step_->members_;
    old_members.erase(std::remove(old_members.begin(), old_members.end(), this),
                      old_members.end());
  }
  group_step_ = group_step;
  if (group_step != nullptr) group_step->members_.push_back(this);
  return true;
}

Step* Step::GetTopGroupStep() const {
  // Ends: SetGroupStep never lets the links form a cycle.
  Step* top = group_step_;
  while (top != nullptr && top->group_step_ != nullptr) top = top->group_step_;
  return top;
}

Step* Step::FindMember(const std::string& name) const {
  for (Step* member : members_) {
    if (member->GetName() == name) return member;
  }
  return nullptr;
}

void Step::SetRework(RandomVariable* rate, Route* route, Step* step, Route* return_route,
                     Step* return_step) {
  Details().rework = {rate, route, step, return_route, return_step};
}

void Step::SetHold(RandomVariable* rate, RandomVariable* duration) {
  hold_rate_ = rate;
  hold_duration_ = duration;
}

void Step::SetSampling(RandomVariable* rate, int size) {
  sampling_rate_ = rate;
  sampling_size_ = size;
}

void Step::SetScrap(RandomVariable* rate, int size) {
  scrap_rate_ = rate;
  scrap_size_ = size;
}

void Step::AddFlowModification(FlowModification* modification) {
  if (modification == nullptr) return;
  StepDetails& details = Details();
  auto& periods = modification->GetFunctionCode() == 0 ? details.off_flow_modifications
                                                       : details.flow_modifications;
  periods.push_back(modification);
  std::stable_sort(periods.begin(), periods.end(), PeriodBefore);
}

int Step::IsAvailableAt(int64_t time, int64_t second_time) {
  // A step that never had a flow modification runs normally.
  if (!details_) return 1;
  StepDetails& details = *details_;
  if (second_time < time) {
    const bool none = details.flow_modifications.empty() &&
                      details.off_flow_modifications.empty() &&
                      details.retired_flow_modifications.empty();
    return none ? 1 : 0;
  }
  // Windows of availability: before the first open one the step is closed.
  if (const FlowModification* open =
          RetireEnded(details.flow_modifications, details.retired_flow_modifications, time)) {
    if (open->GetStart() > time) return 0;
  }
  // Windows of unavailability.
  if (const FlowModification* off =
          RetireEnded(details.off_flow_modifications, details.retired_flow_modifications, time)) {
    return off->GetStart() > time ? 1 : 0;
  }
  return 1;
}

void Step::SetEquipmentTimeTable(std::shared_ptr<EquipmentTimeTable> by_equipment,
                                 std::shared_ptr<EquipmentTimeTable> by_group) {
  if (by_equipment) times_by_equipment_ = std::move(by_equipment);
  if (by_group) times_by_group_ = std::move(by_group);
}

EquipmentTime* Step::FindEquipmentTime(const ModelData& model, const Lot* lot,
                                       const Equipment* equipment) const {
  const Product* product = lot == nullptr ? nullptr : model.GetProduct(lot->GetProductId());
  const EquipmentGroup* group = model.GetLotStepGroup(lot);
  return FindEquipmentTime(product, group, equipment, model.GetDefaultProduct(),
                           model.GetDefaultStage());
}

EquipmentTime* Step::FindEquipmentTime(const Product* product, const EquipmentGroup* group,
                                       const Equipment* equipment,
                                       const Product* wildcard_product,
                                       const Stage* empty_stage) const {
  const int product_key = KeyOf(product);
  const int wildcard_key = KeyOf(wildcard_product);
  const int stage_key = KeyOf(stage_);
  const int empty_stage_key = KeyOf(empty_stage);
  if (times_by_equipment_ && equipment != nullptr) {
    auto row = times_by_equipment_->find(equipment->GetId());
    if (row != times_by_equipment_->end()) {
      // An equipment row decides only when it yields an entry; otherwise the
      // group row is asked.
      if (EquipmentTime* entry =
              LookUpRow(row->second, product_key, wildcard_key, stage_key, empty_stage_key)) {
        return entry;
      }
    }
  }
  if (times_by_group_ && group != nullptr) {
    auto row = times_by_group_->find(group->GetId());
    if (row != times_by_group_->end()) {
      return LookUpRow(row->second, product_key, wildcard_key, stage_key, empty_stage_key);
    }
  }
  return nullptr;
}

bool Step::AddBranchGroup(BranchOption* option) {
  if (option == nullptr) return false;
  return AppendOnce(Details().branch_options, option);
}

bool Step::AddAlternativeGroup(AlternativeOption* option) {
  if (option == nullptr) return false;
  return AppendOnce(Details().alternative_options, option);
}

const std::vector<BranchOption*>& Step::ViewBranchGroups() const {
  static const std::vector<BranchOption*> none;
  return details_ ? details_->branch_options : none;
}

const std::vector<AlternativeOption*>& Step::ViewAlternativeGroups() const {
  static const std::vector<AlternativeOption*> none;
  return details_ ? details_->alternative_options : none;
}
