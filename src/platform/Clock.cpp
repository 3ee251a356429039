/*
 * Reads calendar time in seconds and monotonic time in nanoseconds.
 */
#include "platform/Clock.h"

#include <ctime>

namespace platform {

int64_t wallClockSeconds() { return static_cast<int64_t>(std::time(nullptr)); }

int64_t highResCounter() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<int64_t>(ts.tv_sec) * 1000000000LL + ts.tv_nsec;
}

// Must match the scaling in highResCounter: 2 s and 5 ns give 2000000005.
int64_t highResFrequency() { return 1000000000LL; }

}  // namespace platform
