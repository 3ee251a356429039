#include "equipment/ClusterProcessor.h"

void ClusterProcessor::endOfStep() {
  manager_->CountSignal(getId());
  Machine::endOfStep();
}
