#include "stats/LotIdTable.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <random>

namespace lot_id_table_test {

// The table answers like an ordered map through a long mix of puts, erases
// and lookups: runs of neighbouring ids, ids that collide in a small table,
// negative ids, growth, and erases in the middle of probe runs.
TEST(LotIdTableTest, AnswersLikeAMapThroughPutsAndErases) {
  std::mt19937 random(7);
  for (int32_t spread : {8, 64, 5000}) {
    SCOPED_TRACE(spread);
    LotIdTable<int64_t> table;
    std::map<int32_t, int64_t> expected;
    std::uniform_int_distribution<int32_t> id(-spread / 4, spread);
    std::uniform_int_distribution<int> action(0, 2);
    for (int step = 0; step < 20000; ++step) {
      const int32_t key = id(random);
      switch (action(random)) {
        case 0:
          table.Put(key, step);
          expected[key] = step;
          break;
        case 1:
          EXPECT_EQ(table.Erase(key), expected.erase(key) == 1) << key;
          break;
        default: {
          const int64_t* found = table.Find(key);
          const auto it = expected.find(key);
          ASSERT_EQ(found != nullptr, it != expected.end()) << key;
          if (found != nullptr) {
            EXPECT_EQ(*found, it->second) << key;
          }
        }
      }
      ASSERT_EQ(table.Size(), expected.size());
    }
    std::map<int32_t, int64_t> visited;
    for (const auto& [key, value] : table) visited[key] = value;
    EXPECT_EQ(visited, expected);
    table.Clear();
    EXPECT_TRUE(table.Empty());
    EXPECT_TRUE(table.begin() == table.end());
    for (const auto& [key, value] : expected) EXPECT_FALSE(table.Contains(key));
  }
}

}  // namespace lot_id_table_test
