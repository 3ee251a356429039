// What every equipment model does alike with the lots in process at the
// start of the run: the reticle a lot takes, its arrival in its time
// windows, the plug-in calls as it is placed, and the way back to its
// group's queue when it cannot be placed.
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

int Machine::RuleBatchIdAt(const Lot& lot, int64_t time) const {
  const RuleAttribute* attribute =
      services_.model->GetRuleAttributeStore().FindRuleAttribute(lot, equipment_, time);
  return attribute != nullptr ? attribute->GetBatchId() : -1;
}
