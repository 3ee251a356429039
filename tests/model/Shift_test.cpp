/*
 * Tests the ordering of shifts by start time and the list of operator groups that a shift holds.
 */
#include "model/Shift.h"

#include <gtest/gtest.h>

#include <vector>

#include "model/ModelData.h"
#include "model/OperatorGroup.h"

namespace shift_test {

namespace {

class ShiftTest : public ::testing::Test {
 protected:
  void SetUp() override { ModelData::ResetForTests(); }
};

TEST_F(ShiftTest, SortByTimeIsStableAndPutsNullLast) {
  // EARLY_A and EARLY_B both start at 100, so they must keep their input order; an unstable sort
  // could swap them.
  Shift late("LATE", 500);
  Shift early_a("EARLY_A", 100);
  Shift early_b("EARLY_B", 100);
  Shift middle("MIDDLE", 300);
  std::vector<Shift*> shifts{&late, nullptr, &early_a, &middle, &early_b};
  SortByTime(shifts);
  EXPECT_EQ(shifts, (std::vector<Shift*>{&early_a, &early_b, &middle, &late, nullptr}));
}

TEST_F(ShiftTest, OperatorGroupsAreKeptOnceInOrderOfAdding) {
  Shift shift("DAY", 0, 43200);
  // Constructed before the group that is added first, so a list in order of construction would
  // fail.
  OperatorGroup second("B");
  OperatorGroup first("A");
  OperatorGroup absent("C");
  shift.AddOperatorGroup(&first);
  shift.AddOperatorGroup(&second);
  shift.AddOperatorGroup(&first);
  shift.AddOperatorGroup(nullptr);
  EXPECT_EQ(shift.GetOperatorGroups(), (std::vector<OperatorGroup*>{&first, &second}));
  EXPECT_TRUE(shift.HasOperatorGroup(&second));
  EXPECT_FALSE(shift.HasOperatorGroup(&absent));
}

}  // namespace

}  // namespace shift_test
