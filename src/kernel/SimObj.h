#pragma once
// Base of every simulation object. An object handles the events addressed to
// it and gives each record back to the pool once handled; it may ask for one
// call at the end of the current instant (see EndOfStepList).
#include <cstdint>
#include <ostream>

#include "kernel/LocalEvMan.h"
#include "kernel/SimEvent.h"

class SimObj {
 public:
  SimObj() = default;
  virtual ~SimObj() = default;
  virtual void handleEvent(SimEvent* ev) {}
  virtual void endOfStep() {}
  virtual void print(std::ostream& os) const;

  int32_t getId() const { return id_; }
  int64_t getSimTime() const { return clock_; }
  // A negative time is the kernel error "Invalid simultime".
  void setSimTime(int64_t t);

  SimEvent* alloc_event(int type) { return evMan_->alloc_event(type); }
  void free_event(SimEvent* ev, int type) { evMan_->free_event(ev, type); }

  // End-of-instant protocol: register only when the flag is 0, set it when
  // registering; endOfStep clears it before doing its work.
  bool inEndOfStep() const { return endOfStepFlag_ != 0; }
  void setEndOfStepFlag(bool on) { endOfStepFlag_ = on ? 1 : 0; }
  // Registers this object for the end of the instant unless it already is.
  void requestEndOfStep();

  // The createEvent convention: a record of the type addressed to the object
  // with id targetId at time t, from this object. A time below 0 prints
  // "<className>::createEvent -> Invalid timestamp: ..." and stops with the
  // negative-time exit code. The caller fills the payload, then schedule()s.
  SimEvent* createEvent(const char* className, int type, int64_t t, int32_t targetId);
  static void schedule(SimEvent* ev);

 private:
  friend class LPManager;
  int32_t id_ = -1;
  // Beside the id, in the object's first 16 bytes: a caller that wakes
  // another object reads the flag, and one prefetch of the object's start
  // brings it whatever the object's alignment.
  uint8_t endOfStepFlag_ = 0;
  int64_t clock_ = 0;
  LocalEvMan* evMan_ = nullptr;
};

// Prints "ERROR: SimObj::%s\n" and stops with the kernel exit code.
[[noreturn]] void simObjError(const char* text);
