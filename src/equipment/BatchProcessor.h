#pragma once
// The model of batch equipment (processor type 3).
//
// Stand-in: the constructor, the warm-start call and the end-of-instant
// signal count, until the batch equipment model is built.
#include "equipment/MachineStandIn.h"

class BatchProcessor : public MachineStandIn {
 public:
  BatchProcessor(Equipment* equipment, ManufManager* manager) : MachineStandIn(equipment, manager) {}

  // Forms and starts the batches of the start-of-run lots. Stand-in: the
  // start-of-run lots are not placed yet, so there is nothing to start.
  void StartInitialWipBatches();

  // Counts itself with the signal guard, then clears its flag.
  void endOfStep() override;
};
