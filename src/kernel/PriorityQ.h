#pragma once
// The future-event list: an array min-heap of eight-way nodes ordered by
// SimEvent::isLater. Index 0 is never used; events sit at 1..count_, the
// children of slot k at 8k - 6 .. 8k + 1. The arrays only grow (2, 4, 8,
// ...) and always keep a free slot beyond the last event.
//
// Each slot's key is one 64-bit number: the event's time as an offset from
// a base, then its header keys (type, source id + 1, target id + 1) packed
// in that order. The numbers order as isLater's time and header keys do,
// so the sifts compare keys alone and read the records only when two keys
// are equal. The base is the time of the last event taken out, set when the
// heap is empty: no event that may still come is earlier. An event whose
// offset or ids do not fit gets kUnpacked; while one is in the heap, every
// comparison reads the records. A record's time and header keys never
// change while it is scheduled. The record pointers sit in a parallel array
// that no key comparison reads.
//
// The keys' array is placed so that the eight children of a slot fill one
// cache line: a level of a sift waits for one load, and a heap of a few
// thousand events is four levels deep.
//
// Only the events before a horizon a few hours ahead are in the heap; the
// later ones (releases and batch-size expiries scheduled days ahead make up
// most of a large model's waiting events) wait in unsorted lists and enter
// the heap when it runs dry, so that each sift walks a heap of a few
// thousand events.
//
// Events for the instant of the last event taken out skip the heap: they
// wait in a short list of their own, kept in order with the earliest last,
// and a removal takes the earlier of that list's last event and the heap's
// top. Nearly half of all events are scheduled for the current instant and
// most come out within a few removals, so they are spared both sifts. When
// the list is full, further events of the instant go to the heap.
//
// The order among events that compare as later both ways (types 43, 45, 80,
// 83) is whatever these exact sift moves, the instant's list (first in,
// first out among such events, and before the heap's) and the order in
// which events enter, give.
#include <cstdint>
#include <vector>

#include "kernel/SimEvent.h"

class PriorityQ {
 public:
  static constexpr int32_t kArity = 8;
  // The key of an event whose time or header keys do not fit. No packed key
  // takes this value: the type field of one is below 255.
  static constexpr uint64_t kUnpacked = ~uint64_t{0};

  // An event waiting outside the heap, with its packed header keys (see
  // rankOf) taken while the record was at hand.
  struct Entry {
    int64_t time;
    uint64_t rank;
    SimEvent* ev;
  };

  // Sizes the id fields of the keys for ids below limit (the size of the
  // object table); a larger id makes its event unpacked. The bits left hold
  // the time offset: 34 of them for a limit below 2,048. Re-packs the
  // events already waiting.
  static void setIdLimit(int64_t limit);

  // Type (8 bits), source id + 1 and target id + 1 (idBits_ each): the
  // numbers order as the three keys do, ids of -1 included; kUnpacked when
  // one does not fit.
  static uint64_t rankOf(const SimEvent* ev) {
    const uint64_t type = ev->type;
    const auto source = static_cast<uint64_t>(static_cast<int64_t>(ev->sourceId) + 1);
    const auto target = static_cast<uint64_t>(static_cast<int64_t>(ev->targetId) + 1);
    const uint64_t idLimit = uint64_t{1} << idBits_;
    if (type >= 255 || source >= idLimit || target >= idLimit) return kUnpacked;
    return type << (2 * idBits_) | source << idBits_ | target;
  }

  static void insert(SimEvent* ev) {
    const Entry e{ev->time, rankOf(ev), ev};
    if (e.time >= horizon_) {
      addFar(e);
      return;
    }
    if (e.time == nowTime_ && nowCount_ < kNowCapacity) {
      addNow(e);
      return;
    }
    push(e);
  }
  static SimEvent* removeTop() {
    if (nowFirst()) return now_[--nowCount_].ev;
    if (count_ == 0) return nullptr;
    SimEvent* top = evs_[1];
    floor_ = heapTopTime();
    // While the instant's list holds events, no event of another time comes
    // out before them (only one scheduled into the past would).
    if (nowCount_ == 0) nowTime_ = floor_;
    if (keys_[1] == kUnpacked) --unpacked_;
    // The last event stays in its slot, just beyond the shrunk heap, while
    // the sift looks for its place.
    --count_;
    siftDown(count_);
    evs_[count_ + 1] = nullptr;
    if (count_ == 0 && !(mid_->empty() && far_->empty())) bringNear();
    return top;
  }
  static SimEvent* top() {
    if (nowFirst()) return now_[nowCount_ - 1].ev;
    return count_ > 0 ? evs_[1] : nullptr;
  }
  // top(), with its target id from the list's own keys beside it (-1 when
  // its keys did not fit the packing): the run loop asks for both at once.
  static SimEvent* top(int32_t& targetId) {
    uint64_t key;
    SimEvent* ev;
    if (nowFirst()) {
      key = now_[nowCount_ - 1].rank;
      ev = now_[nowCount_ - 1].ev;
    } else if (count_ > 0) {
      key = keys_[1];
      ev = evs_[1];
    } else {
      targetId = -1;
      return nullptr;
    }
    targetId = key == kUnpacked ? -1 : static_cast<int32_t>(key & ((uint64_t{1} << idBits_) - 1)) - 1;
    return ev;
  }
  // The earliest event's time, from the list's own keys (the record itself
  // may be far from the cache); only while the list is not empty.
  static int64_t topTime() { return nowCount_ > 0 ? nowTime_ : heapTopTime(); }
  // The earliest event's target id, from the list's own keys; -1 when its
  // keys did not fit the packing. Only while the list is not empty.
  static int32_t topTargetId() {
    int32_t targetId;
    top(targetId);
    return targetId;
  }
  static bool isEmpty() { return count_ == 0 && nowCount_ == 0; }
  static int32_t size() {
    return count_ + nowCount_ + static_cast<int32_t>(mid_->size() + far_->size());
  }
  static int32_t capacity() { return capacity_; }

