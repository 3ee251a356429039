#pragma once
// Simulation time is kept in whole seconds; tables speak minutes, hours and days.
#include <cstdint>

inline constexpr int64_t kSecondsPerMinute = 60;
inline constexpr int64_t kSecondsPerHour = 3600;
inline constexpr int64_t kSecondsPerDay = 86400;
