/*
 * Checks that a window built with two triggers gives back each one's own time and priority, and
 * that an index outside 0 to 1 yields the constructor's 3600 and priority 9999.
 */
#include "model/TimeWindow.h"

#include <gtest/gtest.h>

#include "model/ModelData.h"

namespace time_window_test {

namespace {

TEST(TimeWindow, TriggersFallBackOutsideTheirVectors) {
  ModelData::ResetForTests();
  TimeWindow window("TW", nullptr, nullptr, nullptr, 3600, {600, 1200}, {3, 4}, 9);
  const struct {
    int index;
    int64_t time;
    int priority;
  } cases[] = {{0, 600, 3}, {1, 1200, 4}, {2, 3600, 9999}, {-1, 3600, 9999}};
  for (const auto& c : cases) {
    EXPECT_EQ(window.GetTriggerTime(c.index), c.time) << c.index;
    EXPECT_EQ(window.GetTriggerPriority(c.index), c.priority) << c.index;
  }
}

}  // namespace

}  // namespace time_window_test
