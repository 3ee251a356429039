#pragma once
// The bounds of one closed report period, as every collector's period end
// receives them: start and end in simulated seconds, the length in seconds
// (end - start, 0 when either is unset), whether the figures restart after
// this period (STATISTICS_RESET), and the period's number counted from 0.
#include <cstdint>

struct StatPeriod {
  int64_t start = 0;
  int64_t end = 0;
  int64_t length = 0;
  bool reset = false;
  int32_t number = 0;
};
