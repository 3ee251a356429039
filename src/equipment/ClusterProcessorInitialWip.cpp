// The lots in process on a cluster tool when the run starts: each is put
// into process on the chambers of its recipe's operating mode among those
// its group may use, timed by the mode's factor from its recorded process
// start. A lot that cannot be placed goes back to its group's queue.
#include <algorithm>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "equipment/ClusterProcessor.h"
#include "factory/EquipmentState.h"
#include "factory/FactoryState.h"
#include "kernel/Console.h"
#include "kernel/RunStop.h"
#include "model/Equipment.h"
#include "model/EquipmentGroup.h"
#include "model/Lot.h"
#include "model/ModelData.h"
#include "model/ProcessTimeQuery.h"
#include "model/Recipe.h"
#include "model/Step.h"
#include "model/WipLot.h"
#include "services/MachineStates.h"

void ClusterProcessor::LoadInitialWip(const std::set<EquipmentGroup*, RecordIdLess>& groups) {
  // Placing hands events to other objects but never adds to the list.
  std::vector<std::pair<WipLot*, Lot*>> rows;
  rows.swap(initial_wip_);
  for (const auto& [row, lot] : rows) {
    if (row->GetEquipment() != equipment_) {
      failureStop("Process wip equipment is different from simObj " + row->GetName() + "," +
                  equipment_->GetName());
    }
    PlaceOrSendBack(row, lot, groups);
  }
  if (&groups == &regrouped_groups_) regrouped_groups_.clear();
}

void ClusterProcessor::PlaceOrSendBack(WipLot* row, Lot* lot,
                                       const std::set<EquipmentGroup*, RecordIdLess>& groups) {
  ModelData& model = *services_.model;
  FactoryState& factory = *services_.factory;
  const std::string& name = equipment_->GetName();
  Step* step = model.GetStep(lot->GetStepId());
  EquipmentGroup* group = step != nullptr ? step->GetEquipmentGroup() : nullptr;
  const ProcessTimeQuery times(model);
  const double process = times.GetProcessTime(*lot, *equipment_, factory, false);
  const double interval =
      std::min(process, times.GetIntervalTime(*lot, *equipment_, &factory, false));
  std::string chambers = GetAvailableChamberMask(group).ToText();
  const Recipe* recipe = step != nullptr ? step->GetRecipe() : nullptr;
  const double factor =
      equipment_->SelectOperatingMode(recipe, model.GetDefaultRecipe(), chambers);

  // A lot the chambers cannot run, or a tool that is down, sends it back
  // without a data error; the other tests each name their fault. The first
  // failed test decides: the later ones are not made, so they print nothing
  // and choose no reticle.
  const int state = services_.states->GetEquipmentState(equipment_);
  const bool placeable = [&] {
    if (chambers == kNoChamberMask || factor <= 1e-8 ||
        (state >= EQUIPMENT_SD && state <= EQUIPMENT_PENDING_DOWN)) {
      return false;
    }
    if (GetFreeCapacity() < 1) {
      consolePrintf("WIP DATA_ERROR: Not enough capacity for lot:%d, equipment: %s\n",
                    lot->GetId(), name.c_str());
      return false;
    }
    if (!ChooseInitialReticle(lot)) return false;
    if (group == nullptr || groups.count(group) == 0) {
      consoleWrite("WIP DATA_ERROR: Process WIP EG is not the same as shift start EG: " + name +
                   "\n");
      return false;
    }
    return true;
  }();
  const int64_t now = GetSimTime();
  if (!placeable) {
    consolePrintf("WIP not able to process at equipment %s requeue wip: %d\n", name.c_str(),
                  lot->GetId());
    SendInitialLotToGroup(lot, now);
    RecordLotEvent(-1, -1, lot, -1, equipment_, nullptr, kNoChamberMask, nullptr, nullptr, 0,
                   StatEventType::START_TRAVELLING_EVENT, now, nullptr);
    return;
  }

  const int64_t run_start = model.GetStartTime();
  const int64_t started = row->GetStartProcessTime();
  const int64_t process_end = std::max(run_start, started + SecondsOf(process / factor));
  const int64_t interval_end = std::max(run_start, started + SecondsOf(interval / factor));
  const auto record = [&](StatEventType type, int64_t time, const std::string& mask) {
    RecordLotEvent(-1, -1, lot, -1, equipment_, nullptr, mask, nullptr, nullptr, 0, type, time,
                   nullptr);
  };
  RecordInitialWipArrival(*row, lot);
  record(StatEventType::LOT_WAIT_OPERATOR_LOAD_EVENT, started, kNoChamberMask);
  record(StatEventType::LOT_START_LOAD_EVENT, started, chambers);
  record(StatEventType::LOT_COMPLETE_LOAD_EVENT, started, chambers);
  MarkInitialWindowArrival(lot);
  GrabReticle(lot);
  record(StatEventType::CONSUME_RETICLE_EVENT, started, kNoChamberMask);
  ConsumeCapacity();
  OccupyChambers(ChamberMask::FromText(chambers));
  SimEvent* complete = ScheduleProcessEnd(lot, started, process_end, factor, chambers);
  const std::string occupied = GetOccupiedChamberMask().ToText();
  RecordLotProcessEvent(lot, -1, StatEventType::LOT_START_PROCESS_EVENT, occupied,
                        equipment_->GetChamberModeFactor(model.GetDefaultRecipe(), occupied),
                        lot->GetRemainingFraction(), started, 0);
  lot->SetEquipmentState(Lot::STATE_PROCESSING);
  // Its real start, as on the other tools: a snapshot writes it back, and
  // the run's start there would make a restart finish the lot late.
  lot->SetProcessStartTime(started);
  lot->SetStateEquipmentId(equipment_->GetId());
  SimEvent* interval_done =
      ScheduleIntervalEnd(lot, std::min(interval_end, process_end), factor, chambers);
  AddLotPendingEvent(lot, complete);
  AddLotPendingEvent(lot, interval_done);
  SettleInitialLotInProcess(lot, step);
}
