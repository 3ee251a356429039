#pragma once
// Wall-clock readings for run timing: whole seconds, a high-resolution
// counter with its conversions, and four stopwatch slots.
#include <cstdint>

class KernelTimer {
 public:
  static constexpr int kSlots = 4;

  static double wallSeconds();
  static int64_t counter();
  static double toSeconds(int64_t ticks);
  static double toMilliseconds(int64_t ticks);
  static double toMicroseconds(int64_t ticks);

  // Records the current counter in a slot (0..3) and reads it back.
  static void mark(int slot);
  static int64_t marked(int slot);

 private:
  static int64_t marks_[kSlots];
};
