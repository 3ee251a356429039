#include "equipment/BatchProcessor.h"

void BatchProcessor::StartInitialWipBatches() {}

void BatchProcessor::endOfStep() {
  manager_->CountSignal(getId());
  Machine::endOfStep();
}
