// The events of a lot's processing on a cluster tool: the ends of loading,
// of a processing interval, of processing and of a setup, a lot sent back to
// its queue, and operators given back. Every lot on the tool holds the
// chambers of its operating mode: an interval end opens them for the next
// lot, a process end gives them back, and the other lots in process are
// then re-timed to the chambers left to them. On a batch cluster tool the
// events carry the batch lot, and what is done per lot is done for each
// member of the batch.
#include <algorithm>
#include <cinttypes>
#include <span>
#include <string>
#include <vector>

#include "equipment/Batch.h"
#include "equipment/ClusterTool.h"
#include "factory/FactoryState.h"
#include "kernel/Console.h"
#include "model/Equipment.h"
#include "model/Lot.h"
#include "model/ModelData.h"
#include "model/OperatorGroup.h"
#include "model/Reticle.h"
#include "model/RuleAttributeStore.h"
#include "model/Shift.h"
#include "model/Step.h"
#include "services/OperatorPool.h"

void ClusterTool::RecordProcessEnd(const Lot* lot, int32_t batch_id, StatEventType type,
                                   const std::string& mask) {
  // The factor of what stays occupied once the lot's chambers are back.
  const double occupied =
      equipment_->GetChamberModeFactor(services_.model->GetDefaultRecipe(), OccupiedText());
  RecordLotProcessEvent(lot, batch_id, type, mask, occupied, 1.0, GetSimTime(), 1);
}

void ClusterTool::OpenChambers(const std::string& mask) {
  CheckPositions(false);
  const uint32_t bits = ChamberMask::FromText(mask).Bits();
  for (ChamberSlot& slot : chambers_) {
    if ((bits & slot.bit) != 0) slot.open = true;
  }
}

// ---------------------------------------------------------------------------
// Load and setup ends
// ---------------------------------------------------------------------------

void ClusterTool::ProcessLoadComplete(SimEvent* ev) {
  const LotLoadData& data = ev->as<LotLoadData>();
  Lot* lot = LotOfEvent(*ev, data.lot);
  if (!ev->isCancelled() && lot != nullptr) {
    OperatorChoice choice;
    choice.group = static_cast<OperatorGroup*>(data.data);
    const std::string& mask = event_mask_.assign(data.text);
    if (RunsBatches()) {
      if (Batch* batch = BatchOf(lot)) {
        for (Lot* member : batch->ViewLots()) {
          choice.shift = services_.operators->GetOperatorShift(choice.group);
          RecordLot(member, lot->GetId(), StatEventType::LOT_COMPLETE_LOAD_EVENT, mask, choice,
                    ev->time);
        }
      }
    } else {
      choice.shift = services_.operators->GetOperatorShift(choice.group);
      RecordLot(lot, -1, StatEventType::LOT_COMPLETE_LOAD_EVENT, mask, choice, ev->time);
    }
    AddPendingProcessLot(lot, mask);
  }
  RemoveLotPendingEvent(lot, ev);
}

void ClusterTool::ProcessSetupComplete(SimEvent* ev) {
  const SetupCompleteData& data = ev->as<SetupCompleteData>();
  Lot* lot = LotOfEvent(*ev, data.lot);
  if (!ev->isCancelled() && lot != nullptr) {
    SetCurrentSetup(lot, static_cast<Setup*>(data.setup));
    const OperatorChoice none;
    if (RunsBatches()) {
      if (Batch* batch = BatchOf(lot)) {
        for (Lot* member : batch->ViewLots()) {
          RecordLot(member, lot->GetId(), StatEventType::MACH_COMPLETE_SETUP_EVENT,
                    kNoChamberMask, none, GetSimTime());
        }
      }
    } else {
      RecordLot(lot, -1, StatEventType::MACH_COMPLETE_SETUP_EVENT, kNoChamberMask, none,
                GetSimTime());
    }
  }
  RemoveLotPendingEvent(lot, ev);
}

// ---------------------------------------------------------------------------
// Interval and process ends
// ---------------------------------------------------------------------------

