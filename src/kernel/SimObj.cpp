/*
 * Implements how an object stamps and queues events and asks for its end-of-instant call, with
 * invalid times ending the run.
 */
#include "kernel/SimObj.h"

#include "kernel/Console.h"
#include "kernel/LPManager.h"
#include "kernel/PriorityQ.h"
#include "kernel/RunStop.h"

void simObjError(const char* text) {
  consolePrintf("ERROR: SimObj::%s\n", text);
  stopRun(EXIT_CODE_KERNEL);
}

void SimObj::print(std::ostream& os) const { os << "SimObj " << id_; }

void SimObj::setSimTime(int64_t t) {
  // Zero is accepted; only times below it stop the run, before clock_ changes.
  if (t < 0) simObjError("Invalid simultime");
  clock_ = t;
}

void SimObj::requestEndOfStep() {
  if (endOfStepFlag_) return;
  // Raised before joining the list, so further requests in the same instant add nothing until the
  // flag is cleared.
  endOfStepFlag_ = 1;
  LPManager::endOfStepList().add(this);
}

SimEvent* SimObj::createEvent(const char* className, int type, int64_t t, int32_t targetId) {
  SimEvent* ev = alloc_event(type);
  if (t < 0) {
    consolePrintf("%s::createEvent -> Invalid timestamp: %.2f for eventType: %d\n", className,
                  static_cast<double>(t), type);
    stopRun(EXIT_CODE_NEGATIVE_TIME);
  }
  ev->time = t;
  ev->sourceId = id_;
  ev->targetId = targetId;
  ev->target = LPManager::getSimObj(targetId);
  ev->type = static_cast<uint32_t>(type);
  return ev;
}

void SimObj::schedule(SimEvent* ev) { PriorityQ::insert(ev); }
