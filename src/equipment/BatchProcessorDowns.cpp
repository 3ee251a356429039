// Downs on a batch tool: what a starting down does to the batches waiting
// for unload, when a busy tool will be free, and the batches an
// interruption sends back to the queue.
#include <algorithm>
#include <cstdint>
#include <utility>
#include <vector>

#include "equipment/BatchProcessor.h"
#include "factory/FactoryState.h"
#include "kernel/SimEvent.h"
#include "model/Equipment.h"
#include "model/Lot.h"
#include "model/ModelData.h"
#include "model/ProcessTimeQuery.h"
#include "model/RuleAttributeStore.h"
#include "model/Step.h"
#include "services/OperatorPool.h"

void BatchProcessor::StartDown(const SimEvent& down) {
  // Batches done with processing leave at once, without operators.
  OperatorGroup* none = services_.model->GetDefaultOperatorGroup();
  Shift* shift = services_.operators->GetOperatorShift(none);
  LotListSnapshot unloading(pending_walk_, pending_unload_lots_);
  for (Lot* batch_lot : unloading) {
    ScheduleBatchUnload(batch_lot, none, shift, GetSimTime());
    RemovePendingUnloadLot(batch_lot);
  }
  SendMachDown(down);
}

void BatchProcessor::InterruptWork() {
  // The unload releases are kept out of the interruption's reach and filed
  // again after it: the operators still unload, and the release must still
  // let go of the batch lot should the batch leave before it fires.
  std::vector<std::pair<const Lot*, SimEvent*>> unloading;
  for (const auto& [id, entry] : batches_) {
    if (!entry.processed) continue;
    SimEvent* release = entry.unload_release.get();
    if (release == nullptr || release->isCancelled()) continue;
    unloading.emplace_back(entry.batch_lot.get(), release);
    RemoveLotPendingEvent(entry.batch_lot.get(), release);
  }
  Machine::InterruptWork();
  for (const auto& [batch_lot, release] : unloading) AddLotPendingEvent(batch_lot, release);
}

int64_t BatchProcessor::EstimateFreeTime() {
  const int64_t now = GetSimTime();
  if (!in_process_events_.empty()) return in_process_events_.end()[-1]->time;
  FactoryState& factory = *services_.factory;
  const FactoryState::LotList held = factory.GetEquipmentLots(equipment_);
  if (held.empty()) return now + 1;
  const ProcessTimeQuery times(*services_.model);
  // The fixed time, as on a unit tool: an estimate draws nothing.
  const int64_t run = SecondsOf(times.GetProcessTime(*held.front(), *equipment_, factory, true));
  return now + std::max<int64_t>(1, run);
}

void BatchProcessor::RejoinChainLot(SimEvent* ev, Lot* lot) {
  ReleaseCapacity();
  RecordLotRejoin(lot, ev->as<LotRejoinData>().flag != 0, GetSimTime());
  RequeueRejoiningLot(ev, lot);
}

void BatchProcessor::RejoinBatch(SimEvent* ev) {
  const LotRejoinData& data = ev->as<LotRejoinData>();
  Lot* batch_lot = data.lot;
  // A batch that left the tool gave its unit back then; one done with
  // processing gave it back at its completion and unloads.
  const BatchEntry* entry = HeldEntry(batch_lot);
  if (entry == nullptr) {
    const FactoryState::EquipmentLots& processing =
        services_.factory->ViewProcessingLots(equipment_);
    if (std::find(processing.begin(), processing.end(), batch_lot) != processing.end())
      RejoinChainLot(ev, batch_lot);
    return;
  }
  if (entry->processed) return;
  ReleaseCapacity();
  // The plan gets back what the batch's interval took, so that its members
  // find their records again and form the batch anew.
  RuleAttributeStore& rules = services_.model->GetRuleAttributeStore();
  for (const RuleAttributeStore::TakenBatch& taken : entry->taken_plan) {
    rules.RestoreBatch(equipment_, taken);
  }
  const int passes = GetBatchPasses(batch_lot);
  const int64_t now = GetSimTime();
  const std::vector<Lot*> members = entry->batch->ViewLots();
  for (Lot* member : members) {
    if (data.flag != 0) {
      RecordLotProcessEvent(member, batch_lot->GetId(),
                            StatEventType::LOT_PARTIAL_COMPLETE_PROCESS_EVENT, kNoChamberMask, 1.0,
                            1.0, now, 1);
    }
    RecordLotProcessEvent(member, batch_lot->GetId(), StatEventType::LOT_REJOIN_QUEUE,
                          kNoChamberMask, 1.0, 1.0, now, passes);
    RequeueRejoiningLot(ev, member);
  }
  // The members are back in the queue and may leave the factory: the batch
  // must not keep them.
  DeleteBatch(batch_lot);
}
