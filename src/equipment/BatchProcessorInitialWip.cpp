// BatchProcessor: the lots that are in process on a batch tool when the run
// starts. Rows of one tool come sorted by process start; rows that started
// within 300 s of the open batch's first row (schedule-driven tools: rows of
// the same scheduled batch) and still fit into it (counted in wafers: with
// the row's lot added) run as one batch, which starts in process and
// completes never before START_TIME. A lot that cannot be placed is sent to
// its step's group instead, so no start-of-run lot is lost.
#include <algorithm>
#include <cstdint>
#include <string>

#include "equipment/BatchProcessor.h"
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

namespace {

bool IsDownOrPending(int state) { return state >= EQUIPMENT_SD && state <= EQUIPMENT_PENDING_DOWN; }

}  // namespace

void BatchProcessor::AddInitialWip(WipLot* row, Lot* lot) { initial_wip_.emplace_back(row, lot); }

bool BatchProcessor::OpensNewWipBatch(const WipLot* row, Lot* lot) const {
  if (!wip_batch_open_ || wip_batch_ == nullptr || wip_batch_->IsEmpty()) return true;
  const int64_t start = row->GetStartProcessTime();
  if (equipment_->IsSchedulePolicy()) {
    return RuleBatchIdAt(*wip_batch_->GetFirstLot(), start) != RuleBatchIdAt(*lot, start);
  }
  if (start - wip_batch_start_ > kWipBatchSpan) return true;
  return IsWipBatchFullFor(*wip_batch_, *lot, *equipment_, *services_.model);
}

void BatchProcessor::RequeueInitialWipLot(Lot* lot, int64_t time) {
  SendInitialLotToGroup(lot, time);
}

void BatchProcessor::LoadInitialWip(const std::set<EquipmentGroup*, RecordIdLess>& groups) {
  ModelData* model = services_.model;
  FactoryState* factory = services_.factory;
  const int64_t now = GetSimTime();
  const int64_t start_time = model->GetStartTime();
  const std::string& name = equipment_->GetName();

  // Placing may start batches, which never adds rows; the list is emptied
  // once every row is handled.
  for (const auto& [row, lot] : initial_wip_) {
    if (row->GetEquipment() != equipment_) {
      failureStop("Process wip equipment is different from simObj " + row->GetName() + "," + name +
                  "\n");
    }
    const int64_t process_start = row->GetStartProcessTime();
    if (wip_batch_open_ && process_start < wip_batch_start_) {
      failureStop("processing wip sorting is inaccurate for equipment " + name + "\n");
    }
    const bool opens = OpensNewWipBatch(row, lot);
    Step* step = model->GetStep(lot->GetStepId());
    EquipmentGroup* group = step != nullptr ? step->GetEquipmentGroup() : nullptr;

    bool placeable = !IsDownOrPending(services_.states->GetEquipmentState(equipment_));
    // The open batch takes the last free unit when the new one opens.
    if (opens && wip_batch_open_ && free_capacity_ == 1) placeable = false;
    if (group == nullptr || groups.count(group) == 0) {
      consoleWrite("WIP DATA_ERROR: Process WIP EG is not the same as shift start EG: " + name +
                   "\n");
      placeable = false;
    }
    if (!placeable) {
      consoleWrite("WIP not able to process at equipment " + name + ", requeue wip: " +
                   std::to_string(lot->GetId()) + "\n");
      RequeueInitialWipLot(lot, std::max(start_time, now));
      continue;
    }

    RecordInitialWipArrival(*row, lot);

    if (opens) {
      if (wip_batch_open_) StartInitialWipBatch(wip_batch_, wip_batch_lot_, equipment_);
      Batch batch;
      batch.Reset(equipment_, model->GetEndTime());
      batch.SetEarliestArrival(process_start);
      batch.SetBatchSetup(step->GetBatchSetup());
      batch.AddLot(lot);
      batch.SetReady(true);
      wip_batch_lot_ = CreateBatchLot(batch);
      wip_batch_ = batches_.at(wip_batch_lot_->GetId()).batch.get();
      wip_batch_start_ = process_start;
      wip_batch_open_ = true;
    } else {
      wip_batch_->AddLot(lot);
    }

    StartTimeWindows(lot);
    // Through the group's queue bookkeeping once, without staying queued.
    factory->EnqueueLot(lot, group, nullptr);
    factory->WithdrawLot(lot);
    RegisterLotStart(lot);
    // Not listed as processing here: its batch's process start lists it.
    CallInitialWipPlugins(lot);
    SetCurrentSetup(lot, step->GetSetup());
    // The member never passes the process start that would take it out of
    // the setup-done set, so it must not stay there.
    RemoveSetupDone(lot);
  }
  initial_wip_.clear();
  StartInitialWipBatches();
}

