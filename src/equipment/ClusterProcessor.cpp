#include "equipment/ClusterProcessor.h"
#include "services/SignalGuard.h"

void ClusterProcessor::endOfStep() {
  services_.signals->CountSignal(getId());
  Machine::endOfStep();
}
