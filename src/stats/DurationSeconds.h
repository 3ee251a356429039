#pragma once
// Durations that records carry in minutes or days, as whole seconds,
// truncated towards zero. The values come from data: one that no int64
// holds (not a number, out of range) counts as 0 instead of converting with
// undefined behaviour.
#include <cmath>
#include <cstdint>

inline int64_t TruncatedSeconds(double seconds) {
  // 2^63 as a double; the bounds themselves are out of range.
  constexpr double kLimit = 9223372036854775808.0;
  if (!std::isfinite(seconds) || seconds >= kLimit || seconds <= -kLimit) return 0;
  return static_cast<int64_t>(seconds);
}

inline int64_t MinutesToSeconds(double minutes) { return TruncatedSeconds(minutes * 60.0); }
inline int64_t DaysToSeconds(double days) { return TruncatedSeconds(days * 86400.0); }
