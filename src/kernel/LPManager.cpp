#include "kernel/LPManager.h"

#include <algorithm>
#include <cinttypes>
#include <cstdlib>
#include <map>
#include <sstream>
#include <utility>
#include <vector>

#include "kernel/Console.h"
#include "kernel/KernelTimer.h"
#include "kernel/PriorityQ.h"
#include "kernel/RunStop.h"
#include "kernel/SimObj.h"
#include "platform/TimeText.h"

int LPManager::maxSimObj_ = -1;
int LPManager::numSimObj_ = 0;
SimObj** LPManager::objects_ = nullptr;
int64_t LPManager::endTime_ = 0;
int64_t LPManager::currentTime_ = -1;
int64_t LPManager::eventCount_ = 0;
int64_t LPManager::instantEventLimit_ = LPManager::kInstantEventLimit;
double LPManager::wallStart_ = 0;
double LPManager::wallEnd_ = 0;
LocalEvMan* LPManager::evMan_ = new LocalEvMan();
EndOfStepList* LPManager::endOfStepList_ = new EndOfStepList();

void lpManagerError(const char* text) {
  consolePrintf("ERROR: LPManager::%s\n", text);
  stopRun(EXIT_CODE_KERNEL);
}

namespace {

// Looks at the clock every so many events, never at every one: a run whose
// clock has shown one instant at enough looks in a row, at least `limit`
// events, stops. The looks also note where their events went, so that the
// stop can say where the loop runs; their spacing is odd, so that a loop
// of an even number of events is not always caught at the same step.
class StandstillWatch {
 public:
  // A run's start: nothing looked at yet.
  void Reset(int64_t limit) {
    interval_ = std::max<int64_t>(1, limit / 32) | 1;
    looks_to_stop_ = (limit + interval_ - 1) / interval_ + 1;
    time_ = -1;
    looks_ = 0;
    counts_.clear();
  }
  int64_t Interval() const { return interval_; }

  [[gnu::cold]] void Look(int64_t time, int32_t targetId) {
    if (time != time_) {
      time_ = time;
      looks_ = 0;
      counts_.clear();
    }
    ++looks_;
    ++counts_[targetId];
    if (looks_ >= looks_to_stop_) Stop();
  }

 private:
  // The run stops: the events between the first and the last look all
  // came at one instant. Names the objects the looked-at events went to,
  // the most first.
  [[noreturn]] void Stop() const {
    std::vector<std::pair<int64_t, int32_t>> order;  // (-count, target id)
    for (const auto& [target, count] : counts_) order.emplace_back(-count, target);
    std::sort(order.begin(), order.end());
    std::ostringstream targets;
    for (size_t i = 0; i < order.size() && i < 3; ++i) {
      if (i > 0) targets << ", ";
      targets << -order[i].first << " to ";
      if (const SimObj* obj = LPManager::getSimObj(order[i].second)) {
        obj->print(targets);
      } else {
        targets << "object " << order[i].second;
      }
    }
    failureStop(formatText("The simulation stands still at %s: over %" PRId64
                           " events without the clock moving; of %" PRId64
                           " looked at, %s. Look for times of zero length in the model "
                           "(downs, usage counters, transport).\n",
                           FormatLogTimeUtc(time_).c_str(), (looks_ - 1) * interval_, looks_,
                           targets.str().c_str()));
  }

  int64_t interval_ = 1;
  int64_t looks_to_stop_ = 1;
  int64_t time_ = -1;
  int64_t looks_ = 0;
  std::map<int32_t, int64_t> counts_;
};

// The run's watch, kept out of the run loop's frame.
StandstillWatch g_standstill;

// An instant's end-of-instant calls that register objects again without end
// (an object that wakes itself while nothing it waits for can change) would
// hold the clock as surely as events of zero length.
[[noreturn, gnu::cold]] void StopEndOfInstantLoop(int64_t time, int64_t calls,
                                                  const SimObj& last) {
  std::ostringstream target;
  last.print(target);
  failureStop(formatText("The simulation stands still at %s: over %" PRId64
                         " end-of-instant calls without the clock moving, the last to %s.\n",
                         FormatLogTimeUtc(time).c_str(), calls - 1, target.str().c_str()));
}

}  // namespace

void LPManager::init() {
  maxSimObj_ = -1;
  numSimObj_ = 0;
  std::free(objects_);
  objects_ = nullptr;
  eventCount_ = 0;
  currentTime_ = -1;
  PriorityQ::init();
  delete evMan_;
  delete endOfStepList_;
  // Records of the old pools are gone with their blocks.
  GlobalEvMan::reset();
  evMan_ = new LocalEvMan();
  endOfStepList_ = new EndOfStepList();
}

