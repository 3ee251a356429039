// The id-indexed lot map: an entry made with a null value still counts, an
// erase counts only a present entry, walks go by ascending id and skip the
// gaps, and a negative id is never kept.
#include "factory/LotIdSlots.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace lot_id_slots_test {

namespace {

std::vector<std::pair<int32_t, int>> Walk(const LotIdSlots<int>& slots) {
  std::vector<std::pair<int32_t, int>> seen;
  for (const auto& entry : slots) seen.push_back(entry);
  return seen;
}

TEST(LotIdSlots, EntriesCountAndWalkLikeAMapKeyedById) {
  LotIdSlots<int> slots;
  EXPECT_EQ(slots.Find(0), nullptr);
  slots[7] = 70;
  slots[2] = 0;  // present, with the empty value
  slots[4] = 40;
  EXPECT_EQ(slots.size(), 3u);
  EXPECT_EQ(Walk(slots), (std::vector<std::pair<int32_t, int>>{{2, 0}, {4, 40}, {7, 70}}));
  ASSERT_NE(slots.Find(2), nullptr);
  EXPECT_EQ(*slots.Find(2), 0);
  EXPECT_EQ(slots.Find(3), nullptr);
  EXPECT_EQ(slots.Find(100), nullptr);

  EXPECT_EQ(slots.erase(4), 1u);
  EXPECT_EQ(slots.erase(4), 0u);
  EXPECT_EQ(slots.erase(100), 0u);
  EXPECT_EQ(slots.size(), 2u);
  // A new entry starts empty, whatever the slot held before.
  EXPECT_EQ(slots[4], 0);
  EXPECT_EQ(slots.size(), 3u);

  slots[-1] = 5;
  EXPECT_EQ(slots.Find(-1), nullptr);
  EXPECT_EQ(slots.erase(-1), 0u);
  EXPECT_EQ(slots.size(), 3u);
  EXPECT_EQ(Walk(slots), (std::vector<std::pair<int32_t, int>>{{2, 0}, {4, 0}, {7, 70}}));
}

}  // namespace

}  // namespace lot_id_slots_test
