#pragma once
// The size limit of a batch, shared by both batch tools (the batch tool and
// the batch cluster tool) when they form batches, split a lot into runs and
// gather start-of-run lots.
#include "model/Equipment.h"

class BatchSetup;
class ModelData;

// The largest batch of the setup on the equipment; 0 or less from the data
// counts as 1, so that nothing divides by it.
inline int MaxBatchSizeOf(const Equipment& equipment, const ModelData& model,
                          const BatchSetup* setup) {
  const int max = equipment.GetMaxBatchSize(model, setup);
  return max > 0 ? max : 1;
}

