/*
 * Turns the process-time entry for a lot's step into seconds on one equipment. The equipment
 * derives a raw time from the entry's draw, and that time is divided by the efficiency the state
 * view reports. Single times, start times and group averages all get their draw from FindDraw,
 * which uses the cache only when the query holds one for that same equipment. The methods are
 * const, yet they may fill that cache.
 */
#include "model/ProcessTimeQuery.h"

#include <memory>
#include <vector>

#include "model/Equipment.h"
#include "model/EquipmentGroup.h"
#include "model/EquipmentStateView.h"
#include "model/Lot.h"
#include "model/ModelData.h"
#include "model/ProcessTimeEntryCache.h"
#include "model/Recipe.h"
#include "model/Route.h"
#include "model/Step.h"

namespace {

// t / e, never below one second; a tool at efficiency 0 or below never
// finishes.
double Scaled(double time, double efficiency) {
  // Written as a negated test so that a NaN efficiency ends here too, along with zero and negative
  // ones.
  if (!(efficiency > 0)) return ProcessTimeQuery::kNeverFinishes;
  // A time of 30 at efficiency 0.5 gives 60; 0.4 at 0.8 gives 0.5, which is raised to 1.
  const double x = time / efficiency;
  return x >= 1.0 ? x : 1.0;
}

}  // namespace

EquipmentTime::Draw ProcessTimeQuery::FindDraw(const Lot& lot,
                                               const Equipment& equipment) const {
  // The cache keys its slots by step and product alone, so another equipment's entry could not be
  // told apart once kept; such a query goes past the cache.
  if (entries_ == nullptr || entries_->GetEquipment() != &equipment) {
    return EquipmentTime::Draw(LookUpEntry(lot, equipment));
  }
  // Null means the pair is not kept. A kept draw whose entry is null is still a hit, so a failed
  // look-up is not repeated.
  if (const EquipmentTime::Draw* kept = entries_->Find(lot.GetStepId(), lot.GetProductId())) {
    return *kept;
  }
  // Keep returns a reference into a slot that a later pair may overwrite; returning by value gives
  // the caller its own copy.
  return entries_->Keep(lot.GetStepId(), lot.GetProductId(), LookUpEntry(lot, equipment));
}

const EquipmentTime* ProcessTimeQuery::LookUpEntry(const Lot& lot,
                                                   const Equipment& equipment) const {
  const EquipmentTime* entry = nullptr;
  if (const Step* step = model_.GetStep(lot.GetStepId())) {
    entry = step->FindEquipmentTime(model_, &lot, &equipment);
  }
  // Reached both when the step id is unknown and when the step has no entry for this lot and
  // equipment. The result stays null if the default step is missing or has none either.
  if (entry == nullptr) {
    if (const Step* fallback = model_.GetDefaultStep()) {
      entry = fallback->FindEquipmentTime(model_, &lot, &equipment);
    }
  }
  return entry;
}

double ProcessTimeQuery::GetProcessTime(const Lot& lot, Equipment& equipment,
                                        const EquipmentStateView& state, bool fixed) const {
  const double time = equipment.GetProcessTime(lot, FindDraw(lot, equipment), fixed);
  const double efficiency = state.GetEquipmentEfficiency(&equipment);
  return Scaled(time, efficiency);
}

double ProcessTimeQuery::GetIntervalTime(const Lot& lot, Equipment& equipment,
                                         const EquipmentStateView* state, bool fixed) const {
  const double time = equipment.GetIntervalTime(lot, FindDraw(lot, equipment), fixed);
  const double efficiency = state != nullptr ? state->GetEquipmentEfficiency(&equipment) : 1.0;
  return Scaled(time, efficiency);
}

ProcessTimeQuery::StartTimes ProcessTimeQuery::GetStartTimes(const Lot& lot,
                                                             Equipment& equipment,
                                                             const EquipmentStateView& state,
                                                             bool fixed) const {
  // One draw serves both times. Process is computed before interval because, without fixed, both
  // advance the same random engine, and swapping them would change the results of a run.
  const EquipmentTime::Draw draw = FindDraw(lot, equipment);
  const double process = equipment.GetProcessTime(lot, draw, fixed);
  const double interval = equipment.GetIntervalTime(lot, draw, fixed);
  const double efficiency = state.GetEquipmentEfficiency(&equipment);
  return {Scaled(process, efficiency), Scaled(interval, efficiency)};
}

template <class TimeOf>
int64_t ProcessTimeQuery::Average(int step_id, const Lot& lot, const EquipmentStateView& state,
                                  TimeOf time_of) const {
  const Step* step = model_.GetStep(step_id);
  // SetPosition below dereferences the route, recipe and group, so all three must exist.
  if (step == nullptr || step->GetRoute() == nullptr || step->GetRecipe() == nullptr ||
      step->GetEquipmentGroup() == nullptr) {
    return 0;
  }
  // FindDraw takes the step id from the lot, so a copy is moved to the wanted step; the caller's
  // lot keeps its position.
  const std::unique_ptr<Lot> copy(lot.Clone());
  copy->SetPosition(step->GetRoute()->GetId(), step_id, step->GetRecipe()->GetId(),
                    step->GetEquipmentGroup()->GetId());
  std::vector<Equipment*> equipment;
  state.AppendGroupEquipment(step->GetEquipmentGroup(), equipment);
  int64_t sum = 0;
  for (Equipment* one : equipment) {
    // The cast drops the fraction at each addition: two times of 10.7 give 10, then 20, and an
    // average of 10. An equipment that never finishes adds 2147483647 and so dominates the
    // average.
    sum = static_cast<int64_t>(static_cast<double>(sum) + time_of(*copy, *one));
  }
  // Guards against dividing by zero; an empty group leaves the sum at 0.
  if (!equipment.empty()) sum /= static_cast<int64_t>(equipment.size());
  return sum;
}

int64_t ProcessTimeQuery::GetAverageProcessTime(int step_id, const Lot& lot,
                                                const EquipmentStateView& state) const {
  return Average(step_id, lot, state, [&](const Lot& copy, Equipment& equipment) {
    return GetProcessTime(copy, equipment, state, true);
  });
}

int64_t ProcessTimeQuery::GetAverageIntervalTime(int step_id, const Lot& lot,
                                                 const EquipmentStateView& state) const {
  return Average(step_id, lot, state, [&](const Lot& copy, Equipment& equipment) {
    return GetIntervalTime(copy, equipment, &state, true);
  });
}
