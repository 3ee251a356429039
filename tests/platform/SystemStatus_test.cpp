/*
 * Checks that the used page file size is positive and divisible by 1024, and the local time's
 * layout but not its value.
 */
#include "platform/SystemStatus.h"

#include <gtest/gtest.h>

#include <regex>

namespace system_status_test {

TEST(SystemStatusTest, CommittedMemoryAndLocalTime) {
  EXPECT_GT(platform::usedPageFileBytes(), 0);
  EXPECT_EQ(platform::usedPageFileBytes() % 1024, 0);
  const std::string t = platform::localTimeText("%Y-%m-%d %H:%M:%S");
  EXPECT_TRUE(std::regex_match(t, std::regex(R"(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d)"))) << t;
}

}  // namespace system_status_test
