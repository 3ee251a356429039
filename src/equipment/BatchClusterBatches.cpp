// The batches of a batch cluster tool: forming a batch from the ranked
// queue, the batch lot that stands for it, and its end.
#include <algorithm>
#include <cinttypes>

#include "equipment/BatchClusterProcessor.h"
#include "equipment/BatchSize.h"
#include "factory/FactoryState.h"
#include "kernel/Console.h"
#include "kernel/RunStop.h"
#include "model/Equipment.h"
#include "model/Lot.h"
#include "model/ModelData.h"
#include "model/Step.h"
#include "services/KanbanSlots.h"
#include "services/OperatorPool.h"

BatchClusterProcessor::BatchClusterProcessor(Equipment* equipment, const RunServices& services)
    : ClusterTool(equipment, services) {}

BatchClusterProcessor::~BatchClusterProcessor() = default;

// ---------------------------------------------------------------------------
// Forming
// ---------------------------------------------------------------------------

void BatchClusterProcessor::FormBatch(Batch& candidate, const std::vector<Lot*>& ranked) {
  const ModelData& model = *services_.model;
  const Equipment& equipment = *candidate.GetEquipment();
  const int64_t now = GetSimTime();
  const double factor = services_.operators->GetOperatorFactor(&equipment);
  const double step_down = ranked.empty() ? 0.0 : 1.0 / static_cast<double>(ranked.size());
  const int size_type = equipment.GetBatchSizeType();
  const double keep = 1.0 - equipment.GetBatchFormMargin();
  const BatchSetup* batch_setup = candidate.GetBatchSetup();
  double x = 1.0;
  int sum = 0;
  bool full = false;
  families_.clear();

  for (size_t at = 0; at < ranked.size(); ++at) {
    Lot* lot = ranked[at];
    // An operator factor below 1 leaves out the head of the ranked list, but
    // never its last lot: a lone lot would else never form a batch.
    if (factor < x && at + 1 < ranked.size()) {
      x -= step_down;
      continue;
    }
    const Lot* family = GetRepresentativeLot(lot);
    const Step* step = model.GetStep(lot->GetStepId());
    const BatchSetup* setup = step != nullptr ? step->GetBatchSetup() : nullptr;
    const int max = MaxBatchSizeOf(equipment, model, setup);
    if (size_type == 1 && sum > 0 && sum + lot->GetQuantity() > max) continue;
    if (!services_.kanbans->CheckKanbanAvailable(lot)) continue;
    // Held on trial, so that later lots see the slots taken.
    TakeStepKanbans(lot);
    if (setup != batch_setup ||
        std::find(families_.begin(), families_.end(), family) != families_.end()) {
      ReturnStepKanbans(lot);
      continue;
    }
    candidate.AddLot(lot);
    families_.push_back(family);
    candidate.LowerEarliestArrival(lot->GetArrivalTime());
    int limit = max;
    if (size_type == 0) {
      sum += 1;
    } else if (size_type == 1) {
      sum += lot->GetQuantity();
      limit = static_cast<int>(max * keep);
    }
    if (sum >= limit) {
      full = true;
      break;
    }
  }
  // The slots are taken for good only when the batch starts.
  for (Lot* member : candidate.ViewLots()) ReturnStepKanbans(member);

  int64_t wait = now - candidate.GetEarliestArrival();
  if (equipment.GetBatchWaitByEarliestArrival() == 0) {
    const int64_t idle_start = services_.factory->GetEquipmentIdleStart(&equipment);
    wait = now - std::max(candidate.GetEarliestArrival(), idle_start);
  }
  bool formed = full;
  if (sum > 0) {
    candidate.SortLotsById();
    const Step* first = model.GetStep(candidate.GetFirstLot()->GetStepId());
    const BatchSetup* setup = first != nullptr ? first->GetBatchSetup() : nullptr;
    const int min_limit = static_cast<int>(equipment.GetMinBatchSize(model, setup) * keep);
    const int max_limit = static_cast<int>(MaxBatchSizeOf(equipment, model, setup) * keep);
    // The two size rules are read apart: data may set the minimum above the
    // maximum.
    const bool below_min = sum < min_limit;
    const bool at_max = sum >= max_limit;
    formed = formed || at_max ||
             (below_min && wait >= equipment.GetMaxWaitMinBatch(model, setup)) ||
             (!below_min && !at_max && wait >= equipment.GetMaxWaitMaxBatch(model, setup));
  }
  candidate.SetReady(formed);
}

// ---------------------------------------------------------------------------
// Batch lots
// ---------------------------------------------------------------------------

Lot* BatchClusterProcessor::CreateBatchLot(const Batch& batch) {
  std::unique_ptr<Lot> batch_lot = batch.MakeBatchLot(GetSimTime());
  if (batch_lot == nullptr) return nullptr;
  Lot* lot = batch_lot.get();
  BatchEntry& entry = batch_table_[lot->GetId()];
  entry.batch_lot = std::move(batch_lot);
  entry.batch = std::make_unique<Batch>(batch);
  return lot;
}

Lot* BatchClusterProcessor::FindBatchLot(int batch_lot_id) const {
  auto it = batch_table_.find(batch_lot_id);
  return it != batch_table_.end() ? it->second.batch_lot.get() : nullptr;
}

Batch* BatchClusterProcessor::GetLotBatch(const Lot* batch_lot) const {
  if (batch_lot == nullptr) return nullptr;
  auto it = batch_table_.find(batch_lot->GetId());
  if (it == batch_table_.end() || it->second.batch_lot.get() != batch_lot) {
    failureStop(formatText("%" PRId64 " getting unknown batch: %d\n", GetSimTime(),
                           batch_lot->GetId()));
  }
  return it->second.batch.get();
}

void BatchClusterProcessor::DeleteBatchLot(Lot* batch_lot) {
  if (batch_lot == nullptr) return;
  // Events that still name it and were not filed under it (a re-timed
  // event, an operator release) carry its id as their key, which no held
  // batch has any more.
  ForgetBatchLot(batch_lot);
  auto it = batch_table_.find(batch_lot->GetId());
  if (it != batch_table_.end() && it->second.batch_lot.get() == batch_lot) batch_table_.erase(it);
}

int BatchClusterProcessor::GetBatchRunCount(const Lot* batch_lot) const {
  if (batch_lot == nullptr) return 1;
  auto it = batch_table_.find(batch_lot->GetId());
  return it == batch_table_.end() ? 1
                                  : RunsOfBatch(*it->second.batch, *equipment_, *services_.model);
}

std::vector<Lot*> BatchClusterProcessor::GetBatchLots(const Lot* batch_lot) const {
  if (batch_lot == nullptr) return {};
  auto it = batch_table_.find(batch_lot->GetId());
  return it == batch_table_.end() ? std::vector<Lot*>() : it->second.batch->ViewLots();
}
