/*
 * Formats per-period averages and day counts, and moves inner period bounds one second on for
 * display.
 */
#include "stats/PeriodFigures.h"

#include "stats/StatManager.h"
#include "stats/StatUtil.h"

std::string PerPeriodText(int64_t value, int64_t periodLength) {
  if (periodLength <= 0) return DoubleToString(0.0);
  return DoubleToString(static_cast<double>(value) / static_cast<double>(periodLength));
}

std::string SecondsAsDaysText(double seconds) { return DoubleToString(seconds / 86400.0); }

// A boundary at 86400 inside the run shows as 86401 both as one period's end and as the next one's
// start.
int64_t ShownPeriodStart(int64_t periodStart) {
  return periodStart == StatManager::GetInstance().GetStatStartTime() ? periodStart
                                                                      : periodStart + 1;
}

int64_t ShownPeriodEnd(int64_t periodEnd) {
  return periodEnd == StatManager::GetInstance().GetStatEndTime() ? periodEnd : periodEnd + 1;
}
