/*
 * Checks the two-level pool of event records: local slots that serve allocations, backed by global
 * slots that refill them and take back the surplus. Registering an event type ties it to a slot
 * chosen by record size, and allocating or freeing then goes through that slot. The tests follow
 * the record counts on both levels, the state of a reused record and the two errors that stop a
 * run.
 */
#include "kernel/GlobalEvMan.h"
#include "kernel/LocalEvMan.h"

#include <set>

#include "KernelTestSupport.h"

namespace event_pool_test {

class EventPoolTest : public testing::Test {
 protected:
  // The expected slot numbers and counts hold only for a fresh pool, so each test starts from a
  // reset and leaves one behind.
  void SetUp() override { LPManager::init(); }
  void TearDown() override { LPManager::init(); }
  LocalEvMan& local() { return LPManager::evMan(); }
};

TEST_F(EventPoolTest, RegisteredTypesFormElevenSizesWithFiveAndFive) {
  registerSimEventTypes();
  std::set<int> sizes;
  for (const SimEventTypeInfo& t : kSimEventTypes) sizes.insert(t.size);
  EXPECT_EQ(sizes, (std::set<int>{64, 72, 80, 88, 96, 104, 176, 192, 224, 248, 264}));
  // Slots count from 1, so eleven sizes fill 1 to 11 and 12 is the next free one.
  EXPECT_EQ(GlobalEvMan::nextSlot(), 12);
  for (int n = 1; n <= 11; ++n) {
    EXPECT_EQ(local().slot(n).count, 5) << n;
    EXPECT_EQ(GlobalEvMan::slot(n).count, 5) << n;
  }
}

TEST_F(EventPoolTest, SameSizeSharesSlotAndReRegistrationChangesNothing) {
  local().reg_event(3, 64);
  local().reg_event(4, 64);
  local().reg_event(4, 64);
  EXPECT_EQ(local().slotOf(3), local().slotOf(4));
  EXPECT_EQ(GlobalEvMan::nextSlot(), 2);
  // Three registrations share one size, so filling the slot again would show up here as more than
  // 5.
  EXPECT_EQ(local().slot(1).count, 5);
}

TEST_F(EventPoolTest, HandedOutRecordIsResetButKeepsPayload) {
  local().reg_event(80, 64);
  SimEvent* ev = local().alloc_event(80);
  ev->time = 42;
  ev->targetId = 3;
  ev->as<ValueData>().value = 1234;
  local().free_event(ev, 80);
  SimEvent* again = local().alloc_event(80);
  // The record freed last is handed out first; with a different record the payload check below
  // would mean nothing.
  ASSERT_EQ(again, ev);
  EXPECT_EQ(again->next, nullptr);
  EXPECT_EQ(again->time, -1);
  EXPECT_EQ(again->targetId, -1);
  EXPECT_EQ(again->sourceId, -1);
  EXPECT_EQ(again->as<ValueData>().value, 1234);
}

TEST_F(EventPoolTest, LocalSlotTradesChainsOfFive) {
  local().reg_event(80, 64);
  const int slot = local().slotOf(80);
  // Sixth allocation: the local slot fetches 5 more; the global slot (5)
  // first grows by a block of 10 to 15 and keeps 10.
  SimEvent* evs[11];
  for (int i = 0; i < 5; ++i) evs[i] = local().alloc_event(80);
  EXPECT_EQ(local().slot(slot).count, 0);
  EXPECT_EQ(GlobalEvMan::slot(slot).count, 5);
  evs[5] = local().alloc_event(80);
  EXPECT_EQ(local().slot(slot).count, 4);
  EXPECT_EQ(GlobalEvMan::slot(slot).count, 10);
  for (int i = 6; i < 11; ++i) evs[i] = local().alloc_event(80);
  EXPECT_EQ(local().slot(slot).count, 4);  // fetched a third chain at the 11th
  // Free until the local slot would hold 11: it keeps 6 and returns 5.
  for (int i = 0; i < 6; ++i) local().free_event(evs[i], 80);
  EXPECT_EQ(local().slot(slot).count, 10);
  // Read here rather than written out, so the last check depends only on the chain of 5 coming
  // back.
  const int globalBefore = GlobalEvMan::slot(slot).count;
  local().free_event(evs[6], 80);
  EXPECT_EQ(local().slot(slot).count, 6);
  EXPECT_EQ(GlobalEvMan::slot(slot).count, globalBefore + 5);
}

TEST_F(EventPoolTest, HundredthSizeEndsTheRun) {
  // Sizes run from 64 to 848 without a repeat, so each type takes a slot of its own.
  for (int i = 1; i <= 99; ++i) local().reg_event(i, 56 + 8 * i);
  StopResult r = runExpectingStop([&] { local().reg_event(100, 56 + 8 * 100); });
  EXPECT_TRUE(r.stopped);
  EXPECT_EQ(r.code, EXIT_CODE_FAILURE);
  EXPECT_EQ(r.output, "Number of event types 100 > MAX = 100!!\n");
}

TEST_F(EventPoolTest, UnregisteredTypeIsTheMapsError) {
  registerSimEventTypes();
  StopResult r = runExpectingStop([&] { local().alloc_event(LOT_CONSUME_EXTRA_CHAMBER_EVENT); });
  // The code stays -1 when nothing stops, so this also proves the stop.
  EXPECT_EQ(r.code, EXIT_CODE_KERNEL);
  EXPECT_EQ(r.output.rfind("ERROR: Key not found", 0), 0u) << r.output;
}

}  // namespace event_pool_test
