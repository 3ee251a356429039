#pragma once
// The model of a batch cluster tool with chambers (processor type 5).
//
// Stand-in: the constructor, the warm-start call and the end-of-instant
// signal count, until the batch cluster tool model is built.
#include "equipment/MachineStandIn.h"

class BatchClusterProcessor : public MachineStandIn {
 public:
  BatchClusterProcessor(Equipment* equipment, const RunServices& services)
      : MachineStandIn(equipment, services) {}

  // Stand-in: the start-of-run lots are not placed yet.
  void StartInitialWipBatches();

  // Counts itself with the signal guard, then clears its flag.
  void endOfStep() override;
};
