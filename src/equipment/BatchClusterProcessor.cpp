#include "equipment/BatchClusterProcessor.h"

void BatchClusterProcessor::StartInitialWipBatches() {}

void BatchClusterProcessor::endOfStep() {
  manager_->CountSignal(getId());
  Machine::endOfStep();
}
