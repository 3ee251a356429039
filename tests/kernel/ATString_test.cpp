/*
 * Checks ATString's length, equality, hash, copying and bounds-checked indexing, where a bad index
 * must stop the program with a fixed code and message.
 */
#include "kernel/ATString.h"

#include "KernelTestSupport.h"

namespace atstring_test {

TEST(ATStringTest, LengthEqualityAndHash) {
  ATString empty;
  ATString alsoEmpty("");
  ATString ab("ab");
  EXPECT_TRUE(empty.isEmpty());
  // The length includes the terminating zero: 1 for an empty string, 3 for "ab".
  EXPECT_EQ(empty.length(), 1);
  EXPECT_TRUE(empty == alsoEmpty);
  EXPECT_EQ(empty.hash(), 0u);
  EXPECT_EQ(ab.length(), 3);
  EXPECT_FALSE(ab == empty);
  // h = 'b' + 532415, then h * 1664525 + 'a' + 1013904223, in 32 bits.
  const uint32_t h = (98u + 532415u) * 1664525u + 97u + 1013904223u;
  EXPECT_EQ(ab.hash(), h);
  ATString copy(ab);
  EXPECT_TRUE(copy == ab);
  EXPECT_EQ(copy[0], 'a');
  EXPECT_EQ(copy[2], '\0');
}

TEST(ATStringTest, IndexOutOfRangeIsKernelError) {
  ATString s("xyz");
  // For "xyz" the length is 4 and index 3 is the terminator, so -1 and 4 lie just outside.
  for (int i : {-1, 4}) {
    StopResult r = runExpectingStop([&] { (void)s[i]; });
    EXPECT_EQ(r.code, EXIT_CODE_KERNEL) << i;
    EXPECT_EQ(r.output, "ERROR : ATString::operator[] Array index out of range\n") << i;
  }
}

}  // namespace atstring_test
