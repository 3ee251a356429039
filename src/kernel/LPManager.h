#pragma once
// The kernel manager: the table of simulation objects (id = index), the end
// time and the run loop. One per process; only the simulation thread uses it.
#include <cstdint>

#include "kernel/EndOfStepList.h"
#include "kernel/LocalEvMan.h"

class SimObj;

class LPManager {
 public:
  static void setMaxSimObj(int n);
  static int getMaxSimObj() { return maxSimObj_; }
  static int getNumSimObj() { return numSimObj_; }
  static int add_simObj(SimObj* obj);
  static int connect_simObj(int src, int dest);
  static SimObj* getSimObj(int id) {
    return (id >= 0 && id < numSimObj_) ? objects_[id] : nullptr;
  }

  static void setEndTime(int64_t t) { endTime_ = t; }
  static int64_t getEndTime() { return endTime_; }
  static int64_t getCurrentTime() { return currentTime_; }
  // Events handled by the last run; 64 bits, long runs pass 2^31.
  static int64_t getEventCount() { return eventCount_; }

  static LocalEvMan& evMan() { return *evMan_; }
  static EndOfStepList& endOfStepList() { return *endOfStepList_; }

  // The start state: no object table, no events, fresh pools and list.
  static void init();
  static void run();

  // A run whose clock stands still while its events go on is caught in a
  // loop of zero-length times that its data makes (a usage counter that
  // calls a down of no length at every process start, for one): after at
  // least this many events at one instant (a sixteenth more at most) it
  // stops as a data error instead of hanging. No model comes near it: the
  // full-size fab's busiest instant, its start with 2,255 lots in process,
  // handles about 8,300 events. The same limit holds for the end-of-instant
  // calls of one instant.
  static constexpr int64_t kInstantEventLimit = 2'000'000;
  // For tests; init() leaves it as it is.
  static void setInstantEventLimit(int64_t n) { instantEventLimit_ = n; }

 private:
  static int maxSimObj_;
  static int numSimObj_;
  static SimObj** objects_;
  static int64_t endTime_;
  static int64_t currentTime_;
  static int64_t eventCount_;
  static int64_t instantEventLimit_;
  static double wallStart_;
  static double wallEnd_;
  static LocalEvMan* evMan_;
  static EndOfStepList* endOfStepList_;
};

// Prints "ERROR: LPManager::%s\n" and stops with the kernel exit code.
[[noreturn]] void lpManagerError(const char* text);
