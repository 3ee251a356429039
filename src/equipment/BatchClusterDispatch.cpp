// The dispatch of a batch cluster tool: one batch on the chambers its
// group may use now.
#include <algorithm>
#include <string>

#include "equipment/BatchClusterProcessor.h"
#include "factory/FactoryState.h"
#include "kernel/RunStop.h"
#include "model/Equipment.h"
#include "model/Lot.h"
#include "model/ModelData.h"
#include "model/Recipe.h"
#include "model/Step.h"

bool BatchClusterProcessor::DispatchBatch() {
  if (!PrepareDispatch(walk_)) return false;
  ModelData& model = *services_.model;
  const int64_t now = GetSimTime();
  const int equipment_id = equipment_->GetId();
  const bool by_agent = equipment_->GetDispatchMode() != 2;
  decision_batches_.clear();
  batch_setups_.clear();

  size_t kept = 0;
  for (Lot* lot : walk_) {
    if (lot->IsFinished()) {
      RemoveLotFromFactory(lot);
      continue;
    }
    if (services_.factory->IsToggleBlocked(lot, equipment_, now)) continue;
    if (by_agent) {
      if (!lot->HasDecisionFor(equipment_id)) continue;
      const int number = lot->GetDecisionBatch(equipment_id);
      if (number != Batch::kNoBatchNumber) decision_batches_[number].push_back(lot);
    }
    walk_[kept++] = lot;
    const Step* step = model.GetStep(lot->GetStepId());
    BatchSetup* setup = step != nullptr ? step->GetBatchSetup() : nullptr;
    if (std::find(batch_setups_.begin(), batch_setups_.end(), setup) == batch_setups_.end()) {
      batch_setups_.push_back(setup);
    }
  }
  walk_.resize(kept);
  if (equipment_->IsSchedulePolicy()) {
    failureStop("Batch Cluster Processor do not support schedule feature," +
                equipment_->GetName() + "\n");
  }

  Batch candidate;
  ChamberMask chambers;
  bool chosen = false;
  if (!decision_batches_.empty()) {
    // The agent's batches, smallest number first; the batch runs as the
    // agent made it, but with one lot per family as any batch: a split
    // child runs as its parent, which would otherwise run twice.
    for (const auto& [number, lots] : decision_batches_) {
      candidate.Reset(equipment_, model.GetEndTime());
      const Step* step = model.GetStep(lots.front()->GetStepId());
      candidate.SetBatchSetup(step != nullptr ? step->GetBatchSetup() : nullptr);
      candidate.SetBatchNumber(number);
      families_.clear();
      for (Lot* lot : lots) {
        const Lot* family = GetRepresentativeLot(lot);
        if (std::find(families_.begin(), families_.end(), family) != families_.end()) continue;
        families_.push_back(family);
        candidate.AddLot(lot);
      }
      candidate.SetReady(true);
      if (PassesChamberTest(candidate, chambers)) {
        chosen = true;
        break;
      }
    }
  } else {
    for (BatchSetup* setup : batch_setups_) {
      candidate.Reset(equipment_, model.GetEndTime());
      candidate.SetBatchSetup(setup);
      FormBatch(candidate, walk_);
      if (candidate.IsReady() && PassesChamberTest(candidate, chambers)) {
        chosen = true;
        break;
      }
    }
  }
  if (!chosen) return false;
  StartBatchOnChambers(CreateBatchLot(candidate), chambers);
  return true;
}

bool BatchClusterProcessor::PassesChamberTest(const Batch& candidate, ChamberMask& chambers) {
  const Lot* first = candidate.GetFirstLot();
  if (first == nullptr) return false;
  const ModelData& model = *services_.model;
  const Step* step = model.GetStep(first->GetStepId());
  const Recipe* recipe = step != nullptr ? step->GetRecipe() : nullptr;
  const EquipmentGroup* group = step != nullptr ? step->GetEquipmentGroup() : nullptr;
  const Recipe* any_recipe = model.GetDefaultRecipe();
  std::string usable = GetEquipmentGroupChamberMask(group).ToText();
  const double f = equipment_->SelectOperatingMode(recipe, any_recipe, usable);
  if (f <= 0) return false;
  // Only a tool told to wait for its best mode holds a batch back while a
  // faster mode's chambers are taken, and even then not with a chamber of
  // the group down, which may never come back. Elsewhere a group that maps
  // only some chambers would never reach the faster mode, and its lots,
  // with the lots batched behind them, would wait for ever.
  if (equipment_->IsWaitForFullOperatingMode() && !HasDownChamber(group)) {
    std::string all = ChamberMask(ChamberMask::kAllBits).ToText();
    const double full = equipment_->SelectOperatingMode(recipe, any_recipe, all);
    if (full > f) return false;
  }
  chambers = ChamberMask::FromText(usable);
  return true;
}

void BatchClusterProcessor::StartBatchOnChambers(Lot* batch_lot, ChamberMask chambers) {
  Batch* batch = GetLotBatch(batch_lot);
  ModelData& model = *services_.model;
  const Recipe* any_recipe = model.GetDefaultRecipe();
  const std::string text = chambers.ToText();
  std::vector<Lot*>& members = batch->MutableLots();
  const int runs = GetBatchRunCount(batch_lot);
  // A copy: a childless split child is replaced in the list by its parent.
  const std::vector<Lot*> listed = members;
  for (Lot* member : listed) {
    Lot* started = GetRepresentativeLot(member);
    if (started != member) {
      started->ReduceQuantity(member->GetQuantity());
      members.erase(std::remove(members.begin(), members.end(), member), members.end());
      members.push_back(started);
    }
    SplitLot(started);
    CompleteLotSchedule(member);
    RemoveLotFromQueue(member);
    // An unknown recipe id is a warning of the lookup ("Not able to find
    // recipe :<id>"); the start goes on without a recipe.
    const Recipe* recipe = model.GetRecipe(started->GetRecipeId());
    std::string mode_chambers = text;
    const double f = equipment_->SelectOperatingMode(recipe, any_recipe, mode_chambers);
    RecordLotProcessEvent(started, batch_lot->GetId(), StatEventType::LOT_WAIT_OPERATOR_LOAD_EVENT,
                          text, f, 1.0, 0, runs);
    StartTimeWindows(started);
    ConsumeStepKanbans(started);
    RegisterLotStart(started);
  }
  AddPendingLoadLot(batch_lot, text);
  ConsumeCapacity();
  OccupyChambers(chambers);
}
