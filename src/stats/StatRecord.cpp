#include "stats/StatRecord.h"

#include <atomic>

#include "platform/Clock.h"

namespace {
// Set once by the entry routine on the simulation thread; atomic only so that
// a record stamped on another thread (a test's producer) reads it safely.
std::atomic<int64_t> g_programStartTime{0};
}  // namespace

void StatRecord::SetProgramStartTime(int64_t epochSeconds) {
  g_programStartTime.store(epochSeconds, std::memory_order_relaxed);
}

int64_t StatRecord::GetProgramStartTime() { return g_programStartTime.load(std::memory_order_relaxed); }

void StatRecord::StampSystemTime() {
  system_time_ = platform::wallClockSeconds() - g_programStartTime.load(std::memory_order_relaxed);
}

StatChamberIds StatRecord::GetChambers() const {
  StatChamberIds chambers;
  for (int32_t id : chamber_ids_) {
    if (id != -1) chambers.Add(id);
  }
  return chambers;
}
