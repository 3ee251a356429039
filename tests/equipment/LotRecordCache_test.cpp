// The kept lot-record parts: each (step, product, route, lot type) is filled
// once and every later record of it is a copy of that fill, never of the
// part of a key that differs in one field, steps without an id included.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "equipment/LotRecordCache.h"

namespace lot_record_cache_test {

namespace {

using Key = LotRecordCache::Key;

// Fills a part with a value that names its key, and counts the fills.
struct Filler {
  int fills = 0;
  auto For(int32_t value) {
    return [this, value](StatRecord& fresh) {
      ++fills;
      EXPECT_EQ(fresh.stage_id_, -1) << "a part starts from a default record";
      fresh.stage_id_ = value;
    };
  }
};

TEST(LotRecordCacheTest, EachKeyIsFilledOnceAndKeysDifferingInOneFieldKeepTheirOwnPart) {
  // Keys of one step that differ in one field each, another step, a step
  // far above the others, and lots without a step.
  const std::vector<Key> keys = {
      {4, 1, 2, 0},  {4, 7, 2, 0}, {4, 1, 9, 0}, {4, 1, 2, 3},
      {0, 1, 2, 0},  {5000, 1, 2, 0}, {-1, 1, 2, 0}, {-1, 1, 2, 3},
  };
  LotRecordCache cache;
  Filler filler;
  for (int round = 0; round < 2; ++round) {
    for (size_t i = 0; i < keys.size(); ++i) {
      const auto mark = static_cast<int32_t>(100 + i);
      const std::unique_ptr<StatRecord> copy(cache.NewCopy(keys[i], filler.For(mark)));
      EXPECT_EQ(copy->stage_id_, mark) << "key " << i << " round " << round;
    }
    EXPECT_EQ(filler.fills, static_cast<int>(keys.size())) << "round " << round;
  }
  EXPECT_EQ(cache.size(), keys.size());
  EXPECT_EQ(cache.Find({4, 1, 2, 1}), nullptr);
  EXPECT_EQ(cache.Find({3, 1, 2, 0}), nullptr);
  EXPECT_EQ(cache.Find({6000, 1, 2, 0}), nullptr);
}

TEST(LotRecordCacheTest, ACopyIsTheCallersToChange) {
  LotRecordCache cache;
  Filler filler;
  const Key key{2, 1, 1, 0};
  const std::unique_ptr<StatRecord> first(cache.NewCopy(key, filler.For(7)));
  first->stage_id_ = 8;
  first->lot_id_ = 42;
  const std::unique_ptr<StatRecord> second(cache.NewCopy(key, filler.For(9)));
  EXPECT_EQ(second->stage_id_, 7);
  EXPECT_EQ(second->lot_id_, -1);
  EXPECT_EQ(filler.fills, 1);
}

}  // namespace

}  // namespace lot_record_cache_test
