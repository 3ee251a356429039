/*
 * Ends a production delay, then signals dispatch; other event types take ClusterTool's handling
 * and fate.
 */
#include "equipment/ClusterProcessor.h"

Machine::EventFate ClusterProcessor::HandleEventType(SimEvent* ev) {
  if (ev->type != DELAY_PRODUCTION_EVENT) return ClusterTool::HandleEventType(ev);
  ProcessDelayProductionEnd(ev);
  SignalDispatch();
  return EventFate::kFree;
}
