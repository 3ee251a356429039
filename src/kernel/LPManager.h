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

 private:
  static int maxSimObj_;
  static int numSimObj_;
  static SimObj** objects_;
  static int64_t endTime_;
  static int64_t currentTime_;
  static int64_t eventCount_;
  static double wallStart_;
  static double wallEnd_;
  static LocalEvMan* evMan_;
  static EndOfStepList* endOfStepList_;
};

// Prints "ERROR: LPManager::%s\n" and stops with the kernel exit code.
[[noreturn]] void lpManagerError(const char* text);
