/*
 * Checks that a folder and a name are joined by exactly one slash, and that an empty folder gives
 * the bare name.
 */
#include "platform/FilePath.h"

#include <gtest/gtest.h>

namespace file_path_test {

namespace {

TEST(JoinPath, JoinsWithOneSlash) {
  EXPECT_EQ(platform::joinPath("model", "wip.warning"), "model/wip.warning");
  EXPECT_EQ(platform::joinPath("model/", "wip.warning"), "model/wip.warning");
  EXPECT_EQ(platform::joinPath("/data/m", "x"), "/data/m/x");
  EXPECT_EQ(platform::joinPath("", "x"), "x");  // not the root folder
}

}  // namespace

}  // namespace file_path_test
