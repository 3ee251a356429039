// Event counts: each type keeps its own count whatever its place in the
// array, and the report walks the counted types in ascending type order.
#include "kernel/EventCounts.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace event_counts_test {

namespace {

TEST(EventCounts, EachTypeCountsAloneAndTheReportGoesByType) {
  // Types placed first in the array, types placed after them, the first
  // and last type of the table and one outside it (not counted).
  const std::pair<int, int> adds[] = {
      {LOT_COMPLETE_PROCESS_EVENT, 3}, {PRELOAD_COMPLETE_EVENT, 1},
      {SHIFT_BREAK_END_EVENT, 2},      {MACH_INTERVAL_COMPLETE_EVENT, 4},
      {0, 1},                          {FORECAST_SCHEDULE_LOT_ARRIVAL_EVENT, 5},
      {LOT_TO_MACHSET_EVENT, 6},       {EventCounts::kSize, 7},
      {-1, 2},
  };
  EventCounts counts;
  for (const auto& [type, times] : adds) {
    for (int i = 0; i < times; ++i) counts.Add(type);
  }
  const std::vector<std::pair<int, int64_t>> expected = {
      {0, 1},
      {SHIFT_BREAK_END_EVENT, 2},
      {LOT_TO_MACHSET_EVENT, 6},
      {MACH_INTERVAL_COMPLETE_EVENT, 4},
      {LOT_COMPLETE_PROCESS_EVENT, 3},
      {PRELOAD_COMPLETE_EVENT, 1},
      {FORECAST_SCHEDULE_LOT_ARRIVAL_EVENT, 5},
  };
  std::vector<std::pair<int, int64_t>> reported;
  counts.ForEach([&](int type, int64_t count) { reported.emplace_back(type, count); });
  EXPECT_EQ(reported, expected);
  for (const auto& [type, count] : expected) EXPECT_EQ(counts.Get(type), count) << type;
  EXPECT_EQ(counts.Get(LOT_COMPLETE_LOAD_EVENT), 0);
  EXPECT_EQ(counts.Get(EventCounts::kSize), 0);
  EXPECT_EQ(counts.Get(-1), 0);
}

TEST(EventCounts, EveryTypeHasASlotOfItsOwn) {
  std::vector<bool> taken(EventCounts::kSize, false);
  for (int type = 0; type < EventCounts::kSize; ++type) {
    const size_t slot = event_counts::kSlots[static_cast<size_t>(type)];
    ASSERT_LT(slot, taken.size()) << type;
    EXPECT_FALSE(taken[slot]) << "type " << type << " shares slot " << slot;
    taken[slot] = true;
  }
}

}  // namespace

}  // namespace event_counts_test
