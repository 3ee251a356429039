// The lots in process on a batch cluster tool when the run starts. Rows of
// one tool come sorted by process start; rows that started within 300 s of
// the open batch's first row (schedule-driven tools: rows of the same
// scheduled batch) and still fit into it (counted in wafers: without taking
// it past its maximum) run as one batch, which takes the chambers its group
// may use and completes never before START_TIME. A lot that cannot be
// placed goes back to its group's queue.
#include <algorithm>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "equipment/BatchClusterProcessor.h"
#include "equipment/BatchSize.h"
#include "factory/EquipmentState.h"
#include "factory/FactoryState.h"
#include "kernel/Console.h"
#include "kernel/RunStop.h"
#include "model/Equipment.h"
#include "model/EquipmentGroup.h"
#include "model/Lot.h"
#include "model/ModelData.h"
#include "model/ProcessTimeQuery.h"
#include "model/Step.h"
#include "model/WipLot.h"
#include "services/MachineStates.h"

bool BatchClusterProcessor::ClosesWipBatch(const WipLot* row, const Lot* lot) const {
  if (wip_batch_lot_ == nullptr) return false;
  const Batch* open = GetLotBatch(wip_batch_lot_);
  const int64_t start = row->GetStartProcessTime();
  if (equipment_->IsSchedulePolicy()) {
    return RuleBatchIdAt(*open->GetFirstLot(), start) != RuleBatchIdAt(*lot, start);
  }
  if (start - wip_batch_start_ > kWipBatchSpan) return true;
  return IsWipBatchFullFor(*open, *lot, *equipment_, *services_.model);
}

void BatchClusterProcessor::LoadInitialWip(const std::set<EquipmentGroup*, RecordIdLess>& groups) {
  ModelData& model = *services_.model;
  FactoryState& factory = *services_.factory;
  const std::string& name = equipment_->GetName();
  // Placing hands events to other objects but never adds to the list.
  std::vector<std::pair<WipLot*, Lot*>> rows;
  rows.swap(initial_wip_);
  for (const auto& [row, lot] : rows) {
    if (row->GetEquipment() != equipment_) {
      failureStop("Process wip equipment is different from simObj " + row->GetName() + "," + name);
    }
    const int64_t started = row->GetStartProcessTime();
    if (!wip_batch_started_) {
      wip_batch_started_ = true;
      wip_batch_start_ = started;
    }
    if (started < wip_batch_start_) {
      failureStop("processing wip sorting is inaccurate for equipment " + name + "\n");
    }
    const bool closes = ClosesWipBatch(row, lot);
    // A lot that finds no open batch (the lot that opened it went back)
    // opens one.
    const bool opens = closes || wip_batch_lot_ == nullptr;
    Step* step = model.GetStep(lot->GetStepId());
    EquipmentGroup* group = step != nullptr ? step->GetEquipmentGroup() : nullptr;

    const int state = services_.states->GetEquipmentState(equipment_);
    bool placeable = !(state >= EQUIPMENT_SD && state <= EQUIPMENT_PENDING_DOWN);
    // The closing batch takes the last free unit.
    if (closes && GetFreeCapacity() == 1) placeable = false;
    if (group == nullptr || groups.count(group) == 0) {
      consoleWrite("WIP DATA_ERROR: Process WIP EG is not the same as shift start EG: " + name +
                   "\n");
      placeable = false;
    }
    if (!placeable) {
      consoleWrite("WIP not able to process at equipment " + name + ", requeue wip: " +
                   std::to_string(lot->GetId()) + "\n");
      SendInitialLotToGroup(lot, std::max(model.GetStartTime(), GetSimTime()));
      continue;
    }

    RecordInitialWipArrival(*row, lot);
    CallInitialWipPlugins(lot);
    if (closes) {
      Lot* closed = wip_batch_lot_;
      wip_batch_lot_ = nullptr;
      PlaceInitialWipBatch(closed);
    }
    if (opens) {
      Batch batch;
      batch.Reset(equipment_, model.GetEndTime());
      batch.AddLot(lot);
      batch.SetEarliestArrival(started);
      batch.SetReady(true);
      batch.SetBatchSetup(step != nullptr ? step->GetBatchSetup() : nullptr);
      batch.SetBatchNumber(0);
      wip_batch_lot_ = CreateBatchLot(batch);
      wip_batch_start_ = started;
    } else {
      GetLotBatch(wip_batch_lot_)->AddLot(lot);
    }
    // Through the group's queue bookkeeping once, without staying queued.
    factory.EnqueueLot(lot, group, nullptr);
    factory.WithdrawLot(lot);
    RegisterLotStart(lot);
    // Listed as processing when its batch is placed (by the process start).
  }
  StartInitialWipBatches();
  if (&groups == &regrouped_groups_) regrouped_groups_.clear();
}

