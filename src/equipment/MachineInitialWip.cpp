// What every equipment model does alike with the lots in process at the
// start of the run: the reticle a lot takes, its arrival in its time
// windows, the plug-in calls as it is placed, and the way back to its
// group's queue when it cannot be placed.
#include <algorithm>
#include <string>
#include <vector>

#include "SimulatorModelAPI.h"
#include "equipment/DispatchPlugin.h"
#include "equipment/Machine.h"
#include "factory/FactoryState.h"
#include "kernel/Console.h"
#include "model/Equipment.h"
#include "model/EquipmentGroup.h"
#include "model/Lot.h"
#include "model/ModelData.h"
#include "model/Reticle.h"
#include "model/RuleAttribute.h"
#include "model/RuleAttributeStore.h"
#include "model/Step.h"
#include "model/WipLot.h"
#include "services/LotEventRegistry.h"
#include "services/ObjectDirectory.h"

bool Machine::SendInitialLotToGroup(Lot* lot, int64_t time) {
  const Step* step = services_.model->GetStep(lot->GetStepId());
  const EquipmentGroup* group = step != nullptr ? step->GetEquipmentGroup() : nullptr;
  SimObj* set =
      services_.directory->GetGroupObject(group != nullptr ? group->GetId() : lot->GetGroupId());
  if (set == nullptr) return false;
  SimEvent* ev = createEvent(LOT_TO_MACHSET_EVENT, time, set);
  ev->SetLotToMachSetData(lot, 0);
  services_.lot_events->RegisterLotEvent(lot, ev, LOT_TO_MACHSET_EVENT);
  schedule(ev);
  return true;
}

bool Machine::ChooseInitialReticle(Lot* lot) {
  const ModelData& model = *services_.model;
  const FactoryState& factory = *services_.factory;
  const std::vector<Reticle*> candidates = model.GetLotReticles(lot);
  if (candidates.empty()) return true;
  for (Reticle* reticle : candidates) {
    if (factory.EquipmentHoldsReticle(equipment_, reticle->GetId()) ||
        static_cast<int>(factory.CountReticleUsers(reticle)) != reticle->GetQuantity()) {
      if (reticle != model.GetDefaultReticle()) lot->SetReticleId(reticle->GetId());
      return true;
    }
  }
  consolePrintf("WIP DATA_ERROR: Not enough reticle for lot:%d, equipment: %s\n", lot->GetId(),
                equipment_->GetName().c_str());
  return false;
}

void Machine::MarkInitialWindowArrival(Lot* lot) {
  if (!equipment_->IsSchedulePolicy()) return;
  const ModelData& model = *services_.model;
  Step* step = model.GetStep(lot->GetStepId());
  if (step == nullptr || lot->HasTimeWindowEntries()) return;
  // A sub-step's windows are kept under its group step.
  const Step* window_step =
      step->IsSubStep() && step->GetGroupStep() != nullptr ? step->GetGroupStep() : step;
  if (model.ViewTimeWindowsStartingAt(window_step).empty()) {
    services_.factory->TimeWindowLotArrived(lot, step);
  }
}

void Machine::CallInitialWipPlugins(Lot* lot) {
  const DispatchPlugin* plugin = DispatchPlugin::LoadConfigured();
  if (plugin == nullptr) return;
  const DispatchPlugin::EntryPoints& entry = plugin->GetEntryPoints();
  if (entry.clear_batch_value != nullptr) entry.clear_batch_value(lot);
  if (entry.to_equipment_group != nullptr) {
    entry.to_equipment_group(SimulatorModelAPI::GetInstance(), lot);
  }
}

void Machine::RecordInitialWipArrival(const WipLot& row, Lot* lot) {
  const int64_t arrival = row.GetArrivalTime();
  if (row.IsInRework()) {
    RecordLotEvent(-1, -1, lot, -1, nullptr, nullptr, kNoChamberMask, nullptr, nullptr, 0,
                   StatEventType::LOT_REWORK_EVENT, arrival, nullptr);
  }
  for (StatEventType type :
       {StatEventType::START_TRAVELLING_EVENT, StatEventType::LOT_TO_MACHSET_EVENT}) {
    RecordLotEvent(-1, -1, lot, -1, equipment_, nullptr, kNoChamberMask, nullptr, nullptr, 0,
                   type, arrival, nullptr);
  }
}

void Machine::SettleInitialLotInProcess(Lot* lot, const Step* step) {
  FactoryState& factory = *services_.factory;
  SetCurrentSetup(lot, step != nullptr ? step->GetSetup() : nullptr);
  // The lot is past its process start, where a lot's setup-done mark is
  // normally dropped: a mark left here would outlive the lot.
  RemoveSetupDone(lot);
  factory.EnqueueLot(lot, step != nullptr ? step->GetEquipmentGroup() : nullptr, nullptr);
  factory.WithdrawLot(lot);
  RegisterLotStart(lot);
  // The process start listed the lot as processing already; a second entry
  // would count it twice until it completes.
  const FactoryState::EquipmentLots& processing = factory.ViewProcessingLots(equipment_);
  if (std::find(processing.begin(), processing.end(), lot) == processing.end()) {
    factory.AddProcessingLot(lot, equipment_);
  }
  StartTimeWindows(lot);
  CallInitialWipPlugins(lot);
}

int Machine::RuleBatchIdAt(const Lot& lot, int64_t time) const {
  const RuleAttribute* attribute =
      services_.model->GetRuleAttributeStore().FindRuleAttribute(lot, equipment_, time);
  return attribute != nullptr ? attribute->GetBatchId() : -1;
}
