// The kept lot-record parts: each (step, product, route, lot type) is filled
// once and every later record of it is a copy of that fill's step part,
// never of the part of a key that differs in one field, steps without an id
// included; the rest of a copy is a default record.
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

TEST(LotRecordCacheTest, ACopyTakesTheStepPartAndTheKeysProductAndRouteButNothingElse) {
  // Fields of the step part at both of its ends and between, each with the
  // value the fill gives it, and fields outside it, which a copy leaves at
  // the default whatever the fill wrote.
  const struct {
    int32_t StatRecord::*field;
    int32_t filled;
    int32_t copied;
  } cases[] = {
      {&StatRecord::fab_id_, 11, 11},
      {&StatRecord::step_id_, 12, 12},
      {&StatRecord::stat_var_2_id_, 13, 13},
      {&StatRecord::next_work_center_id_, 14, 14},
      {&StatRecord::product_id_, 15, 7},  // the key's
      {&StatRecord::route_id_, 16, 8},    // the key's
      {&StatRecord::lot_id_, 17, -1},
      {&StatRecord::lot_type_id_, 18, -1},
      {&StatRecord::operator_qty_, 19, 0},
  };
  LotRecordCache cache;
  const auto fill = [&](StatRecord& fresh) {
    for (const auto& c : cases) fresh.*c.field = c.filled;
    fresh.total_raw_process_time_ = 2.5;
    fresh.return_product_ = true;
    fresh.sps_main_flag_ = false;
    fresh.is_litho_flag_ = true;
    fresh.lot_weight_ = 3.0;
    fresh.in_trace_window_ = true;
  };
  for (int round = 0; round < 2; ++round) {
    const std::unique_ptr<StatRecord> copy(cache.NewCopy({3, 7, 8, 1}, fill));
    for (const auto& c : cases) EXPECT_EQ((*copy).*c.field, c.copied) << c.filled;
    EXPECT_EQ(copy->total_raw_process_time_, 2.5);
    EXPECT_TRUE(copy->return_product_);
    EXPECT_FALSE(copy->sps_main_flag_);
    EXPECT_TRUE(copy->is_litho_flag_);
    EXPECT_EQ(copy->lot_weight_, 1.0);
    EXPECT_FALSE(copy->in_trace_window_);
    EXPECT_EQ(copy->chamber_ids_[0], -1);
  }
}

}  // namespace

}  // namespace lot_record_cache_test
