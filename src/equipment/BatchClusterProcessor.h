#pragma once
// The model of a batch cluster tool (processor type 5): lots start together
// as a batch, which takes one set of chambers (see ClusterTool). It is never
// sent a production delay: that event has no handler here.
#include "equipment/ClusterTool.h"

class BatchClusterProcessor : public ClusterTool {
 public:
  BatchClusterProcessor(Equipment* equipment, const RunServices& services)
      : ClusterTool(equipment, services) {}

  // Stand-in until the start-of-run batches are built: the warm start of
  // the batches placed at the start of the run.
  void StartInitialWipBatches() {}

 protected:
  bool DispatchOne() override { return DispatchBatch(); }

 private:
  // Stand-in until dispatch is built: the choice and start of one batch on
  // usable chambers (true when one started).
  bool DispatchBatch() { return false; }
};
