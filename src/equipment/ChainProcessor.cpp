#include "equipment/ChainProcessor.h"

void ChainProcessor::handleEvent(SimEvent* ev) {
  manager_->AcceptEvent(*ev, "ChainProcessor", nullptr);
  free_event(ev, static_cast<int>(ev->type));
}

void ChainProcessor::endOfStep() {
  manager_->CountSignal(getId());
  setEndOfStepFlag(false);
}
