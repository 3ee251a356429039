#include "equipment/BatchProcessor.h"

void BatchProcessor::StartInitialWipBatches() {}

void BatchProcessor::endOfStep() {
  manuf_->CountSignal(getId());
  Machine::endOfStep();
}
