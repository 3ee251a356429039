#pragma once
// The size limits of a batch, shared by both batch tools (the batch tool and
// the batch cluster tool) when they form batches, split a lot into runs and
// gather start-of-run lots.
#include "model/Equipment.h"

class Batch;
class BatchSetup;
class Lot;
class ModelData;

// The largest batch of the setup on the equipment; 0 or less from the data
// counts as 1, so that nothing divides by it.
inline int MaxBatchSizeOf(const Equipment& equipment, const ModelData& model,
                          const BatchSetup* setup) {
  const int max = equipment.GetMaxBatchSize(model, setup);
  return max > 0 ? max : 1;
}

// Whether the open start-of-run batch has no room left for the lot: its
// lots (or wafers, as the equipment counts) reach the maximum of the lot's
// batch setup after the margin, or, counted in wafers, the lot's would take
// a batch that holds some past the maximum.
bool IsWipBatchFullFor(const Batch& open, const Lot& lot, const Equipment& equipment,
                       const ModelData& model);

// How many times the batch runs: 1, except with wafer-counted sizes for a
// single member above the maximum batch size, which runs quantity / MAX
// times. Process and interval times are multiplied by it.
int RunsOfBatch(const Batch& batch, const Equipment& equipment, const ModelData& model);
