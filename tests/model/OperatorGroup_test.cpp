/*
 * Checks which shifts a group accepts through AddShift, which answers 1 when it enters a shift and
 * 0 when it refuses one, and what the group then reports. A shift refused for overlapping leaves
 * no trace: HasShift is false, and its count and score read 0.
 */
#include "model/OperatorGroup.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "model/ModelData.h"
#include "model/Shift.h"

namespace operator_group_test {

namespace {

class OperatorGroupTest : public ::testing::Test {
 protected:
  void SetUp() override { ModelData::ResetForTests(); }
};

TEST_F(OperatorGroupTest, AddShiftRefusesOverlappingPeriods) {
  OperatorGroup group("OPS");
  // Holding the shifts by unique_ptr keeps their addresses stable while the vector grows.
  std::vector<std::unique_ptr<Shift>> shifts;
  // The rows build on one another in a single group: 21600-36000 is refused because the two rows
  // before it were entered.
  const struct {
    int64_t start;
    int64_t end;
    int operators;
    int expected;
  } cases[] = {
      {28800, 57600, 4, 1},
      {0, 28800, 3, 1},      // touches the first one only
      {21600, 36000, 9, 0},  // overlaps both
      {57600, 86400, 2, 1},
      {60000, 60001, 9, 0},  // inside one
      {0, 86400, 9, 0},      // covers all
  };
  for (const auto& c : cases) {
    shifts.push_back(std::make_unique<Shift>("S", c.start, c.end));
    Shift* shift = shifts.back().get();
    EXPECT_EQ(group.AddShift(shift, c.operators, 0.5), c.expected) << c.start << "-" << c.end;
    EXPECT_EQ(group.HasShift(shift), c.expected == 1);
    EXPECT_EQ(group.GetOperatorCount(shift), c.expected == 1 ? c.operators : 0);
    EXPECT_EQ(group.GetComplianceScore(shift), c.expected == 1 ? 0.5 : 0.0);
  }
  // Ascending by start, whatever the order of adding.
  EXPECT_EQ(group.GetShifts(),
            (std::vector<Shift*>{shifts[1].get(), shifts[0].get(), shifts[3].get()}));
  EXPECT_EQ(group.GetShiftsById().size(), 3u);
}

TEST_F(OperatorGroupTest, AddShiftRefusesNullAndAShiftEnteredBefore) {
  OperatorGroup group("OPS", 2147483647);
  Shift instant("INSTANT", 100, 100);  // empty: overlaps nothing, itself included
  EXPECT_EQ(group.AddShift(&instant, 1, 1.0), 1);
  // An empty period overlaps nothing, so this refusal can only come from the shift being entered
  // already; the count stays 1, not 5.
  EXPECT_EQ(group.AddShift(&instant, 5, 1.0), 0);
  EXPECT_EQ(group.GetOperatorCount(&instant), 1);
  EXPECT_EQ(group.AddShift(nullptr, 1, 1.0), 0);
  EXPECT_EQ(group.GetShifts().size(), 1u);
  // Without a shift, this returns the constructor's second argument, not a per-shift score.
  EXPECT_EQ(group.GetComplianceScore(), 2147483647);
}

}  // namespace

}  // namespace operator_group_test