void BatchClusterProcessor::StartInitialWipBatches() {
  if (wip_batch_lot_ != nullptr) {
    Lot* open = wip_batch_lot_;
    wip_batch_lot_ = nullptr;
    PlaceInitialWipBatch(open);
  }
  wip_batch_started_ = false;
  wip_batch_start_ = 0;
}

void BatchClusterProcessor::PlaceInitialWipBatch(Lot* batch_lot) {
  ModelData& model = *services_.model;
  FactoryState& factory = *services_.factory;
  const int64_t run_start = model.GetStartTime();
  const Batch* batch = GetLotBatch(batch_lot);
  Lot* first = batch->GetFirstLot();
  const Step* step = model.GetStep(first->GetStepId());
  const EquipmentGroup* group = step != nullptr ? step->GetEquipmentGroup() : nullptr;
  // The working chambers of the group, busy ones included: an earlier
  // start-of-run batch closed the chambers it occupies, and the batches
  // placed here share them (their use counts stack).
  std::string chambers = GetAvailableChamberMask(group).ToText();
  const double factor = equipment_->SelectOperatingMode(
      step != nullptr ? step->GetRecipe() : nullptr, model.GetDefaultRecipe(), chambers);
  if (GetFreeCapacity() == 0 || !(factor > 0.0)) {
    consoleWrite("WIP DATA_ERROR: Not enough capacity for batch equipment / THP 0% " +
                 equipment_->GetName() + "\n");
    const std::vector<Lot*> members = batch->ViewLots();
    for (Lot* member : members) {
      // The lot does not run here: it leaves the tool's held and processing
      // lists before it travels to its group.
      factory.RecordLotProcessed(member, equipment_);
      factory.RemoveLotFromEquipment(member, equipment_);
      SendInitialLotToGroup(member, run_start);
    }
    DeleteBatchLot(batch_lot);
    return;
  }

  const int runs = GetBatchRunCount(batch_lot);
  const ProcessTimeQuery times(model);
  const double process = times.GetProcessTime(*first, *equipment_, factory, false);
  const double interval = times.GetIntervalTime(*first, *equipment_, &factory, false);
  const int64_t t0 = batch->GetEarliestArrival();
  // The operating mode's factor does not scale a batch's times.
  const int64_t process_end = std::max(run_start, t0 + runs * SecondsOf(process));
  const int64_t interval_end = std::min(
      process_end, std::max(run_start, t0 + runs * SecondsOf(std::min(process, interval))));
  for (Lot* member : batch->ViewLots()) {
    for (StatEventType type :
         {StatEventType::LOT_WAIT_OPERATOR_LOAD_EVENT, StatEventType::LOT_START_LOAD_EVENT,
          StatEventType::MACH_START_SETUP_EVENT, StatEventType::MACH_COMPLETE_SETUP_EVENT,
          StatEventType::LOT_COMPLETE_LOAD_EVENT}) {
      // The load names the batch's chambers, as the process end does: the
      // chambers' statistics count the lots on them from the load on.
      const bool load = type == StatEventType::LOT_START_LOAD_EVENT ||
                        type == StatEventType::LOT_COMPLETE_LOAD_EVENT;
      RecordLotEvent(-1, batch_lot->GetId(), member, -1, equipment_, nullptr,
                     load ? chambers : kNoChamberMask, nullptr, nullptr, 0, type, t0, nullptr);
    }
    MarkInitialWindowArrival(member);
    StartTimeWindows(member);
  }
  ConsumeCapacity();
  OccupyChambers(ChamberMask::FromText(chambers));
  SimEvent* complete = ScheduleProcessEnd(batch_lot, t0, process_end, factor, chambers);
  SimEvent* interval_done = ScheduleIntervalEnd(batch_lot, interval_end, factor, chambers);
  AddLotPendingEvent(batch_lot, complete);
  AddLotPendingEvent(batch_lot, interval_done);
}