void BatchProcessor::StartInitialWipBatches() {
  if (wip_batch_open_ && wip_batch_ != nullptr) {
    StartInitialWipBatch(wip_batch_, wip_batch_lot_, equipment_);
  }
  wip_batch_open_ = false;
  wip_batch_start_ = 0;
  wip_batch_ = nullptr;
  wip_batch_lot_ = nullptr;
}

void BatchProcessor::StartInitialWipBatch(Batch* batch, Lot* batch_lot, Equipment* equipment) {
  if (batch == nullptr || batch_lot == nullptr || batch->IsEmpty()) return;
  ModelData* model = services_.model;
  FactoryState* factory = services_.factory;
  const int64_t start_time = model->GetStartTime();

  if (!HasFreeCapacity()) {
    consoleWrite("WIP DATA_ERROR: Not enough capacity for batch equipment " +
                 equipment->GetName() + "\n");
    for (Lot* member : batch->ViewLots()) {
      // The lot does not run here: it leaves the tool's lists before it
      // travels to its group.
      factory->RemoveLotFromEquipment(member, equipment_);
      factory->RecordLotProcessed(member, equipment_);
      RequeueInitialWipLot(member, start_time);
    }
    DeleteBatch(batch_lot);
    return;
  }

  const int64_t start = batch->GetEarliestArrival();
  const int passes = GetBatchPasses(batch_lot);
  Lot* first = batch->GetFirstLot();
  const ProcessTimeQuery times(*model);
  const double process_time = times.GetProcessTime(*first, *equipment_, *factory, true);
  const double interval_time = times.GetIntervalTime(*first, *equipment_, factory, false);
  const int64_t process_end =
      std::max(start_time, start + passes * SecondsOf(process_time));
  const int64_t interval_end = std::min(
      process_end,
      std::max(start_time,
               start + passes * SecondsOf(std::min(process_time, interval_time))));

  const bool scheduled = equipment_->IsSchedulePolicy();
  for (Lot* member : batch->ViewLots()) {
    for (StatEventType type :
         {StatEventType::LOT_WAIT_OPERATOR_LOAD_EVENT, StatEventType::LOT_START_LOAD_EVENT,
          StatEventType::MACH_START_SETUP_EVENT, StatEventType::MACH_COMPLETE_SETUP_EVENT,
          StatEventType::LOT_COMPLETE_LOAD_EVENT}) {
      RecordLotEvent(-1, batch_lot->GetId(), member, -1, equipment_, nullptr, kNoChamberMask,
                     nullptr, nullptr, 0, type, start, nullptr);
    }
    if (scheduled) {
      Step* step = model->GetStep(member->GetStepId());
      if (step != nullptr && !model->IsTimeWindowStart(step) && !member->HasTimeWindowEntries()) {
        factory->TimeWindowLotArrived(member, step);
      }
    }
  }
  ConsumeCapacity();

  SimEvent* complete = BeginBatchProcess(batch, batch_lot, start, process_end, passes);

  SimEvent* interval = createEvent(MACH_INTERVAL_COMPLETE_EVENT, interval_end, this);
  interval->SetIntervalData(batch_lot, nullptr, 0.0, kNoChamberMask.c_str());
  schedule(interval);
  AddLotPendingEvent(batch_lot, complete);
  AddLotPendingEvent(batch_lot, interval);
}
