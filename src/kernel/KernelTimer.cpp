/*
 * Reads the platform's clocks, converts counter ticks to time units and remembers one counter
 * reading per slot. Conversions expect a difference of two readings.
 */
#include "kernel/KernelTimer.h"

#include "platform/Clock.h"

int64_t KernelTimer::marks_[KernelTimer::kSlots] = {0, 0, 0, 0};

double KernelTimer::wallSeconds() { return static_cast<double>(platform::wallClockSeconds()); }
int64_t KernelTimer::counter() { return platform::highResCounter(); }
double KernelTimer::toSeconds(int64_t ticks) {
  // Dividing as doubles keeps fractions: at 10,000,000 ticks a second, 25,000 ticks are 0.0025 s,
  // or 2.5 ms.
  return static_cast<double>(ticks) / static_cast<double>(platform::highResFrequency());
}
double KernelTimer::toMilliseconds(int64_t ticks) { return toSeconds(ticks) * 1000.0; }
double KernelTimer::toMicroseconds(int64_t ticks) { return toSeconds(ticks) * 1000000.0; }

void KernelTimer::mark(int slot) {
  if (slot >= 0 && slot < kSlots) marks_[slot] = counter();
}
// A slot out of range gives 0, the same as one never marked.
int64_t KernelTimer::marked(int slot) { return (slot >= 0 && slot < kSlots) ? marks_[slot] : 0; }
