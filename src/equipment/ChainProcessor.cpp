#include "equipment/ChainProcessor.h"

#include <cinttypes>

#include "factory/FactoryState.h"
#include "kernel/Console.h"
#include "model/LithoCluster.h"
#include "model/ModelData.h"
#include "services/EventFrame.h"
#include "services/SignalGuard.h"

ChainProcessor::ChainProcessor(LithoCluster* cluster, const RunServices& services)
    : cluster_(cluster), services_(services), last_event_time_(services.model->GetStartTime()) {}

void ChainProcessor::SetSimTime(int64_t t) {
  last_event_time_ = t;
  services_.factory->AdvanceTime(t, cluster_->GetName());
}

void ChainProcessor::handleEvent(SimEvent* ev) {
  // The last handled time starts at the start of the run, so the check is
  // against the later of the two.
  const int type = static_cast<int>(ev->type);
  services_.frame->Accept(*ev, last_event_time_, "ChainProcessor", nullptr, [&] {
    return formatText("%" PRId64 ",%d, LC: %s, etype: %d;event flow backward \n", getSimTime(),
                      getId(), cluster_->GetName().c_str(), type);
  });
  free_event(ev, static_cast<int>(ev->type));
}

void ChainProcessor::endOfStep() {
  services_.signals->CountSignal(getId());
  setEndOfStepFlag(false);
}