  // Moves the event at slot u (1..count) up to its place.
  static void siftUp(int32_t u);
  // Places the event in slot n + 1 into the heap of slots 1..n, whose slot
  // 1 is free.
  static void siftDown(int32_t n);
  // A fresh array of capacity 2 with no events; the id limit stays.
  static void init();

 private:
  static void push(const Entry& e) {
    if (count_ >= capacity_ - 2) grow();
    // With the heap empty, no key depends on the base: move it up to the
    // earliest time an event may still be scheduled at.
    if (count_ == 0) base_ = floor_;
    ++count_;
    const uint64_t key = keyOf(e);
    keys_[count_] = key;
    evs_[count_] = e.ev;
    if (key == kUnpacked) ++unpacked_;
    siftUp(count_);
  }
  static uint64_t keyOf(const Entry& e) {
    const uint64_t offset = static_cast<uint64_t>(e.time) - static_cast<uint64_t>(base_);
    if (e.rank == kUnpacked || e.time < base_ || offset >> (64 - rankBits_) != 0) return kUnpacked;
    return offset << rankBits_ | e.rank;
  }
  template <class Later>
  static int32_t earliestChild(int32_t first, int32_t n, Later later);
  template <class Later>
  static void siftUpWith(int32_t u, Later later);
  template <class Later>
  static void siftDownWith(int32_t n, Later later);
  static void siftDownByKeys(int32_t n);
  static int64_t heapTopTime() {
    const uint64_t key = keys_[1];
    if (key == kUnpacked) [[unlikely]]
      return evs_[1]->time;
    return base_ + static_cast<int64_t>(key >> rankBits_);
  }
  // Whether the instant's last (earliest) event comes out before the heap's
  // top: unless the top must come first. Events of the instant compare by
  // their ranks, equal ones by their records, like the heap's keys.
  static bool nowFirst() {
    if (nowCount_ == 0) return false;
    if (count_ == 0) return true;
    const NowEntry& n = now_[nowCount_ - 1];
    const uint64_t key = keys_[1];
    const uint64_t nowKey = keyOf(Entry{nowTime_, n.rank, n.ev});
    if (key == kUnpacked || nowKey == kUnpacked) [[unlikely]]
      return SimEvent::isLater(evs_[1], n.ev);
    if (key != nowKey) return key > nowKey;
    return SimEvent::isLaterByPayload(evs_[1], n.ev);
  }
  static void addNow(const Entry& e);
  static void grow();
  static void addFar(const Entry& e);
  static void bringNear();

  struct NowEntry {
    uint64_t rank;
    SimEvent* ev;
  };
  // More events than this for one instant are rare (mostly at the start).
  static constexpr int32_t kNowCapacity = 32;

  static uint64_t* keys_;
  static SimEvent** evs_;
  // The instant's list: events at nowTime_, the earliest at nowCount_ - 1.
  // nowTime_ follows the time of the last event taken out while the list is
  // empty.
  static NowEntry now_[kNowCapacity];
  static int32_t nowCount_;
  static int64_t nowTime_;
  // Events at or after horizon_ wait unsorted: those before midHorizon_ in
  // mid_, scanned at each refill of the heap, the rest in far_, scanned
  // only when mid_ runs dry. Never destroyed, like the heap's arrays: the
  // records they point at stay reachable until the process ends.
  static std::vector<Entry>* mid_;
  static std::vector<Entry>* far_;
  static int64_t horizon_;
  static int64_t midHorizon_;
  // The keys' time base, and the time of the last event taken out.
  static int64_t base_;
  static int64_t floor_;
  // Bits of an id field, and of the type and both ids together.
  static int idBits_;
  static int rankBits_;
  static int32_t capacity_;
  static int32_t count_;
  // Events in the heap whose key is kUnpacked.
  static int32_t unpacked_;
};
