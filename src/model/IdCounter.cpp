/*
 * Hands out ascending ids and restarts all used counters together.
 */
#include "model/IdCounter.h"

#include <vector>

namespace {
// A function-local static is built on first call, so counters work even during static
// initialisation.
std::vector<IdCounter*>& usedCounters() {
  static std::vector<IdCounter*> counters;
  return counters;
}
}  // namespace

int IdCounter::Next() {
  if (!listed_) {
    usedCounters().push_back(this);
    listed_ = true;
  }
  return ++last_;
}

void IdCounter::ResetAll() {
  for (IdCounter* counter : usedCounters()) counter->last_ = counter->first_ - 1;
}
