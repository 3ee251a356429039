#include "stats/SmallIdMap.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <memory>
#include <random>
#include <vector>

namespace small_id_map_test {

// Answers like an ordered map, in ascending id, while the entries move
// between the inline room and the vector and back: few ids (always
// inline), a few more than the inline room (crossing it both ways many
// times), and many.
template <size_t Inline>
void CheckAgainstMap(int32_t spread) {
  SCOPED_TRACE(testing::Message() << "inline " << Inline << " spread " << spread);
  std::mt19937 random(11);
  SmallIdMap<int64_t, Inline> map;
  std::map<int32_t, int64_t> expected;
  std::uniform_int_distribution<int32_t> id(-2, spread);
  std::uniform_int_distribution<int> action(0, 3);
  for (int step = 0; step < 5000; ++step) {
    const int32_t key = id(random);
    switch (action(random)) {
      case 0:
        map.Put(key, step);
        expected[key] = step;
        break;
      case 1:
        EXPECT_EQ(map.Erase(key), expected.erase(key) == 1) << key;
        break;
      case 2: {
        // Take hands the value over as it erases, and leaves out alone
        // when the id is absent.
        int64_t taken = -7;
        const auto it = expected.find(key);
        const int64_t want = it != expected.end() ? it->second : -7;
        EXPECT_EQ(map.Take(key, taken), it != expected.end()) << key;
        EXPECT_EQ(taken, want) << key;
        if (it != expected.end()) expected.erase(it);
        break;
      }
      default: {
        const int64_t* found = map.Find(key);
        const auto it = expected.find(key);
        ASSERT_EQ(found != nullptr, it != expected.end()) << key;
        if (found != nullptr) {
          EXPECT_EQ(*found, it->second) << key;
        }
      }
    }
    ASSERT_EQ(map.Size(), expected.size());
    ASSERT_TRUE(std::equal(map.begin(), map.end(), expected.begin(), expected.end(),
                           [](const auto& got, const auto& want) {
                             return got.first == want.first && got.second == want.second;
                           }));
  }
  map.Clear();
  EXPECT_TRUE(map.Empty());
  EXPECT_EQ(map.begin(), map.end());
  map.Put(3, 30);
  EXPECT_EQ(*map.Find(3), 30);
}

TEST(SmallIdMapTest, AnswersLikeAMapAcrossTheInlineRoom) {
  for (int32_t spread : {2, 6, 60}) {
    CheckAgainstMap<0>(spread);
    CheckAgainstMap<1>(spread);
    CheckAgainstMap<4>(spread);
  }
}

// Values that only move (an owned record) survive the move out of the
// inline room and back.
TEST(SmallIdMapTest, MovesOwnedValuesAcrossTheInlineRoom) {
  SmallIdMap<std::unique_ptr<int>, 2> map;
  for (int32_t key : {5, 1, 3, 4}) map.Put(key, std::make_unique<int>(key * 10));
  std::vector<int32_t> keys;
  for (const auto& [key, value] : map) {
    keys.push_back(key);
    EXPECT_EQ(*value, key * 10);
  }
  EXPECT_EQ(keys, (std::vector<int32_t>{1, 3, 4, 5}));
  for (int32_t key : {1, 3, 4, 5}) EXPECT_TRUE(map.Erase(key));
  EXPECT_TRUE(map.Empty());
  map.Put(2, std::make_unique<int>(20));
  map.Put(1, std::make_unique<int>(10));
  EXPECT_EQ(**map.Find(1), 10);
  EXPECT_EQ(**map.Find(2), 20);
}

}  // namespace small_id_map_test
