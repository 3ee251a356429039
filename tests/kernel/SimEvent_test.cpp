/*
 * Checks the order in which simulator events are handled, first on pairs of records and then
 * through the queue that hands them out. The pair tests build two events with chosen header and
 * payload values and ask SimEvent::isLater in both directions, since some types accept a tie and
 * answer the same way twice, while others stop the run. The queue tests insert such events into
 * the static PriorityQ and use isLater as the judge of each popped pair. Queue and event describer
 * are reached without an instance, so a test that sets a describer has to put it back.
 */
#include "kernel/SimEvent.h"

#include "KernelTestSupport.h"
#include "kernel/PriorityQ.h"

namespace sim_event_test {

// Supplies events whose defaults are equal in every header field, so a test names only the fields
// it wants to differ.
class SimEventOrderTest : public KernelTest {
 protected:
  // Takes the record from the event manager and fills the header only. The payload is left to the
  // caller, who must set whatever the type's own rule compares.
  SimEvent* make(uint32_t type, int64_t time = 100, int src = 1, int dst = 2, int key = 5) {
    SimEvent* ev = LPManager::evMan().alloc_event(static_cast<int>(type));
    ev->time = time;
    ev->sourceId = src;
    ev->targetId = dst;
    ev->key = key;
    ev->cancelled = 0;
    return ev;
  }
};

// These fakes ignore their argument, which lets the tests pass pointers that are no real Lot or
// WaferStart.
std::string fakeLotName(const Lot*) { return "LOT7"; }
std::string fakeWsName(const WaferStart*) { return "WS1"; }
int64_t fakeWsTime(const WaferStart*) { return 3600; }

// In the first three rows a key further down the order points the other way, so a wrong order of
// comparison fails. With times 200 and 100, a is later although its type 20 and source 0 are the
// smaller ones.
TEST_F(SimEventOrderTest, HeaderKeysDecideInOrder) {
  struct Case {
    const char* name;
    int64_t ta, tb;
    uint32_t ya, yb;
    int sa, sb, da, db;
    bool later;
  } cases[] = {
      {"time first", 200, 100, 20, 80, 0, 9, 0, 9, true},
      {"then type", 100, 100, 80, 22, 0, 9, 0, 9, true},
      {"then source", 100, 100, 22, 22, 3, 2, 0, 9, true},
      {"then target", 100, 100, 22, 22, 3, 3, 1, 2, false},
  };
  for (const Case& c : cases) {
    SimEvent* a = make(c.ya, c.ta, c.sa, c.da);
    SimEvent* b = make(c.yb, c.tb, c.sb, c.db);
    EXPECT_EQ(SimEvent::isLater(a, b), c.later) << c.name;
    // Headers that differ must give a strict order: swapping the arguments has to flip the answer.
    EXPECT_EQ(SimEvent::isLater(b, a), !c.later) << c.name;
  }
}

TEST_F(SimEventOrderTest, PayloadKeysAndAcceptedTies) {
  // Equal headers; the type's own rule decides. Each row gives isLater(a, b)
  // and isLater(b, a).
  struct Case {
    const char* name;
    uint32_t type;
    // These go into the header's key, which some types read as an id: for type 22, lot 4 comes
    // before lot 9, and for type 61, down 12 is later than down 11.
    int keyA, keyB;
    // Left null where header and key are enough; the loop tests it first, as calling an empty
    // std::function throws.
    std::function<void(SimEvent*, SimEvent*)> fill;
    // Two separate answers, because an accepted tie is not a strict order: both may be true (types
    // 43 and 80) or both false (type 65).
    bool ab, ba;
  } cases[] = {
      {"43 later both ways", BATCH_SIZE_EXPIRE_EVENT, 5, 5, nullptr, true, true},
      {"80 later both ways", SIGNAL_SIMOBJ_EVENT, 5, 5, nullptr, true, true},
      {"65 never later", POSTPONE_TO_IMMEDIATE_DOWN, 5, 5, nullptr, false, false},
      {"22 lot id", LOT_TO_MACHSET_EVENT, 4, 9, nullptr, false, true},
      {"61 down id", MACH_DOWN_EVENT, 12, 11, nullptr, true, false},
      {"30 one cancelled, same lot", MACH_INTERVAL_COMPLETE_EVENT, 5, 5,
       [](SimEvent* a, SimEvent*) { a->cancel(); }, false, false},
      {"20 cancelled never later", RELEASE_LOT_EVENT, 5, 5,
       [](SimEvent*, SimEvent* b) { b->cancel(); }, false, false},
      {"20 sequence", RELEASE_LOT_EVENT, 5, 5,
       [](SimEvent* a, SimEvent* b) {
         a->as<ReleaseLotData>().sequence = 1;
         b->as<ReleaseLotData>().sequence = 0;
       },
       true, false},
      {"21 lot before no lot", RELEASE_OPERATOR_EVENT, -1, 8,
       [](SimEvent* a, SimEvent* b) {
         a->as<ReleaseOperatorData>().lot = nullptr;
         // Any non-null value will do here. It points at an event, not at a Lot, so the comparison
         // must not look inside it.
         b->as<ReleaseOperatorData>().lot = reinterpret_cast<Lot*>(b);
       },
       true, false},
      {"21 booking key", RELEASE_OPERATOR_EVENT, -1, -1,
       [](SimEvent* a, SimEvent* b) {
         a->as<ReleaseOperatorData>().lot = nullptr;
         b->as<ReleaseOperatorData>().lot = nullptr;
         // With no lot on either side the booking key decides, the lower one first.
         a->as<ReleaseOperatorData>().bookingKey = 1;
         b->as<ReleaseOperatorData>().bookingKey = 2;
       },
       false, true},
      {"44 level 3 accepted", TIME_WINDOW_EXPIRE_EVENT, 5, 5,
       [](SimEvent* a, SimEvent* b) {
         // The last two values are the window id and the level. Equal ids are accepted at level 3,
         // while the same tie at level 1 stops the run, as the next test shows.
         a->as<TimeWindowExpireData>() = {nullptr, nullptr, 1, 3};
         b->as<TimeWindowExpireData>() = {nullptr, nullptr, 1, 3};
       },
       false, false},
      {"44 window id", TIME_WINDOW_EXPIRE_EVENT, 5, 5,
       [](SimEvent* a, SimEvent* b) {
         a->as<TimeWindowExpireData>() = {nullptr, nullptr, 2, 1};
         b->as<TimeWindowExpireData>() = {nullptr, nullptr, 1, 1};
       },
       true, false},
      {"67 equal not later", DELAY_PRODUCTION_EVENT, 5, 5,
       [](SimEvent* a, SimEvent* b) {
         a->as<DelayProductionData>().downId = 1;
         b->as<DelayProductionData>().downId = 1;
       },
       false, false},
      {"68 equipment then rule", DISPATCH_RULE_CHANGE_EVENT, 5, 5,
       [](SimEvent* a, SimEvent* b) {
         a->as<RuleChangeData>().rule = 2;
         b->as<RuleChangeData>().rule = 1;
       },
       true, false},
      {"68 two removals of one rank not later", DISPATCH_RULE_CHANGE_EVENT, 5, 5,
       [](SimEvent* a, SimEvent* b) {
         // Value-initialising both payloads makes them equal in every field, so neither is later.
         a->as<RuleChangeData>() = {};
         b->as<RuleChangeData>() = {};
       },
       false, false},
      {"85 equal kind not later", REPORT_INTERVAL_END_EVENT, 1, 1, nullptr, false, false},
      // One group's break starting as another's wave ends: the break's id.
      {"2 group then break", SHIFT_BREAK_START_EVENT, 5, 5,
       [](SimEvent* a, SimEvent* b) {
         a->as<ShiftBreakStartData>().breakId = 3;
         b->as<ShiftBreakStartData>().breakId = 1;
       },
       true, false},
      {"1 group then break", SHIFT_BREAK_END_EVENT, 5, 5,
       [](SimEvent* a, SimEvent* b) {
         a->as<ShiftBreakEndData>().breakId = 0;
         b->as<ShiftBreakEndData>().breakId = 2;
       },
       false, true},
  };
  for (const Case& c : cases) {
    SimEvent* a = make(c.type, 100, 1, 2, c.keyA);
    SimEvent* b = make(c.type, 100, 1, 2, c.keyB);
    if (c.fill) c.fill(a, b);
    EXPECT_EQ(SimEvent::isLater(a, b), c.ab) << c.name;
    EXPECT_EQ(SimEvent::isLater(b, a), c.ba) << c.name;
  }
}

// Compares two indistinguishable events of types that accept no tie, and checks the exact text
// printed before the stop. The leading 100 is the default event time; types 31 and 20 add names
// obtained through the describer.
TEST_F(SimEventOrderTest, UnbreakableTiesStopTheRun) {
  EventDescriber d;
  d.lotName = fakeLotName;
  d.waferStartName = fakeWsName;
  d.waferStartTime = fakeWsTime;
  setEventDescriber(d);
  struct Case {
    const char* name;
    uint32_t type;
    // Used by the type 44 row only.
    int level;
    std::string output;
  } cases[] = {
      {"46 always ties", LOT_PENDING_LOAD_PROCESS_EVENT, 0,
       "100 Unable to break tie while sorting simulator event : 46\n"},
      {"44 level 1", TIME_WINDOW_EXPIRE_EVENT, 1,
       "100 Unable to break tie while sorting simulator event : 44\n"},
      {"31 names the lot", LOT_COMPLETE_PROCESS_EVENT, 0,
       "LOT7,100 Unable to break tie while sorting simulator event : 31\n"},
      {"20 release error first", RELEASE_LOT_EVENT, 0,
       "EVENT LIST ERROR:100,RELEASE_LOT_EVENT,LEFT-WS1,3600,RIGHT-WS1,3600\n"
       "100 Unable to break tie while sorting simulator event : 20\n"},
  };
  for (const Case& c : cases) {
    SimEvent* a = make(c.type);
    SimEvent* b = make(c.type);
    if (c.type == TIME_WINDOW_EXPIRE_EVENT) {
      a->as<TimeWindowExpireData>() = {nullptr, nullptr, 1, c.level};
      b->as<TimeWindowExpireData>() = {nullptr, nullptr, 1, c.level};
    }
    if (c.type == RELEASE_LOT_EVENT) {
      // Only the describer reads these pointers.
      a->as<ReleaseLotData>() = {reinterpret_cast<WaferStart*>(a), "P", 0};
      // Both sides carry sequence 0, so the sequence, which normally separates two releases,
      // cannot settle the tie.
      b->as<ReleaseLotData>() = {reinterpret_cast<WaferStart*>(b), "P", 0};
    }
    // The expected line names one lot, taken from the left event, so only a is given one.
    if (c.type == LOT_COMPLETE_PROCESS_EVENT) a->as<LotProcessData>().lot = reinterpret_cast<Lot*>(a);
    // The result of isLater is dropped because the call is expected to stop instead of returning;
    // the helper hands back the exit code and the output.
    StopResult r = runExpectingStop([&] { SimEvent::isLater(a, b); });
    EXPECT_TRUE(r.stopped) << c.name;
    EXPECT_NE(r.code, 0) << c.name;
    EXPECT_EQ(r.output, c.output) << c.name;
  }
  // Puts an empty describer back so that later tests do not get the fake names.
  setEventDescriber(EventDescriber{});
}

TEST_F(SimEventOrderTest, TextsAreCutAndTypeNamesKnown) {
  SimEvent* ev = make(LOT_COMPLETE_PROCESS_EVENT);
  // The text has 25 letters and reads back as its first 18, A to R.
  copyEventText(ev->as<LotProcessData>().text, kShortTextSize, "ABCDEFGHIJKLMNOPQRSTUVWXY");
  EXPECT_EQ(ev->GetIntervalText(), "ABCDEFGHIJKLMNOPQR");
  copyEventText(ev->as<LotProcessData>().text, kShortTextSize, "AB");
  EXPECT_EQ(ev->GetIntervalText(), "AB");
  // A null source must also clear the AB left by the previous copy.
  copyEventText(ev->as<LotProcessData>().text, kShortTextSize, nullptr);
  EXPECT_EQ(ev->GetIntervalText(), "");
  SimEvent* down = make(PLAN_MACH_SCHEDULE_DOWN);
  copyEventText(down->as<ScheduledDownData>().name, kLongTextSize, std::string(150, 'x').c_str());
  EXPECT_EQ(down->GetScheduledDownName().size(), 100u);
  // A type without a name of its own gives DEFAULT instead of failing.
  EXPECT_STREQ(SimEvent::GetTypeName(DISPATCH_RULE_CHANGE_EVENT), "DEFAULT");
  EXPECT_STREQ(SimEvent::GetTypeName(LOT_TO_MACHSET_EVENT), "LOT_TO_MACHSET_EVENT");
}

TEST_F(SimEventOrderTest, PriorityQueueGrowsAndPopsInOrder) {
  // Holds only for a queue that has not grown yet. The first insert doubles 2 to 4, the second
  // fits, and the third doubles 4 to 8, so the array grows before its slots are used up.
  EXPECT_EQ(PriorityQ::capacity(), 2);
  PriorityQ::insert(make(SIGNAL_SIMOBJ_EVENT, 50));
  EXPECT_EQ(PriorityQ::capacity(), 4);
  PriorityQ::insert(make(SIGNAL_SIMOBJ_EVENT, 10));
  EXPECT_EQ(PriorityQ::capacity(), 4);
  PriorityQ::insert(make(SIGNAL_SIMOBJ_EVENT, 30));
  EXPECT_EQ(PriorityQ::capacity(), 8);
  // A pseudo-random mix of times and lot keys comes out sorted.
  uint32_t x = 12345;
  for (int i = 0; i < 500; ++i) {
    x = x * 1103515245u + 12345u;
    // Times fall in 0 to 96, so 500 events must share some of them; the unique key i then decides
    // between events at one time.
    PriorityQ::insert(make(LOT_TO_MACHSET_EVENT, (x >> 8) % 97, 1, 2, i));
  }
  const SimEvent* prev = PriorityQ::removeTop();
  int popped = 1;
  while (SimEvent* ev = PriorityQ::removeTop()) {
    // The previous event is read after it was popped, so this relies on removeTop() leaving the
    // record intact.
    EXPECT_FALSE(SimEvent::isLater(prev, ev));
    prev = ev;
    ++popped;
  }
  // The three signal events plus the 500 of the loop.
  EXPECT_EQ(popped, 503);
  EXPECT_EQ(PriorityQ::removeTop(), nullptr);
}

TEST_F(SimEventOrderTest, PriorityQueueOrdersHeaderKeysAtOneTime) {
  // Equal times: the queue compares type, source and target from its own
  // copy of them, and must order them as the records do, ids of -1 and ids
  // too large for that copy included.
  const int ids[] = {-1, 0, 1, 7, (1 << 28) - 2, 1 << 28, 1 << 30};
  // The types are 22, 61 and 85. The key i differs for every event, which leaves the rule of the
  // type something to compare when two headers are equal.
  const uint32_t types[] = {LOT_TO_MACHSET_EVENT, MACH_DOWN_EVENT, REPORT_INTERVAL_END_EVENT};
  uint32_t x = 777;
  int inserted = 0;
  for (int i = 0; i < 400; ++i) {
    x = x * 1103515245u + 12345u;
    const uint32_t type = types[(x >> 4) % 3];
    const int src = ids[(x >> 8) % 7];
    const int dst = ids[(x >> 12) % 7];
    // Only three times, 100 to 102, so that type, source and target decide most comparisons.
    PriorityQ::insert(make(type, 100 + static_cast<int64_t>((x >> 16) % 3), src, dst, i));
    ++inserted;
  }
  const SimEvent* prev = PriorityQ::removeTop();
  int popped = 1;
  while (SimEvent* ev = PriorityQ::removeTop()) {
    EXPECT_FALSE(SimEvent::isLater(prev, ev))
        << prev->type << "/" << prev->sourceId << "/" << prev->targetId << " before "
        << ev->type << "/" << ev->sourceId << "/" << ev->targetId;
    prev = ev;
    ++popped;
  }
  EXPECT_EQ(popped, inserted);
}

TEST_F(SimEventOrderTest, TopTargetIdComesFromTheQueuesOwnEntry) {
  // The run loop reads the next event's target from the queue's packed keys
  // (to fetch the object early); keys that did not fit give no target.
  PriorityQ::setIdLimit(2000);
  struct Case {
    int src;
    int dst;
    int32_t expected;
  };
  // A source that does not fit spoils the whole entry: source 1 << 28 with target 3 gives -1, not
  // 3. A source of -1 does fit, and target 7 is still returned.
  const Case cases[] = {
      {1, -1, -1},
      {1, 0, 0},
      {-1, 7, 7},
      {1999, 1999, 1999},
      {1, 1 << 28, -1},
      {1 << 28, 3, -1},
  };
  for (const Case& c : cases) {
    PriorityQ::insert(make(MACH_DOWN_EVENT, 10, c.src, c.dst));
    EXPECT_EQ(PriorityQ::topTargetId(), c.expected) << c.src << "/" << c.dst;
    // Empties the queue again, so each row reads the entry it has just inserted.
    PriorityQ::removeTop();
  }
}

TEST_F(SimEventOrderTest, SiftUpBelowOneIsKernelError) {
  // Heap positions start at 1, so 0 is the nearest index that must be refused.
  StopResult r = runExpectingStop([] { PriorityQ::siftUp(0); });
  EXPECT_EQ(r.code, EXIT_CODE_KERNEL);
  EXPECT_EQ(r.output, "ERROR: PriorityQ::siftUp(int l, int u) : u < 1\n\n");
}

TEST_F(SimEventOrderTest, EqualTiesOfAcceptedTypesFollowTheSiftMoves) {
  // Events that are each later than the other never rise on insert, and
  // sifting down always swaps: three of them come out in insertion order.
  SimEvent* e[3];
  for (int i = 0; i < 3; ++i) {
    e[i] = make(BATCH_SIZE_EXPIRE_EVENT);
    PriorityQ::insert(e[i]);
  }
  // Once e[0] is out, e[2] must not overtake e[1]: it counts as later than e[1], so it sinks below
  // it when it is sifted down from the top.
  EXPECT_EQ(PriorityQ::removeTop(), e[0]);
  EXPECT_EQ(PriorityQ::removeTop(), e[1]);
  EXPECT_EQ(PriorityQ::removeTop(), e[2]);
}

TEST_F(SimEventOrderTest, EventsFarAheadComeOutInOrderAsTheRunAdvances) {
  // Events scheduled from each popped event's time at delays on both sides
  // of the spans the queue keeps apart (hours, days, years), the queue
  // emptied and refilled on the way: each comes out once, never before an
  // earlier one, and top() is what removeTop() hands out next.
  const int64_t delays[] = {0,         1,          3599,      4 * 3600 - 1, 4 * 3600,
                            4 * 3600 + 1, 48 * 3600 - 1, 48 * 3600, 48 * 3600 + 1, 30 * 86400,
                            2 * 365 * 86400};
  const int n = static_cast<int>(sizeof(delays) / sizeof(delays[0]));
  int inserted = 0;
  for (int i = 0; i < n; ++i) {
    // The running count serves as the key, so no two events share one and equal times are still
    // ordered.
    PriorityQ::insert(make(LOT_TO_MACHSET_EVENT, 1000 + delays[i], 1, 2, inserted++));
  }
  uint32_t x = 4242;
  int popped = 0;
  const SimEvent* prev = nullptr;
  while (!PriorityQ::isEmpty()) {
    const SimEvent* top = PriorityQ::top();
    ASSERT_EQ(PriorityQ::topTime(), top->time);
    SimEvent* ev = PriorityQ::removeTop();
    // Compares pointers, not times: two events at one time would hide a top() that disagrees with
    // removeTop().
    ASSERT_EQ(ev, top);
    if (prev != nullptr) {
      EXPECT_FALSE(SimEvent::isLater(prev, ev)) << prev->time << " before " << ev->time;
    }
    prev = ev;
    ++popped;
    // Two new events for most of the first pops, so that the queue holds
    // events in every span for a while and then drains.
    for (int k = 0; k < 2 && inserted < 600; ++k) {
      x = x * 1103515245u + 12345u;
      // No delay is negative, so a new event is never earlier than the one just popped. With delay
      // 0 it has the same time but a higher key, so it still belongs after it and the check
      // against prev stays valid.
      PriorityQ::insert(make(LOT_TO_MACHSET_EVENT, ev->time + delays[(x >> 8) % n], 1, 2, inserted++));
    }
  }
  EXPECT_EQ(popped, inserted);
  EXPECT_EQ(PriorityQ::removeTop(), nullptr);
}

TEST_F(SimEventOrderTest, AnEventAtTheLargestTimeStillComesOut) {
  // The spans kept apart saturate at the largest time: an event scheduled
  // there must not wait outside the heap for ever.
  SimEvent* last = make(LOT_TO_MACHSET_EVENT, INT64_MAX, 1, 2, 1);
  SimEvent* first = make(LOT_TO_MACHSET_EVENT, 1000, 1, 2, 2);
  PriorityQ::insert(last);
  PriorityQ::insert(first);
  // The count has to include the event at the largest time, wherever the queue keeps it.
  EXPECT_EQ(PriorityQ::size(), 2);
  EXPECT_EQ(PriorityQ::removeTop(), first);
  // With only the far event left, isEmpty() must still say no, or a loop that runs until the queue
  // is empty would end without it.
  EXPECT_FALSE(PriorityQ::isEmpty());
  EXPECT_EQ(PriorityQ::removeTop(), last);
  EXPECT_TRUE(PriorityQ::isEmpty());
}

}  // namespace sim_event_test
