#include "kernel/PriorityQ.h"

#include <algorithm>
#include <cstdint>
#include <initializer_list>
#include <vector>

#include "KernelTestSupport.h"
#include "model/Lot.h"

namespace priority_q_test {

class PriorityQTest : public KernelTest {
 protected:
  // An event whose tag tells it apart: the lot key of the types ordered by
  // it, the payload value of those that compare later both ways.
  SimEvent* make(uint32_t type, int64_t time, int src, int dst, int tag) {
    SimEvent* ev = LPManager::evMan().alloc_event(static_cast<int>(type));
    ev->time = time;
    ev->sourceId = src;
    ev->targetId = dst;
    if (type == BATCH_SIZE_EXPIRE_EVENT) {
      ev->SetBatchExpireData(tag, static_cast<Lot*>(nullptr));
    } else if (type == SIGNAL_SIMOBJ_EVENT) {
      ev->SetValueData(tag);
    } else {
      ev->setKey(tag);
    }
    return ev;
  }
  static int tagOf(const SimEvent* ev) {
    if (ev->type == BATCH_SIZE_EXPIRE_EVENT) return static_cast<int>(ev->as<BatchSizeExpireData>().expiry);
    if (ev->type == SIGNAL_SIMOBJ_EVENT) return static_cast<int>(ev->as<ValueData>().value);
    return ev->key;
  }
  // Takes the next event out after checking that the queue's own view of
  // its time is the record's and that it does not come before the last one.
  SimEvent* pop() {
    EXPECT_EQ(PriorityQ::topTime(), PriorityQ::top()->time);
    SimEvent* ev = PriorityQ::removeTop();
    if (last_ != nullptr) {
      EXPECT_FALSE(SimEvent::isLater(last_, ev) && !SimEvent::isLater(ev, last_))
          << last_->time << "/" << last_->type << "/" << last_->key << " before " << ev->time << "/"
          << ev->type << "/" << ev->key;
    }
    last_ = ev;
    return ev;
  }
  const SimEvent* last_ = nullptr;
};

TEST_F(PriorityQTest, EqualKeysAreOrderedByTheirRecords) {
  // Lot arrivals of one time, source and target differ only in their lot:
  // their keys in the heap are equal, among themselves and within the
  // groups of children they share with other events, and the records must
  // decide. Counts around a full group of eight and a whole level.
  PriorityQ::setIdLimit(64);
  for (int count : {2, 7, 8, 9, 17, 64, 73, 300}) {
    uint32_t x = 99;
    for (int i = 0; i < count; ++i) {
      x = x * 1103515245u + 12345u;
      const int lot = static_cast<int>((static_cast<uint64_t>(i) * 37) % count);
      PriorityQ::insert(make(LOT_TO_MACHSET_EVENT, 500, 3, 4, lot));
      // Events of other targets at the same time, around the tied ones.
      PriorityQ::insert(make(LOT_TO_MACHSET_EVENT, 500, 3, static_cast<int>(x >> 8) % 9, 1000 + i));
    }
    std::vector<int> lots;
    while (!PriorityQ::isEmpty()) {
      const SimEvent* ev = pop();
      if (ev->targetId == 4 && ev->key < 1000) lots.push_back(ev->key);
    }
    ASSERT_EQ(static_cast<int>(lots.size()), count);
    for (int i = 0; i < count; ++i) EXPECT_EQ(lots[i], i) << "of " << count;
    last_ = nullptr;
  }
}

TEST_F(PriorityQTest, PopOrderDoesNotDependOnWhetherKeysFit) {
  // The size of the object table decides which events' keys fit; that may
  // change how the heap compares, never what it decides. The same inserts
  // and pops, with ties that compare later both ways (types 43 and 80)
  // among them, give the same sequence with every key packed, with every
  // event read from its record, and with the keys re-packed halfway.
  auto run = [this](int64_t limit, int64_t limitHalfway) {
    LPManager::init();
    registerSimEventTypes();
    PriorityQ::setIdLimit(limit);
    const uint32_t types[] = {LOT_TO_MACHSET_EVENT, BATCH_SIZE_EXPIRE_EVENT, SIGNAL_SIMOBJ_EVENT};
    std::vector<int> order;
    uint32_t x = 2024;
    int64_t now = 1000;
    for (int i = 0; i < 2000; ++i) {
      if (i == 1000) PriorityQ::setIdLimit(limitHalfway);
      x = x * 1103515245u + 12345u;
      const uint32_t type = types[(x >> 4) % 3];
      const int src = 1 + static_cast<int>((x >> 8) % 3);
      const int dst = 1 + static_cast<int>((x >> 12) % 3);
      PriorityQ::insert(make(type, now + static_cast<int64_t>((x >> 16) % 4), src, dst, i));
      if ((x >> 20) % 3 != 0) {
        // Events scheduled at the current time after a pop may follow it
        // against the order: no check of the order here.
        const SimEvent* ev = PriorityQ::removeTop();
        now = ev->time;
        order.push_back(tagOf(ev));
      }
    }
    while (!PriorityQ::isEmpty()) order.push_back(tagOf(PriorityQ::removeTop()));
    return order;
  };
  const std::vector<int> packed = run(64, 64);
  EXPECT_EQ(packed.size(), 2000u);
  EXPECT_EQ(run(1, 1), packed);
  EXPECT_EQ(run(64, 1), packed);
  EXPECT_EQ(run(1, 64), packed);
}

TEST_F(PriorityQTest, TimesBeyondTheKeysOffsetComeOutInOrder) {
  // Keys hold a time as its offset from the last event taken out when the
  // heap was last empty; an event further ahead than the offset can hold
  // compares by its record. After a gap on either side of the offset's
  // width the heap holds both kinds at once.
  const int64_t gaps[] = {0,
                          1,
                          3600,
                          (int64_t{1} << 32) - 1,
                          int64_t{1} << 32,
                          (int64_t{1} << 34) - 1,
                          int64_t{1} << 34,
                          int64_t{1} << 40};
  int64_t now = 1000;
  for (int64_t gap : gaps) {
    PriorityQ::insert(make(LOT_TO_MACHSET_EVENT, now, 1, 2, 0));
    now = pop()->time;
    last_ = nullptr;
    for (int i : {2, 0, 1}) PriorityQ::insert(make(LOT_TO_MACHSET_EVENT, now + gap + i, 1, 2, i));
    // Scheduled once the far events are in the heap, before them.
    PriorityQ::insert(make(LOT_TO_MACHSET_EVENT, now + 5, 1, 1, 9));
    std::vector<int64_t> times;
    while (!PriorityQ::isEmpty()) times.push_back(pop()->time - now);
    std::vector<int64_t> expected = {gap, gap + 1, gap + 2, 5};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(times, expected) << "gap " << gap;
    now = last_->time;
    last_ = nullptr;
  }
}

TEST_F(PriorityQTest, EventsOfTheCurrentInstantComeOutAsTheFullOrderSays) {
  // Events scheduled for the instant of the last removal skip the heap, up
  // to a count, and each removal picks between them and the heap's top.
  // Against a plain list searched for the earliest at every step: bursts
  // at the current instant beyond that count (a handler that wakes many
  // tools), some sorting before the last event taken out, with later
  // events and ids that do not fit the keys mixed in, and the keys
  // re-packed while the instant's events wait.
  const int ids[] = {-1, 0, -1, 0, 9, 1 << 28};
  for (int64_t limit : {int64_t{64}, int64_t{1}}) {
    LPManager::init();
    registerSimEventTypes();
    PriorityQ::setIdLimit(limit);
    std::vector<SimEvent*> pending;
    uint32_t x = 4242;
    auto next = [&x](uint32_t n) {
      x = x * 1103515245u + 12345u;
      return (x >> 8) % n;
    };
    int64_t now = 100;
    int lot = 0;
    for (int round = 0; round < 300; ++round) {
      const int burst = round % 40 == 20 || next(4) == 0 ? 40 : static_cast<int>(next(5));
      for (int i = 0; i < burst + 2; ++i) {
        const uint32_t type = next(3) == 0 ? MACH_DOWN_EVENT : LOT_TO_MACHSET_EVENT;
        const int64_t time = i < burst ? now : now + static_cast<int64_t>(next(3)) * 60;
        SimEvent* ev = make(type, time, ids[next(6)], ids[next(6)], lot++);
        PriorityQ::insert(ev);
        pending.push_back(ev);
      }
      // Re-packed while the instant's list holds a burst.
      if (round % 40 == 20) PriorityQ::setIdLimit((round / 40) % 2 == 0 ? 65 - limit : limit);
      for (int pops = static_cast<int>(next(6)); pops > 0 && !pending.empty(); --pops) {
        auto earliest = pending.begin();
        for (auto it = pending.begin() + 1; it != pending.end(); ++it) {
          if (SimEvent::isLater(*earliest, *it)) earliest = it;
        }
        ASSERT_EQ(PriorityQ::top(), *earliest) << "round " << round << " limit " << limit;
        EXPECT_EQ(PriorityQ::topTime(), (*earliest)->time);
        // A target id comes from the packed keys, or -1 where they did not fit.
        const int32_t target = PriorityQ::topTargetId();
        if (target != -1) {
          EXPECT_EQ(target, (*earliest)->targetId);
        }
        if (limit == 64 && round < 20 && (*earliest)->sourceId < 64 &&
            (*earliest)->targetId < 64) {
          EXPECT_EQ(target, (*earliest)->targetId);
        }
        ASSERT_EQ(PriorityQ::removeTop(), *earliest);
        now = (*earliest)->time;
        pending.erase(earliest);
      }
      EXPECT_EQ(PriorityQ::size(), static_cast<int32_t>(pending.size()));
    }
  }
}

}  // namespace priority_q_test
