#include "equipment/BatchClusterProcessor.h"

void BatchClusterProcessor::StartInitialWipBatches() {}

void BatchClusterProcessor::endOfStep() {
  manuf_->CountSignal(getId());
  Machine::endOfStep();
}
