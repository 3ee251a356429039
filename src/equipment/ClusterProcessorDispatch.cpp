// The dispatch of a cluster tool: one queued lot on the chambers its
// group may use now.
//
// The walk reads the ranked queue in place, asks the mode memo before any
// operating-mode lookup, and keeps the group's mask, its value and the down
// test across a run of lots of one group, so that a long queue of lots that
// cannot start costs a few lookups per lot and no copy.
#include "equipment/ClusterProcessor.h"
#include "equipment/QueueWalk.h"
#include "factory/EquipmentState.h"
#include "factory/FactoryState.h"
#include "model/Equipment.h"
#include "model/Lot.h"
#include "model/ModelData.h"
#include "model/Recipe.h"
#include "model/Reticle.h"
#include "model/Step.h"
#include "services/KanbanSlots.h"
#include "services/MachineStates.h"
#include "services/OperatorPool.h"

bool ClusterProcessor::DispatchLot() {
  const FactoryState::LotList* queue = PrepareRankedQueue();
  if (queue == nullptr) return false;
  FactoryState& factory = *services_.factory;
  ModelData& model = *services_.model;
  const Recipe* any_recipe = model.GetDefaultRecipe();
  const int64_t now = GetSimTime();
  const int equipment_id = equipment_->GetId();
  const bool by_agent = equipment_->GetDispatchMode() != 2;
  const bool full_mode_only = equipment_->IsWaitForFullOperatingMode();
  const double factor = services_.operators->GetOperatorFactor(equipment_);
  const double step_down = 1.0 / static_cast<double>(queue->size());
  double x = 1.0;

  // A shared queue holds every lot of the group, and each tool of the group
  // walks it at each of its dispatches: in place, until a terminated lot
  // leaves the factory.
  QueueWalk walk(*queue, walk_);

  // The chambers of the group last looked at.
  bool have_group = false;
  const EquipmentGroup* group = nullptr;
  ChamberMask mask;
  int mask_value = 0;
  bool down = false;

  while (Lot* lot = walk.Next()) {
    if (lot->IsFinished()) {
      walk.Detach();
      RemoveLotFromFactory(lot);
      continue;
    }
    if (factory.IsToggleBlocked(lot, equipment_, now)) continue;
    if (by_agent && !lot->HasDecisionFor(equipment_id)) continue;
    // With an operator factor below 1 the head of the ranked queue is passed
    // over in proportion; never the last lot, which would else wait for ever
    // when it is alone or always ahead.
    if (x > factor && walk.More()) {
      x -= step_down;
      continue;
    }
    const Step* step = model.GetStep(lot->GetStepId());
    if (step != nullptr && now - lot->GetArrivalTime() < step->GetMinimumWait()) {
      // Tried again once its wait is over (see UnitProcessor).
      SignalSelfAt(lot->GetArrivalTime() + step->GetMinimumWait());
      continue;
    }
    const EquipmentGroup* lot_group = step != nullptr ? step->GetEquipmentGroup() : nullptr;
    const Recipe* recipe = step != nullptr ? step->GetRecipe() : nullptr;
    if (!have_group || lot_group != group) {
      have_group = true;
      group = lot_group;
      mask = GetEquipmentGroupChamberMask(group);
      mask_value = static_cast<int>(mask.Bits());
      down = HasDownChamber(group);
    }
    const bool waits_for_full_mode = full_mode_only && !down;
    if (waits_for_full_mode && IsFullModeWaitMask(mask_value, recipe)) continue;
    if (IsUnrunnableMask(mask_value, recipe)) continue;
    std::string chambers = mask.ToText();
    const double f = equipment_->SelectOperatingMode(recipe, any_recipe, chambers);
    if (f <= 0) continue;
    if (waits_for_full_mode && IsBelowFullMode(recipe, mask, f)) continue;

    Reticle* reticle = factory.SelectReticle(lot, equipment_);
    if (reticle == nullptr) {
      if (services_.states->GetEquipmentState(equipment_) == EQUIPMENT_IDLE) {
        reticle_wait_start_ = now;
      }
      continue;
    }
    if (reticle != model.GetDefaultReticle()) lot->SetReticleId(reticle->GetId());
    if (!services_.kanbans->CheckKanbanAvailable(lot)) continue;
    if (reticle_wait_start_ != 0) {
      RecordLotEvent(-1, -1, lot, -1, equipment_, nullptr, kNoChamberMask, nullptr, nullptr, 0,
                     StatEventType::LOT_WAIT_RETICLE_EVENT, reticle_wait_start_, nullptr);
      reticle_wait_start_ = 0;
    }
    StartLotOnChambers(lot, ChamberMask::FromText(chambers));
    return true;
  }
  return false;
}

void ClusterProcessor::StartLotOnChambers(Lot* lot, ChamberMask chambers) {
  Lot* started = GetRepresentativeLot(lot);
  if (started != lot) started->ReduceQuantity(lot->GetQuantity());
  CompleteLotSchedule(lot);
  RemoveLotFromQueue(lot);
  SplitLot(started);
  const std::string text = chambers.ToText();
  AddPendingLoadLot(started, text);
  ConsumeCapacity();
  OccupyChambers(chambers);
  const Step* step = services_.model->GetStep(started->GetStepId());
  const double f = GetModeFactor(step != nullptr ? step->GetRecipe() : nullptr, chambers);
  RecordLotProcessEvent(started, -1, StatEventType::LOT_WAIT_OPERATOR_LOAD_EVENT, text, f, 1.0, 0,
                        0);
  GrabReticle(started);
  RecordLotEvent(-1, -1, started, -1, equipment_, nullptr, kNoChamberMask, nullptr, nullptr, 0,
                 StatEventType::CONSUME_RETICLE_EVENT, GetSimTime(), nullptr);
  StartTimeWindows(started);
  ConsumeStepKanbans(started);
  RegisterLotStart(started);
}
