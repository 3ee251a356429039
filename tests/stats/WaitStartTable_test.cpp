#include "stats/WaitStartTable.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <map>
#include <random>
#include <vector>

namespace wait_start_table_test {

using Key = WaitStartTable::Key;

// Keys of every form, with numbers shared across forms, so that a key routed
// to the wrong table, or an id read from the wrong field, shows.
std::vector<Key> MixedKeys() {
  const int32_t lowest = std::numeric_limits<int32_t>::min();
  std::vector<Key> keys;
  for (int32_t id : {0, 1, 7, 12, 40000, lowest}) {
    keys.push_back({-1, id, -1});  // batch
    keys.push_back({id, -1, -1});  // lot
    keys.push_back({-1, -1, id});  // down
    keys.push_back({id, -1, 3});   // lot with a down
  }
  keys.push_back({-1, -1, -1});
  return keys;
}

// Answers like an ordered map through a long mix of notes, erases and
// lookups over keys of every form.
TEST(WaitStartTableTest, AnswersLikeAnOrderedMap) {
  const std::vector<Key> keys = MixedKeys();
  std::mt19937 random(11);
  std::uniform_int_distribution<size_t> pick(0, keys.size() - 1);
  std::uniform_int_distribution<int> action(0, 2);
  WaitStartTable table;
  std::map<Key, int64_t> expected;
  for (int64_t step = 0; step < 20000; ++step) {
    const Key key = keys[pick(random)];
    switch (action(random)) {
      case 0:
        table.Note(key, step);
        expected[key] = step;
        break;
      case 1:
        table.Erase(key);
        expected.erase(key);
        break;
      default: {
        const int64_t* found = table.Find(key);
        const auto it = expected.find(key);
        ASSERT_EQ(found != nullptr, it != expected.end())
            << key.lot << "," << key.batch << "," << key.down;
        if (found != nullptr) {
          EXPECT_EQ(*found, it->second);
        }
      }
    }
    ASSERT_EQ(table.Size(), expected.size());
  }
  std::vector<Key> expectedKeys;
  for (const auto& [key, time] : expected) expectedKeys.push_back(key);
  EXPECT_EQ(table.Keys(), expectedKeys);
}

// Thousands of batches come and go while a few lots wait: the lots' notes
// survive every erase around them.
TEST(WaitStartTableTest, KeepsLongWaitsThroughChurn) {
  WaitStartTable table;
  for (int32_t lot = 0; lot < 5; ++lot) table.Note({lot, -1, -1}, 100 + lot);
  for (int32_t batch = 0; batch < 5000; ++batch) {
    table.Note({-1, batch, -1}, batch);
    if (batch >= 3) table.Erase({-1, batch - 3, -1});
  }
  EXPECT_EQ(table.Size(), 5u + 3u);
  for (int32_t lot = 0; lot < 5; ++lot) {
    const int64_t* time = table.Find({lot, -1, -1});
    ASSERT_NE(time, nullptr);
    EXPECT_EQ(*time, 100 + lot);
  }
}

}  // namespace wait_start_table_test
