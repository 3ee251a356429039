#include "stats/EqptStateSeconds.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <stdexcept>
#include <utility>
#include <vector>

namespace {

// Only the codes named at creation are kept, whatever their order; codes
// outside the range (or beside the kept ones) find nothing and throw at at().
TEST(EqptStateSecondsTest, KeepsExactlyTheNamedCodes) {
  EqptStateSeconds table{8, 3, 2, 6, 7};
  EXPECT_EQ(table.size(), 5u);
  for (int32_t code : {-1, 0, 1, 4, 5, 9, EqptStateSeconds::CODE_LIMIT, 1 << 20}) {
    EXPECT_EQ(table.Find(code), nullptr) << code;
    EXPECT_THROW(table.at(code), std::out_of_range) << code;
  }
  for (int32_t code : {2, 3, 6, 7, 8}) {
    ASSERT_NE(table.Find(code), nullptr) << code;
    EXPECT_EQ(*table.Find(code), 0) << code;
  }
}

// The walk visits the kept codes in ascending order with the table's own
// values: what it writes the lookups read back, and neighbours stay apart.
TEST(EqptStateSecondsTest, WalksKeptCodesInAscendingOrder) {
  EqptStateSeconds table{8, 1, 4, 2};
  *table.Find(4) += 40;
  table.at(8) = 80;
  std::vector<std::pair<int32_t, int64_t>> seen;
  table.ForEach([&](int32_t code, int64_t& seconds) {
    seen.emplace_back(code, seconds);
    seconds += code;
  });
  const std::vector<std::pair<int32_t, int64_t>> expected = {{1, 0}, {2, 0}, {4, 40}, {8, 80}};
  EXPECT_EQ(seen, expected);
  EXPECT_EQ(table.at(1), 1);
  EXPECT_EQ(table.at(2), 2);
  EXPECT_EQ(std::as_const(table).at(4), 44);
  EXPECT_EQ(table.at(8), 88);
}

}  // namespace
