#pragma once
// The model of a cluster tool (processor type 4): each lot is started on
// its own and takes a set of chambers (see ClusterTool). Beyond the shared
// handler table it ends the production delay that follows an up.
#include "equipment/ClusterTool.h"

class ClusterProcessor : public ClusterTool {
 public:
  ClusterProcessor(Equipment* equipment, const RunServices& services)
      : ClusterTool(equipment, services) {}

 protected:
  EventFate HandleEventType(SimEvent* ev) override;
  bool DispatchOne() override { return DispatchLot(); }

 private:
  // Stand-in until dispatch is built: the choice and start of one lot on
  // usable chambers (true when one started).
  bool DispatchLot() { return false; }
};
