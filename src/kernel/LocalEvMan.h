#pragma once
// The pool every simulation object takes event records from and returns
// them to. A slot keeps between 0 and 10 free records; it fetches and returns
// chains of 5 from and to GlobalEvMan.
#include <cstdint>

#include "kernel/GlobalEvMan.h"

class LocalEvMan {
 public:
  static constexpr int kMaxLocalFree = 10;

  LocalEvMan();

  void reg_event(int type, int size);

  SimEvent* alloc_event(int type) {
    const int32_t n = slotFor(type);
    EvPoolSlot& s = table_.slots[n];
    if (s.count == 0) {
      s.head = GlobalEvMan::alloc_event(type);
      s.count = kEvChainLength;
    }
    SimEvent* ev = s.head;
    s.head = ev->next;
    --s.count;
    ev->next = nullptr;
    ev->type = static_cast<uint32_t>(type);
    ev->time = -1;
    ev->targetId = -1;
    ev->sourceId = -1;
    ev->cancelled = 0;
    return ev;
  }

  void free_event(SimEvent* ev, int type) {
    const int32_t n = slotFor(type);
    if (n < 1 || n > table_.nextSlot - 1) outOfRange(n);
    EvPoolSlot& s = table_.slots[n];
    ++ev->generation;
    ev->next = s.head;
    s.head = ev;
    if (++s.count > kMaxLocalFree) giveBack(s, type);
  }

  const EvPoolSlot& slot(int slotNumber) const { return table_.slots[slotNumber]; }
  int32_t slotOf(int type) const { return table_.slotOf(static_cast<uint32_t>(type)); }

 private:
  // Types are small numbers, so a direct table saves the hash lookup on
  // every allocation; the Map stays the authority for unknown types.
  static constexpr int kDirectTypes = 128;

  int32_t slotFor(int type) const {
    if (type > 0 && type < kDirectTypes && direct_[type] > 0) return direct_[type];
    return table_.slotOf(static_cast<uint32_t>(type));
  }
  void giveBack(EvPoolSlot& s, int type);
  [[noreturn]] void outOfRange(int32_t n) const;

  EvPoolTable table_;
  int32_t direct_[kDirectTypes];
};
