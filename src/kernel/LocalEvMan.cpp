#include "kernel/LocalEvMan.h"

#include "kernel/Console.h"
#include "kernel/RunStop.h"

LocalEvMan::LocalEvMan() {
  for (int32_t& d : direct_) d = 0;
}

void LocalEvMan::reg_event(int type, int size) {
  const int32_t n = table_.registerType(static_cast<uint32_t>(type), size);
  GlobalEvMan::reg_event(type, size);
  if (n != 0) {
    EvPoolSlot& s = table_.slots[n];
    s.head = GlobalEvMan::alloc_event(type);
    s.count = kEvChainLength;
  }
  if (type > 0 && type < kDirectTypes) direct_[type] = table_.slotOf(static_cast<uint32_t>(type));
}

void LocalEvMan::giveBack(EvPoolSlot& s, int type) {
  // The record just freed and the 4 behind it go back; 6 stay.
  GlobalEvMan::free_event(EvPoolTable::detachChain(s), type);
}

void LocalEvMan::outOfRange(int32_t n) const {
  failureStop(formatText("Event type out of range %d (1, %d)!!\n", n, table_.nextSlot - 1));
}
