/*
 * Checks a map from uint32_t keys to integer values: how its capacity grows, that overwriting and
 * growth lose nothing, and that get on an absent key stops with the kernel exit code and an exact
 * message.
 */
#include "kernel/Map.h"

#include "KernelTestSupport.h"

namespace map_test {

TEST(MapTest, GrowsThroughPowersOfTwoPlusOne) {
  Map m;
  EXPECT_EQ(m.capacity(), 0);
  // Capacity after each insertion, each 2^n + 1: the third insertion already gives 17, the fourth
  // fits, the fifth moves to 33.
  const int expected[] = {5, 9, 17, 17, 33};
  for (int i = 0; i < 5; ++i) {
    m.insert(static_cast<uint32_t>(i + 1), i * 10);
    EXPECT_EQ(m.capacity(), expected[i]) << "after insertion " << i + 1;
  }
  for (int i = 0; i < 5; ++i) EXPECT_EQ(m.get(static_cast<uint32_t>(i + 1)), i * 10);
}

TEST(MapTest, OverwriteKeepsCount) {
  Map m;
  m.insert(7, 1);
  m.insert(7, 2);
  EXPECT_EQ(m.size(), 1u);
  EXPECT_EQ(m.get(7), 2);
  EXPECT_EQ(m.test(7), 1);
  EXPECT_EQ(m.test(8), 0);
}

TEST(MapTest, ManyKeysSurviveGrowth) {
  // Enough keys that home slots collide and wrap, across several doublings.
  Map m;
  // The multiplier is odd, so the products, wrapping modulo 2^32, stay distinct and the size must
  // be exactly 2000.
  for (uint32_t k = 1; k <= 2000; ++k) m.insert(k * 2654435761u, static_cast<int32_t>(k));
  for (uint32_t k = 1; k <= 2000; ++k) ASSERT_EQ(m.get(k * 2654435761u), static_cast<int32_t>(k));
  EXPECT_EQ(m.size(), 2000u);
  EXPECT_EQ(m.test(3), 0);
}

TEST(MapTest, GetErrorsAreKernelErrors) {
  struct Case {
    const char* name;
    bool fill;
    const char* text;
  } cases[] = {
      {"empty", false,
       "ERROR: Empty map: Please check for availability of key using has_key before calling get\n"},
      {"missing", true,
       "ERROR: Key not found: Please check for the existence of key using has_key before calling get\n"},
  };
  for (const Case& c : cases) {
    Map m;
    // Key 99 is absent either way; holding key 1 selects the second message.
    if (c.fill) m.insert(1, 1);
    StopResult r = runExpectingStop([&] { m.get(99); });
    EXPECT_TRUE(r.stopped) << c.name;
    EXPECT_EQ(r.code, EXIT_CODE_KERNEL) << c.name;
    EXPECT_EQ(r.output, c.text) << c.name;
  }
}

}  // namespace map_test