void ClusterTool::ProcessIntervalComplete(SimEvent* ev) {
  const LotProcessData& data = ev->as<LotProcessData>();
  Lot* lot = LotOfEvent(*ev, data.lot);
  const std::string& mask = event_mask_.assign(data.text);
  const int64_t now = GetSimTime();
  const bool rule_attributes = equipment_->IsSchedulePolicy();
  const OperatorChoice none;
  if (!RunsBatches()) {
    RemoveLotPendingEvent(lot, ev);
    if (ev->isCancelled()) return;
    SetIdle(true);
    RecordLot(lot, -1, StatEventType::MACH_INTERVAL_COMPLETE_EVENT, mask, none, now);
    OpenChambers(mask);
    if (rule_attributes) TakePlan(lot, std::span<Lot* const>(&lot, 1), now);
    HookLotCompleteInterval(lot);
    if (!equipment_->IsWaitForFullOperatingMode()) RescheduleLotEvents(lot);
    return;
  }
  if (ev->isCancelled()) return;
  SetIdle(true);
  if (Batch* batch = BatchOf(lot)) {
    for (Lot* member : batch->ViewLots()) {
      RecordLot(member, lot->GetId(), StatEventType::MACH_INTERVAL_COMPLETE_EVENT, mask, none,
                now);
      HookLotCompleteInterval(member);
    }
    if (rule_attributes) TakePlan(lot, batch->ViewLots(), now);
    RemoveLotPendingEvent(lot, ev);
  } else {
    consolePrintf("%" PRId64 ",batch lot not found in cluster batch tool,%s,%s\n", now,
                  equipment_->GetName().c_str(), mask.c_str());
  }
  OpenChambers(mask);
  // Re-timed whatever WAIT_FOR_FULL_OP_MODE says, unlike the process end.
  RescheduleLotEvents(lot);
}

void ClusterTool::ProcessLotProcessComplete(SimEvent* ev) {
  const LotProcessData& data = ev->as<LotProcessData>();
  Lot* lot = LotOfEvent(*ev, data.lot);
  const std::string& mask = event_mask_.assign(data.text);
  RemoveLotPendingEvent(lot, ev);
  RemoveProcessEvent(ev);
  if (ev->isCancelled() || lot == nullptr) return;
  ReleaseCapacity();
  ReleaseChambers(ChamberMask::FromText(mask));
  SettleTakenPlan(lot, false);
  const int64_t now = GetSimTime();
  if (RunsBatches()) {
    if (Batch* batch = BatchOf(lot)) {
      for (Lot* member : batch->ViewLots()) {
        member->SetStepDone(true);
        RecordProcessEnd(member, lot->GetId(), StatEventType::LOT_COMPLETE_PROCESS_EVENT, mask);
        EndTimeWindows(member, false);
        ReleaseLotKanbans(member, false);
        CompleteLotProcess(member);
      }
    }
    AddPendingUnloadLot(lot, mask);
  } else {
    lot->SetStepDone(true);
    AddPendingUnloadLot(lot, mask);
    RecordProcessEnd(lot, -1, StatEventType::LOT_COMPLETE_PROCESS_EVENT, mask);
    ReleaseLotKanbans(lot, false);
    ReturnReticle(lot);
    SignalDispatch(nullptr, services_.model->GetReticle(lot->GetReticleId()), nullptr, nullptr,
                   now);
    RecordLot(lot, -1, StatEventType::RELEASE_RETICLE_EVENT, kNoChamberMask, OperatorChoice(),
              now);
    EndTimeWindows(lot, false);
    CompleteLotProcess(lot);
  }
  services_.factory->RaiseEquipmentIdleStart(equipment_, now);
  // A down that waited for its latest start may begin now.
  ProcessLatestDownStartEvent();
  if (!equipment_->IsWaitForFullOperatingMode()) RescheduleLotEvents(lot);
}

void ClusterTool::TakePlan(Lot* lot, std::span<Lot* const> lots, int64_t now) {
  RuleAttributeStore& rules = services_.model->GetRuleAttributeStore();
  // An interval that ends at the instant of the process end may come after
  // it: nothing is then left to interrupt.
  bool in_process = false;
  for (const LotPendingEvents::Entry& entry : lot_pending_events_.Of(lot)) {
    const SimEvent* pending = entry.ref.get();
    if (pending != nullptr && pending->type == LOT_COMPLETE_PROCESS_EVENT &&
        !pending->isCancelled()) {
      in_process = true;
    }
  }
  kept_plans_.Take(rules, equipment_, lot, lots, now, in_process);
}

