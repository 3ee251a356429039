#pragma once
// The future-event list: an array min-heap ordered by SimEvent::isLater.
// Index 0 is never used; events sit at 1..count_. The array only grows
// (2, 4, 8, ...) and always keeps a free slot beyond the last event.
//
// Each entry carries a copy of its event's time next to the pointer, so the
// sifts compare times without touching the records; the records are read
// only when two times are equal. The order is exactly SimEvent::isLater's.
//
// The order among events that compare as later both ways (types 43, 45, 80,
// 83) is whatever these exact sift moves give, so they must not change.
#include <cstdint>

#include "kernel/SimEvent.h"

class PriorityQ {
 public:
  struct Entry {
    int64_t time;
    SimEvent* ev;
  };

  static void insert(SimEvent* ev) {
    if (count_ >= capacity_ - 2) grow();
    ++count_;
    heap_[count_] = Entry{ev->time, ev};
    siftUp(count_);
  }
  static SimEvent* removeTop() {
    if (count_ == 0) return nullptr;
    SimEvent* top = heap_[1].ev;
    heap_[1] = heap_[count_];
    heap_[count_] = Entry{0, nullptr};
    --count_;
    siftDown(count_);
    return top;
  }
  static SimEvent* top() { return count_ > 0 ? heap_[1].ev : nullptr; }
  static bool isEmpty() { return count_ == 0; }
  static int32_t size() { return count_; }
  static int32_t capacity() { return capacity_; }

  static void siftUp(int32_t u);
  static void siftDown(int32_t n);
  // A fresh array of capacity 2 with no events.
  static void init();

 private:
  static bool later(const Entry& a, const Entry& b) {
    if (a.time != b.time) return a.time > b.time;
    return SimEvent::isLaterByPayloadOrHeader(a.ev, b.ev);
  }
  static void grow();

  static Entry* heap_;
  static int32_t capacity_;
  static int32_t count_;
};
