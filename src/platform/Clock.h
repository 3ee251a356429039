#pragma once
// Wall-clock and high-resolution time readings, the only place that asks the
// operating system for them.
#include <cstdint>

namespace platform {

// Whole seconds since the epoch.
int64_t wallClockSeconds();
// A monotonic counter and its ticks per second.
int64_t highResCounter();
int64_t highResFrequency();

}  // namespace platform