void ClusterTool::SettleTakenPlan(const Lot* lot, bool restore) {
  kept_plans_.Settle(services_.model->GetRuleAttributeStore(), equipment_, lot, restore);
}

// ---------------------------------------------------------------------------
// A lot back to its queue
// ---------------------------------------------------------------------------

void ClusterTool::ProcessLotRejoin(SimEvent* ev) {
  const LotRejoinData& data = ev->as<LotRejoinData>();
  Lot* lot = LotOfEvent(*ev, data.lot);
  const std::string& mask = event_mask_.assign(data.text);
  ReleaseCapacity();
  ReleaseChambers(ChamberMask::FromText(mask));
  if (lot == nullptr) return;
  // Before its lots rejoin, so that their groups' queues find their records.
  SettleTakenPlan(lot, true);
  const int64_t now = GetSimTime();
  const int32_t batch_id = RunsBatches() ? lot->GetId() : -1;
  const auto requeue = [&](Lot* back) {
    if (data.flag != 0) {
      RecordProcessEnd(back, batch_id, StatEventType::LOT_PARTIAL_COMPLETE_PROCESS_EVENT, mask);
    }
    RecordProcessEnd(back, batch_id, StatEventType::LOT_REJOIN_QUEUE, mask);
    if (batch_id < 0) {
      ReturnReticle(back);
      SignalDispatch(nullptr, services_.model->GetReticle(back->GetReticleId()), nullptr,
                     nullptr, now);
      RecordLot(back, -1, StatEventType::RELEASE_RETICLE_EVENT, kNoChamberMask, OperatorChoice(),
                now);
    }
  };
  const auto rejoin = [&](Lot* back) { RequeueRejoiningLot(ev, back); };
  if (!RunsBatches()) {
    requeue(lot);
    rejoin(lot);
    return;
  }
  if (Batch* batch = BatchOf(lot)) {
    for (Lot* member : batch->ViewLots()) {
      requeue(member);
      rejoin(member);
    }
  }
}

// ---------------------------------------------------------------------------
// Operators given back
// ---------------------------------------------------------------------------

void ClusterTool::ProcessOperatorRelease(SimEvent* ev) {
  const ReleaseOperatorData& data = ev->as<ReleaseOperatorData>();
  if (!RunsBatches()) {
    // The lot may have left the factory since the booking (an unload or
    // process fraction above 1): the record comes from the booking's ids,
    // and the event is found by itself alone.
    if (!ev->isCancelled()) {
      const int64_t now = GetSimTime();
      services_.operators->ReleaseOperator(data.group, static_cast<Shift*>(data.shiftData),
                                           data.operatorCount);
      RecordOperatorRelease(data, now);
      WakeOperatorWaiters(data.group, now);
    }
    lot_pending_events_.RemoveEvent(ev);
    return;
  }
  // A batch lot is known by the event's key while the tool holds it.
  Lot* lot = LotOfEvent(*ev, data.lot);
  if (!ev->isCancelled()) {
    const int64_t now = GetSimTime();
    OperatorChoice choice;
    choice.group = data.group;
    choice.shift = static_cast<Shift*>(data.shiftData);
    choice.count = data.operatorCount;
    services_.operators->ReleaseOperator(choice.group, choice.shift, choice.count);
    // A maintenance's booking carries its down id; a lot's carries none.
    const int32_t down_id = lot != nullptr ? -1 : data.bookingKey;
    const Lot* named = lot;
    int32_t batch_id = -1;
    if (RunsBatches() && lot != nullptr) {
      Batch* batch = BatchOf(lot);
      named = batch != nullptr ? batch->GetFirstLot() : nullptr;
      batch_id = lot->GetId();
    }
    RecordLotEvent(down_id, batch_id, named, -1, equipment_, nullptr, kNoChamberMask, choice.shift,
                   choice.group, choice.count, StatEventType::RELEASE_OPERATOR_EVENT, now,
                   nullptr);
    WakeOperatorWaiters(choice.group, now);
  }
  RemoveLotPendingEvent(lot, ev);
}
