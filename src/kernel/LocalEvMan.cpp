#include "kernel/LocalEvMan.h"

#include "kernel/Console.h"
#include "kernel/RunStop.h"

LocalEvMan::LocalEvMan() {
  for (int32_t& d : direct_) d = 0;
}

void LocalEvMan::reg_event(int type, int size) {
  const uint32_t t = static_cast<uint32_t>(type);
  const uint32_t sz = static_cast<uint32_t>(size);
  if (table_.sizeToSlot.test(sz)) {
    if (!table_.typeToSlot.test(t)) table_.typeToSlot.insert(t, table_.sizeToSlot.get(sz));
    GlobalEvMan::reg_event(type, size);
  } else {
    if (table_.nextSlot >= kEvPoolSlots)
      failureStop(formatText("Number of event types %d > MAX = %d!!\n", table_.nextSlot, kEvPoolSlots));
    const int32_t n = table_.nextSlot;
    table_.typeToSlot.insert(t, n);
    table_.sizeToSlot.insert(sz, n);
    GlobalEvMan::reg_event(type, size);
    EvPoolSlot& s = table_.slots[n];
    s.size = size;
    s.head = GlobalEvMan::alloc_event(type);
    s.count = kEvChainLength;
    table_.nextSlot = n + 1;
  }
  if (type > 0 && type < kDirectTypes) direct_[type] = table_.typeToSlot.get(t);
}

void LocalEvMan::giveBack(EvPoolSlot& s, int type) {
  // The record just freed and the 4 behind it go back; 6 stay.
  SimEvent* chain = s.head;
  SimEvent* last = chain;
  for (int i = 1; i < kEvChainLength; ++i) last = last->next;
  s.head = last->next;
  last->next = nullptr;
  s.count -= kEvChainLength;
  GlobalEvMan::free_event(chain, type);
}

void LocalEvMan::outOfRange(int32_t n) const {
  failureStop(formatText("Event type out of range %d (1, %d)!!\n", n, table_.nextSlot - 1));
}
