/*
 * Decides whether a wake-up signal to an object may go out, by comparing its time with the last
 * one accepted for that object. CountSignal raises the count and clears the suspension that
 * CheckSignal reads.
 */
#include "services/SignalGuard.h"

#include <cinttypes>

#include "factory/FactoryState.h"
#include "kernel/Console.h"
#include "kernel/RunStop.h"

bool SignalGuard::CheckSignal(int32_t object_id, int64_t time) {
  const int64_t now = factory_.GetNow();
  if (time < now) {
    failureStop(formatText("ERROR : simulator signal flow backward %d:%" PRId64 ":%" PRId64 "\n",
                           object_id, now, time));
  }
  if (object_id < 0 || static_cast<size_t>(object_id) >= entries_.size()) {
    consolePrintf("ERROR : reference to non exist sim obj %d\n", object_id);
    return false;
  }
  Entry& entry = entries_[static_cast<size_t>(object_id)];
  if (time == entry.time) return suspended_ == 0 && entry.count < kSignalLimit;
  // A different instant restarts the count and passes even while signals are suspended.
  entry.time = time;
  entry.count = 0;
  return true;
}

void SignalGuard::CountSignal(int32_t object_id) {
  suspended_ = 0;
  if (object_id >= 0 && static_cast<size_t>(object_id) < entries_.size()) {
    ++entries_[static_cast<size_t>(object_id)].count;
  }
}
