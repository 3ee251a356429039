#include "equipment/ClusterProcessor.h"

void ClusterProcessor::endOfStep() {
  manuf_->CountSignal(getId());
  Machine::endOfStep();
}
