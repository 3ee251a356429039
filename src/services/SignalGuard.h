#pragma once
// The guard against signal storms: SIGNAL_SIMOBJ_EVENTs that the objects
// send each other (and themselves) to wake up at a later instant. Within one
// instant the first signal to an object always goes; a further one only
// after a counting end-of-instant step of that object, and at most until it
// has counted kSignalLimit of them. While an event handler runs, signals for
// the current instant are suspended; the next counting end-of-instant step
// re-opens them.
#include <cstddef>
#include <cstdint>
#include <vector>

class FactoryState;

class SignalGuard {
 public:
  static constexpr int32_t kSignalLimit = 100;

  explicit SignalGuard(FactoryState& factory) : factory_(factory) {}

  // One entry per object id, all reset.
  void Resize(size_t objects) { entries_.assign(objects, Entry{}); }

  // Whether a SIGNAL_SIMOBJ_EVENT to the object at that time may be sent.
  // A time before the factory clock prints "ERROR : simulator signal flow
  // backward <id>:<now>:<time>" and stops the run; an id without an entry
  // prints "ERROR : reference to non exist sim obj <id>" and answers false.
  bool CheckSignal(int32_t object_id, int64_t time);
  // Every event handler calls this once it has accepted the event's time.
  void SuspendSignals() { suspended_ = 1; }
  // The counting end-of-instant steps call this with their own id. An id
  // without an entry only re-opens the signals.
  void CountSignal(int32_t object_id);

 private:
  struct Entry {
    int64_t time = 0;   // the instant of the last signal accepted
    int32_t count = 0;  // counting end-of-instant steps since then
  };
  FactoryState& factory_;
  std::vector<Entry> entries_;  // per object id
  uint8_t suspended_ = 0;
};