void LPManager::setMaxSimObj(int n) {
  if (n <= 0) failureStop(formatText("Invaild maxSimObj=%d detected !!!\n", n));
  std::free(objects_);
  objects_ = static_cast<SimObj**>(std::calloc(static_cast<size_t>(n), sizeof(SimObj*)));
  if (!objects_) kernelError("Out of memory");
  maxSimObj_ = n;
  numSimObj_ = 0;
  PriorityQ::setIdLimit(n);
}

int LPManager::add_simObj(SimObj* obj) {
  if (!obj) lpManagerError("add_simObj : Invalid simulation object");
  if (maxSimObj_ == -1) lpManagerError("maxSimObj not initialized but method add_simObj() invoked");
  if (numSimObj_ == maxSimObj_)
    failureStop(formatText("Attempting to add more simObj than maxSimObj, numSimObj=%d, maxSimObj=%d\n",
                           numSimObj_, maxSimObj_));
  // An object added before keeps its slot: registration is the one place
  // that sets its id, so the id finds the slot without a walk over every
  // object (a model of many tools would pay that walk per tool).
  if (const int32_t id = obj->id_; id >= 0 && id < numSimObj_ && objects_[id] == obj) return id;
  if (!evMan_) simObjError("Memory pool manager is NULL");
  obj->evMan_ = evMan_;
  objects_[numSimObj_] = obj;
  obj->id_ = numSimObj_;
  return numSimObj_++;
}

int LPManager::connect_simObj(int src, int dest) {
  if (maxSimObj_ == -1)
    failureStop("Error : maxSimObj not initialized but method connect_simObj() invoked\n");
  if (src < 0 || src >= maxSimObj_ || dest < 0 || dest >= maxSimObj_)
    failureStop(formatText("Error : Invalid SimObj index in method connect_simObj, srcObj=%d, destObj=%d\n",
                           src, dest));
  return 1;
}

void LPManager::run() {
  eventCount_ = 0;
  wallStart_ = KernelTimer::wallSeconds();
  currentTime_ = -1;
  g_standstill.Reset(instantEventLimit_);
  const int64_t lookInterval = g_standstill.Interval();
  int64_t untilLook = lookInterval;
  while (!PriorityQ::isEmpty()) {
    SimEvent* ev = PriorityQ::removeTop();
    // The event order never hands out an event before the last one; the
    // handlers' own checks (EventFrame) rely on it, so a break of it (an
    // event scheduled into the past) ends the run as a kernel error.
    if (ev->time < currentTime_) [[unlikely]] simObjError("Event before the current time");
    currentTime_ = ev->time;
    // The first event after the end time ends the run unhandled.
    if (ev->time > endTime_) break;
    if (ev->time < 0) simObjError("Invalid simultime");
    SimObj* target = ev->target;
    if (!target) simObjError("Invalid object ID");
    target->clock_ = ev->time;
    target->handleEvent(ev);
    // The next record and its target (whose table pointer the handler call
    // reads first) are read first thing in the next turn: fetch them now, so
    // that the wait overlaps with the end-of-instant work and the sift. The
    // target id comes from the list's own entry, not from the record.
    int32_t nextTargetId;
    if (const SimEvent* next = PriorityQ::top(nextTargetId)) {
      __builtin_prefetch(next);
      // A handler reads the object's first few lines (the header, then the
      // fields its frame and wake-up keep next to it): ask for those too.
      if (const SimObj* obj = getSimObj(nextTargetId)) {
        const char* at = reinterpret_cast<const char*>(obj);
        __builtin_prefetch(at);
        __builtin_prefetch(at + 64);
        __builtin_prefetch(at + 128);
        __builtin_prefetch(at + 192);
        __builtin_prefetch(at + 256);
      }
    }
    if (PriorityQ::isEmpty() || PriorityQ::topTime() > currentTime_) {
      int64_t calls = 0;
      while (!endOfStepList_->isEmpty()) {
        SimObj* obj = endOfStepList_->pop();
        if (++calls > instantEventLimit_) [[unlikely]] {
          StopEndOfInstantLoop(currentTime_, calls, *obj);
        }
        obj->endOfStep();
      }
    }
    ++eventCount_;
    if (--untilLook == 0) [[unlikely]] {
      untilLook = lookInterval;
      g_standstill.Look(currentTime_, target->getId());
    }
  }
  wallEnd_ = KernelTimer::wallSeconds();
  consoleWrite(formatText("execution time = %f second\n\n", wallEnd_ - wallStart_) +
               formatText("simulation end time = %g\n", static_cast<double>(endTime_)) +
               formatText("number of simulation object = %d\n", numSimObj_) + "\n" +
               formatText("number of events = %" PRId64 "\n", eventCount_));
}
