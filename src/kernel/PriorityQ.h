#pragma once
// The future-event list: an array min-heap ordered by SimEvent::isLater.
// Index 0 is never used; events sit at 1..count_. The array only grows
// (2, 4, 8, ...) and always keeps a free slot beyond the last event.
//
// Each entry carries a copy of its event's time and of its header keys (type,
// source id, target id, packed into one number in that order) next to the
// pointer, so the sifts compare without touching the records; the records
// are read only when all of these are equal, or when an id does not fit the
// packing. The order is exactly SimEvent::isLater's. A record's header keys
// never change while it is scheduled.
//
// An entry takes 32 bytes and the array starts on a cache line, so the two
// children of a slot (2k and 2k + 1) always share one line: a level of a
// sift waits for one load from memory, not sometimes two.
//
// Only the events before a horizon a few hours ahead are in the heap; the
// later ones (releases and batch-size expiries scheduled days ahead make up
// most of a large model's waiting events) wait in unsorted lists and enter
// the heap when it runs dry, so that each sift walks a heap of a few
// thousand events that stays in the cache.
//
// The order among events that compare as later both ways (types 43, 45, 80,
// 83) is whatever these exact sift moves, and the order in which events
// enter the heap, give.
#include <cstdint>
#include <vector>

#include "kernel/SimEvent.h"

class PriorityQ {
 public:
  struct alignas(32) Entry {
    int64_t time;
    uint64_t rank;  // header keys packed by rankOf
    SimEvent* ev;
  };
  // Marks a rank whose keys did not fit: such entries compare by the record.
  static constexpr uint64_t kUnpacked = ~uint64_t{0};

  // Type (8 bits), source id + 1 and target id + 1 (28 bits each): the
  // numbers order as the three keys do, ids of -1 included.
  static uint64_t rankOf(const SimEvent* ev) {
    const uint64_t type = ev->type;
    const auto source = static_cast<uint64_t>(static_cast<int64_t>(ev->sourceId) + 1);
    const auto target = static_cast<uint64_t>(static_cast<int64_t>(ev->targetId) + 1);
    constexpr uint64_t kIdLimit = uint64_t{1} << 28;
    if (type >= 255 || source >= kIdLimit || target >= kIdLimit) return kUnpacked;
    return type << 56 | source << 28 | target;
  }

  static void insert(SimEvent* ev) {
    const Entry e{ev->time, rankOf(ev), ev};
    if (e.time >= horizon_) {
      addFar(e);
      return;
    }
    if (count_ >= capacity_ - 2) grow();
    ++count_;
    heap_[count_] = e;
    siftUp(count_);
  }
  static SimEvent* removeTop() {
    if (count_ == 0) return nullptr;
    SimEvent* top = heap_[1].ev;
    heap_[1] = heap_[count_];
    heap_[count_] = Entry{0, 0, nullptr};
    --count_;
    siftDown(count_);
    if (count_ == 0 && !(mid_->empty() && far_->empty())) bringNear();
    return top;
  }
  static SimEvent* top() { return count_ > 0 ? heap_[1].ev : nullptr; }
  // The earliest event's time, read from the list's own entry (the record
  // itself may be far from the cache); only while the list is not empty.
  static int64_t topTime() { return heap_[1].time; }
  // The earliest event's target id, read from the list's own entry; -1 when
  // its keys did not fit the packing. Only while the list is not empty.
  static int32_t topTargetId() {
    const uint64_t rank = heap_[1].rank;
    if (rank == kUnpacked) return -1;
    return static_cast<int32_t>(rank & ((uint64_t{1} << 28) - 1)) - 1;
  }
  static bool isEmpty() { return count_ == 0; }
  static int32_t size() { return count_ + static_cast<int32_t>(mid_->size() + far_->size()); }
  static int32_t capacity() { return capacity_; }

  static void siftUp(int32_t u);
  static void siftDown(int32_t n);
  // A fresh array of capacity 2 with no events.
  static void init();

 private:
  static bool later(const Entry& a, const Entry& b) {
    if (a.time != b.time) return a.time > b.time;
    if (a.rank != kUnpacked && b.rank != kUnpacked) {
      return a.rank != b.rank ? a.rank > b.rank : SimEvent::isLaterByPayload(a.ev, b.ev);
    }
    return SimEvent::isLaterByPayloadOrHeader(a.ev, b.ev);
  }
  static void grow();
  static void addFar(const Entry& e);
  static void bringNear();

  static Entry* heap_;
  // Events at or after horizon_ wait unsorted: those before midHorizon_ in
  // mid_, scanned at each refill of the heap, the rest in far_, scanned
  // only when mid_ runs dry. Never destroyed, like the heap's array: the
  // records they point at stay reachable until the process ends.
  static std::vector<Entry>* mid_;
  static std::vector<Entry>* far_;
  static int64_t horizon_;
  static int64_t midHorizon_;
  static int32_t capacity_;
  static int32_t count_;
};
