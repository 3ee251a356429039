#pragma once
// The model of a cluster tool with chambers (processor type 4).
//
// Stand-in: the constructor and the end-of-instant signal count, until the
// cluster tool model is built.
#include "equipment/MachineStandIn.h"

class ClusterProcessor : public MachineStandIn {
 public:
  ClusterProcessor(Equipment* equipment, const RunServices& services)
      : MachineStandIn(equipment, services) {}

  // Counts itself with the signal guard, then clears its flag.
  void endOfStep() override;
};
