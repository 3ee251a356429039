/*
 * Answers where a lot stands and what lies ahead by turning the lot's ids into store records and
 * then following step links. The lookahead queries for names, stages and groups go through
 * StepAhead, which picks the entry step and leaves the remaining hops to Follow.
 * GetStepAheadEquipment does its own id checks, because it reports bad ids and accepts the current
 * step as a target. Missing records give an empty or sentinel answer, but a route without steps
 * can end the run.
 */
#include "model/RouteNavigator.h"

#include "kernel/Console.h"
#include "model/EquipmentGroup.h"
#include "model/EquipmentStateView.h"
#include "model/Lot.h"
#include "model/ModelData.h"
#include "model/Route.h"
#include "model/Stage.h"
#include "model/Step.h"

namespace {

bool InRange(int id, int size) { return id >= 0 && id < size; }

std::string StageName(const Step* step) {
  return step != nullptr && step->GetStage() != nullptr ? step->GetStage()->GetName()
                                                        : std::string();
}

}  // namespace

std::string RouteNavigator::GetStepName(int step_id) const {
  const Step* step = model_.GetStep(step_id);
  if (step == nullptr) return {};
  const Step* top = step->GetTopGroupStep();
  return top != nullptr ? top->GetName() : step->GetName();
}

std::string RouteNavigator::GetLotStepName(const Lot* lot) const {
  return lot == nullptr ? std::string() : GetStepName(lot->GetStepId());
}

const Step* RouteNavigator::Follow(const Step* step, int hops) const {
  // An acyclic chain of registered steps is never longer than the store's
  // step slots: a walk past that length has gone round a loop.
  const int bound = model_.GetStepSlotCount() + 1;
  for (int i = 0; step != nullptr && i < hops; ++i) {
    // With 5 step slots the bound is 6: six hops are taken, and a request for a seventh gives
    // null.
    if (i >= bound) return nullptr;
    step = step->GetNextStep();
  }
  return step;
}

const Step* RouteNavigator::StepAhead(const Lot* lot, int n, const char* message) const {
  // Checked before the lot, so a bad lookahead is reported even when the lot is null.
  if (n < 1) {
    consolePrintf("%s\n", message);
    n = 1;
  }
  // An id out of range gives null here, while an id in range whose slot is empty goes on and
  // enters at the start of the route.
  if (lot == nullptr || !InRange(lot->GetStepId(), model_.GetStepSlotCount())) return nullptr;
  const Route* route = model_.RouteAt(lot->GetRouteId());
  if (route == nullptr) return nullptr;
  const Step* current = model_.GetStep(lot->GetStepId());
  // Route::GetNextStep ends the run for a route without steps.
  const Step* first = current != nullptr ? route->GetNextStep(current) : FirstStepOfRoute(route);
  // The entry step already counts as one step ahead, so n = 3 leaves two hops and n = 1 leaves
  // none.
  return Follow(first, n - 1);
}

const Step* RouteNavigator::FindStepAhead(const Lot* lot, int n) const {
  return StepAhead(lot, n, "Get Next Step but given invalid future lookahead");
}

int RouteNavigator::GetNextStepId(const Lot* lot, int n) const {
  const Step* step = FindStepAhead(lot, n);
  return step != nullptr ? step->GetId() : -1;
}

std::string RouteNavigator::GetNextStepName(const Lot* lot, int n) const {
  const Step* step = FindStepAhead(lot, n);
  return step != nullptr ? step->GetName() : std::string();
}

std::string RouteNavigator::GetStageAheadName(const Lot* lot, int n) const {
  return StageName(StepAhead(lot, n, "Get Stage but given invalid future lookahead"));
}

std::string RouteNavigator::GetNextStepStageName(const Lot* lot) const {
  return StageName(FindStepAhead(lot, 1));
}

