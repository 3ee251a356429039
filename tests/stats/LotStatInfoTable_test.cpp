#include "stats/LotStatInfoTable.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace lot_stat_info_table_test {

constexpr int32_t kHigh = LotStatInfoTable::INDEXED_LOT_LIMIT;

// Through a long mix of insertions, removals and lookups the table holds the
// lots an ordered map would, in the same order, each record staying where it
// was made and keeping what was written into it, a new lot's record blank;
// it makes no more records than the most lots it held at once. Ids run in a
// sliding window as the counter hands them out, with a few beyond either end
// of the indexed range.
TEST(LotStatInfoTableTest, HoldsTheLotsAMapWouldThroughInsertsAndRemovals) {
  std::mt19937 random(11);
  LotStatInfoTable table;
  std::map<int32_t, LotStatInfo*> expected;
  size_t indexed = 0;
  size_t mostIndexed = 0;
  std::uniform_int_distribution<int> action(0, 9);
  std::uniform_int_distribution<int32_t> behind(0, 300);
  int32_t next = 0;
  for (int step = 0; step < 40000; ++step) {
    const int kind = action(random);
    const int a = action(random);
    int32_t id = kind == 0 ? -1 - behind(random)
                 : kind == 1 ? kHigh + behind(random)
                 : a <= 2   ? next++
                            : next - behind(random);
    const bool inIndex = id >= 0 && id < kHigh;
    if (a <= 4) {
      const auto [lot, made] = table.Emplace(id);
      ASSERT_EQ(made, expected.count(id) == 0) << id;
      ASSERT_EQ(lot->lot_id_, id);
      if (made) {
        EXPECT_EQ(lot->curstepinfo_, nullptr);
        EXPECT_TRUE(lot->lot_name_.empty());
        EXPECT_EQ(lot->curr_wafer_qty_, 0);
        lot->curr_wafer_qty_ = id % 25 + 1;
        lot->lot_name_ = "a lot name longer than the string's own buffer " + std::to_string(id);
        expected[id] = lot;
        if (inIndex) mostIndexed = std::max(mostIndexed, ++indexed);
      } else {
        EXPECT_EQ(lot, expected[id]);
      }
    } else if (a <= 7) {
      const bool held = expected.erase(id) == 1;
      EXPECT_EQ(table.Erase(id), held) << id;
      if (held && inIndex) --indexed;
      EXPECT_EQ(table.Find(id), nullptr);
    } else {
      const auto it = expected.find(id);
      ASSERT_EQ(table.Find(id), it == expected.end() ? nullptr : it->second) << id;
    }
  }
  ASSERT_EQ(table.Size(), expected.size());
  std::vector<std::pair<int32_t, LotStatInfo*>> walked;
  table.ForEach([&](int32_t id, LotStatInfo& lot) {
    walked.emplace_back(id, &lot);
    EXPECT_EQ(lot.curr_wafer_qty_, id % 25 + 1);
    EXPECT_EQ(lot.lot_name_,
              "a lot name longer than the string's own buffer " + std::to_string(id));
  });
  const std::vector<std::pair<int32_t, LotStatInfo*>> inOrder(expected.begin(), expected.end());
  EXPECT_EQ(walked, inOrder);
  EXPECT_EQ(table.GetRecordCount(), mostIndexed);
}

// The hints' lookup finds the records of indexed ids alone; the others are
// found by Find, the same as before and after their neighbours come and go.
TEST(LotStatInfoTableTest, HintLookupSkipsIdsOutsideTheIndex) {
  LotStatInfoTable table;
  for (int32_t id : {-4, 7, kHigh + 2}) table.Emplace(id);
  EXPECT_EQ(table.FindIndexed(7), table.Find(7));
  EXPECT_NE(table.Find(7), nullptr);
  for (int32_t id : {-4, kHigh + 2}) {
    EXPECT_EQ(table.FindIndexed(id), nullptr) << id;
    ASSERT_NE(table.Find(id), nullptr) << id;
    EXPECT_EQ(table.Find(id)->lot_id_, id);
  }
  EXPECT_EQ(table.FindIndexed(8), nullptr);
  EXPECT_TRUE(table.Erase(-4));
  EXPECT_FALSE(table.Erase(-4));
  EXPECT_EQ(table.Find(-4), nullptr);
  EXPECT_EQ(table.Size(), 2u);
}

}  // namespace lot_stat_info_table_test
