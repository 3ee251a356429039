#include "equipment/BatchSize.h"

#include "equipment/Batch.h"
#include "model/Lot.h"
#include "model/ModelData.h"
#include "model/Step.h"

bool IsWipBatchFullFor(const Batch& open, const Lot& lot, const Equipment& equipment,
                       const ModelData& model) {
  const Step* step = model.GetStep(lot.GetStepId());
  const BatchSetup* setup = step != nullptr ? step->GetBatchSetup() : nullptr;
  const int max = MaxBatchSizeOf(equipment, model, setup);
  const int limit = static_cast<int>(max * (1.0 - equipment.GetBatchFormMargin()));
  if (equipment.GetBatchSizeType() != 1) return open.CountLots() >= limit;
  int wafers = 0;
  for (const Lot* member : open.ViewLots()) wafers += member->GetQuantity();
  // Counted in wafers, a lot that would take the batch past its maximum
  // opens the next one too, as it stays out of a batch formed from the queue.
  return wafers >= limit || (wafers > 0 && wafers + lot.GetQuantity() > max);
}

int RunsOfBatch(const Batch& batch, const Equipment& equipment, const ModelData& model) {
  if (equipment.GetBatchSizeType() != 1 || batch.CountLots() != 1) return 1;
  const int max = MaxBatchSizeOf(equipment, model, batch.GetBatchSetup());
  const int quantity = batch.GetFirstLot()->GetQuantity();
  return quantity > max ? quantity / max : 1;
}