std::string RouteNavigator::GetNextStepGroupName(const Lot* lot) const {
  const Step* step = FindStepAhead(lot, 1);
  return step != nullptr && step->GetEquipmentGroup() != nullptr
             ? step->GetEquipmentGroup()->GetName()
             : std::string();
}

const Step* RouteNavigator::RegisteredStep(const Lot* lot) const {
  return lot == nullptr ? nullptr : model_.GetStep(lot->GetStepId());
}

void RouteNavigator::GetLotStepEquipment(const Lot* lot, std::vector<Equipment*>& out,
                                         const EquipmentStateView& state) const {
  const Step* step = RegisteredStep(lot);
  if (step != nullptr) state.AppendGroupEquipment(step->GetEquipmentGroup(), out);
}

// Entries already in out are kept, and on kNoStep nothing has been appended. A null lot is
// answered without a message.
int RouteNavigator::GetStepAheadEquipment(const Lot* lot, int n, std::vector<Equipment*>& out,
                                          const EquipmentStateView& state) const {
  if (lot == nullptr) return kNoStep;
  if (!InRange(lot->GetRouteId(), model_.GetRouteCount())) {
    consolePrintf("Route Not Found %d\n", lot->GetId());
    return kNoStep;
  }
  if (!InRange(lot->GetStepId(), model_.GetStepSlotCount())) {
    consolePrintf("Step Not Found %d\n", lot->GetStepId());
    return kNoStep;
  }
  const Route* route = model_.RouteAt(lot->GetRouteId());
  if (route == nullptr) return kNoStep;
  const Step* step = model_.GetStep(lot->GetStepId());
  // A lookahead of 0 or less skips the walk and stays on the current step, so an empty step slot
  // then gives kNoStep instead of the route's first step.
  if (n > 0) {
    // Without a current step the walk enters at the route's first step as
    // stored (an empty route ends the run here).
    step = step != nullptr ? route->GetNextStep(step) : route->GetNextStep(nullptr);
    step = Follow(step, n - 1);
  }
  if (step == nullptr) return kNoStep;
  const std::vector<Step*>& sub_steps = step->ViewSubSteps();
  if (step->GetStepType() == Step::kSubStep && !sub_steps.empty()) {
    for (const Step* sub_step : sub_steps) {
      state.AppendGroupEquipment(sub_step->GetEquipmentGroup(), out);
    }
  } else {
    state.AppendGroupEquipment(step->GetEquipmentGroup(), out);
  }
  return step->GetId();
}

void RouteNavigator::GetSubStepIds(int step_id, std::vector<int>& out) const {
  const Step* step = model_.GetStep(step_id);
  if (step == nullptr || step->GetStepType() == Step::kSubStep) return;
  for (const Step* sub_step : step->ViewSubSteps()) out.push_back(sub_step->GetId());
}

int RouteNavigator::GetRouteLastMaskLayer(const Lot* lot) const {
  if (lot == nullptr) return 0;
  const Route* route = model_.RouteAt(lot->GetRouteId());
  return route != nullptr ? route->GetLastMaskLayer() : 0;
}

// With a last layer of 30 and the lot's step at layer 12 the answer is 18; a lot without a
// registered step still has all 30 ahead. The difference is not clamped, so a step above the last
// layer gives a negative number.
int RouteNavigator::GetRemainingMaskLayers(const Lot* lot) const {
  if (lot == nullptr) return 0;
  const int last = GetRouteLastMaskLayer(lot);
  const Step* step = RegisteredStep(lot);
  return step != nullptr ? last - step->GetMaskLayer() : last;
}

// Uses the route the step itself belongs to, not the lot's route id. Positions start at 0, so on a
// route of 10 steps a lot at position 7 has 3 left, its own step included.
int RouteNavigator::GetRemainingStepCount(const Lot* lot) const {
  const Step* step = RegisteredStep(lot);
  if (step == nullptr || step->GetRoute() == nullptr) return -1;
  return step->GetRoute()->GetStepCount() - step->GetPosition();
}
