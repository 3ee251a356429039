// The wake set a group keeps of its tools' marks: the next waiting tool
// across word boundaries, and the marks a watched tool carries into its
// group's set as they change.
#include "services/GroupWakeSet.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "factory/FactoryState.h"
#include "services/MachineStates.h"

namespace group_wake_set_test {

namespace {

std::vector<uint32_t> WaitingRanks(const GroupWakeSet& set) {
  std::vector<uint32_t> ranks;
  for (uint32_t r = GroupWakeSet::NextBit(set.WaitingBits(), 0); r != GroupWakeSet::kNone;
       r = GroupWakeSet::NextBit(set.WaitingBits(), r + 1)) {
    ranks.push_back(r);
  }
  return ranks;
}

std::vector<uint32_t> Listed(GroupWakeSet& set) {
  std::vector<uint32_t> ranks = set.Awake();
  std::sort(ranks.begin(), ranks.end());
  return ranks;
}

TEST(GroupWakeSetTest, NextWaitingRankCrossesWordsAndEndsAtTheLastRank) {
  GroupWakeSet set;
  set.Reset(200);
  for (uint32_t rank : {0u, 63u, 64u, 130u, 199u}) set.SetWaiting(rank, true);
  set.SetWaiting(200, true);  // beyond the members: ignored
  set.SetWaiting(130, false);
  EXPECT_EQ(WaitingRanks(set), (std::vector<uint32_t>{0, 63, 64, 199}));
  EXPECT_EQ(GroupWakeSet::NextBit(set.WaitingBits(), 65), 199u);
  EXPECT_EQ(GroupWakeSet::NextBit(set.WaitingBits(), 200), GroupWakeSet::kNone);
  EXPECT_EQ(GroupWakeSet::NextBit({}, 0), GroupWakeSet::kNone);
}

// Watched tools enter their current mark; each later change of mark moves
// the tool between the waiting bits and the awake list (listed once until a
// wake-up takes it off); a tool watched by another group since, or let go,
// no longer reaches the first group's set.
TEST(GroupWakeSetTest, WatchedMarksFollowTheirToolIntoTheGroupsSet) {
  FactoryState factory;
  MachineStates states(factory);
  states.ResizeEquipment(6);
  states.SetQuiet(1);
  states.Wake(2);
  states.SetWaiting(3);
  GroupWakeSet& set = states.WakeSetOf(0);
  set.Reset(4);
  for (uint32_t rank = 0; rank < 4; ++rank) states.Watch(static_cast<int32_t>(rank), 0, rank);
  EXPECT_EQ(Listed(set), (std::vector<uint32_t>{0, 2}));
  EXPECT_EQ(WaitingRanks(set), (std::vector<uint32_t>{3}));

  states.SetWaiting(0);  // awake to waiting: still listed until a wake-up looks
  states.Wake(3);        // waiting to awake
  states.SetWaiting(1);  // a quiet tool stays quiet
  states.Wake(2);        // no change of mark
  EXPECT_EQ(WaitingRanks(set), (std::vector<uint32_t>{0}));
  EXPECT_EQ(Listed(set), (std::vector<uint32_t>{0, 2, 3}));

  set.Awake().clear();
  for (uint32_t rank = 0; rank < 4; ++rank) set.Unlist(rank);
  states.SetQuiet(0);  // waiting to quiet
  states.Wake(1);      // quiet to awake
  EXPECT_TRUE(WaitingRanks(set).empty());
  EXPECT_EQ(Listed(set), (std::vector<uint32_t>{1}));

  states.WakeSetOf(1).Reset(1);
  states.Watch(2, 1, 0);  // moved to group 1
  states.Unwatch(2, 0);   // group 0 no longer watches it: no effect
  states.SetQuiet(2);
  states.Wake(2);
  EXPECT_EQ(Listed(set), (std::vector<uint32_t>{1}));
  EXPECT_EQ(Listed(states.WakeSetOf(1)), (std::vector<uint32_t>{0}));
  states.Unwatch(3, 0);
  states.SetWaiting(3);
  EXPECT_TRUE(WaitingRanks(set).empty());
}

}  // namespace

}  // namespace group_wake_set_test
