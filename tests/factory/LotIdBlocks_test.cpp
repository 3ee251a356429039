// Entries by lot id in blocks: an entry stays where it is while ids far
// beyond it are made, a released entry starts afresh, a block goes with its
// last held entry (its ids then find nothing), walks go by ascending id over
// the held entries only, across blocks never made, and a negative id is
// never kept.
#include "factory/LotIdBlocks.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace lot_id_blocks_test {

namespace {

constexpr int32_t kBlock = static_cast<int32_t>(LotIdBlocks<int>::BLOCK_IDS);

std::vector<std::pair<int32_t, int>> Walk(const LotIdBlocks<int>& table) {
  std::vector<std::pair<int32_t, int>> seen;
  for (const auto& held : table) seen.emplace_back(held.first, held.second);
  return seen;
}

TEST(LotIdBlocks, EntriesStayWhileHeldAndBlocksGoWithTheirLastEntry) {
  LotIdBlocks<int> table;
  EXPECT_EQ(table.Find(0), nullptr);
  int* first = table.Make(3);
  ASSERT_NE(first, nullptr);
  *first = 30;
  *table.Make(kBlock + 1) = 41;
  *table.Make(5 * kBlock) = 50;  // the blocks between are never made
  EXPECT_EQ(table.BlocksHeld(), 3u);
  EXPECT_EQ(table.Make(3), first) << "a second Make moved the entry";
  EXPECT_EQ(*first, 30);
  *table.Make(1) = 10;
  EXPECT_TRUE(table.Holds(3));
  EXPECT_FALSE(table.Holds(2));
  EXPECT_EQ(Walk(table), (std::vector<std::pair<int32_t, int>>{
                             {1, 10}, {3, 30}, {kBlock + 1, 41}, {5 * kBlock, 50}}));

  // An id of a held block that holds no entry finds a blank one.
  ASSERT_NE(table.Find(2), nullptr);
  EXPECT_EQ(*table.Find(2), 0);
  EXPECT_EQ(table.Find(2 * kBlock), nullptr);
  EXPECT_EQ(table.Find(100 * kBlock), nullptr);

  table.Release(3);
  table.Release(3);  // held no more: nothing
  table.Release(2);  // never held: nothing
  EXPECT_EQ(table.BlocksHeld(), 3u);
  EXPECT_EQ(*table.Find(3), 0);
  table.Release(1);
  EXPECT_EQ(table.BlocksHeld(), 2u);
  EXPECT_EQ(table.Find(3), nullptr);
  EXPECT_FALSE(table.Holds(3));
  EXPECT_EQ(Walk(table), (std::vector<std::pair<int32_t, int>>{{kBlock + 1, 41}, {5 * kBlock, 50}}));

  // A block given back is made again, blank, should one of its ids come back.
  EXPECT_EQ(*table.Make(3), 0);
  EXPECT_EQ(table.BlocksHeld(), 3u);
}

TEST(LotIdBlocks, NegativeIdsAreNeverKept) {
  LotIdBlocks<int> table;
  EXPECT_EQ(table.Make(-1), nullptr);
  EXPECT_EQ(table.Find(-1), nullptr);
  EXPECT_FALSE(table.Holds(-1));
  table.Release(-1);
  EXPECT_EQ(table.BlocksHeld(), 0u);
  EXPECT_TRUE(Walk(table).empty());
}

}  // namespace

}  // namespace lot_id_blocks_test
