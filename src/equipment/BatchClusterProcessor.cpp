/*
 * Counts the tool's signal before the machine's own end-of-step work runs.
 */
#include "equipment/BatchClusterProcessor.h"
#include "services/SignalGuard.h"

void BatchClusterProcessor::StartInitialWipBatches() {}

void BatchClusterProcessor::endOfStep() {
  services_.signals->CountSignal(getId());
  Machine::endOfStep();
}
