#include "kernel/GlobalEvMan.h"

#include <cstdlib>

#include "kernel/Console.h"
#include "kernel/RunStop.h"

EvPoolTable GlobalEvMan::table_;
std::vector<void*> GlobalEvMan::blocks_;

void EvPoolTable::reset() {
  for (EvPoolSlot& s : slots) s = EvPoolSlot{};
  typeToSlot.clear();
  sizeToSlot.clear();
  nextSlot = 1;
}

SimEvent* GlobalEvMan::newBlock(int32_t size, const char* failText) {
  // Zeroed so that every record starts at generation 0 with a clear flag.
  char* block = static_cast<char*>(std::calloc(kEvBlockRecords, static_cast<size_t>(size)));
  if (!block) failureStop(failText);
  blocks_.push_back(block);
  for (int i = 0; i < kEvBlockRecords; ++i) {
    SimEvent* rec = reinterpret_cast<SimEvent*>(block + static_cast<size_t>(i) * size);
    rec->next = (i + 1 < kEvBlockRecords)
                    ? reinterpret_cast<SimEvent*>(block + static_cast<size_t>(i + 1) * size)
                    : nullptr;
  }
  return reinterpret_cast<SimEvent*>(block);
}

void GlobalEvMan::reg_event(int type, int size) {
  const uint32_t t = static_cast<uint32_t>(type);
  const uint32_t sz = static_cast<uint32_t>(size);
  if (table_.sizeToSlot.test(sz)) {
    if (!table_.typeToSlot.test(t)) table_.typeToSlot.insert(t, table_.sizeToSlot.get(sz));
    return;
  }
  if (table_.nextSlot >= kEvPoolSlots)
    failureStop(formatText("Number of event types %d > MAX = %d!!\n", table_.nextSlot, kEvPoolSlots));
  const int32_t n = table_.nextSlot;
  table_.typeToSlot.insert(t, n);
  table_.sizeToSlot.insert(sz, n);
  EvPoolSlot& s = table_.slots[n];
  s.size = size;
  s.head = newBlock(size, "[GlobalEvMan:reg_event] evPool is null\n");
  s.count = kEvBlockRecords;
  table_.nextSlot = n + 1;
}

SimEvent* GlobalEvMan::alloc_event(int type) {
  EvPoolSlot& s = table_.slots[table_.slotOf(static_cast<uint32_t>(type))];
  if (s.count <= kEvChainLength) {
    // Grow first, so that more than 5 stay after the hand-out.
    SimEvent* block = newBlock(s.size, "[GlobalEvMan:alloc_event] evPool is null\n");
    if (!s.head) {
      s.head = block;
    } else {
      SimEvent* tail = s.head;
      while (tail->next) tail = tail->next;
      tail->next = block;
    }
    s.count += kEvBlockRecords;
  }
  if (!s.head) failureStop("Event pool list top is null !!\n");
  SimEvent* first = s.head;
  SimEvent* last = first;
  for (int i = 1; i < kEvChainLength; ++i) last = last->next;
  s.head = last->next;
  last->next = nullptr;
  s.count -= kEvChainLength;
  return first;
}

void GlobalEvMan::free_event(SimEvent* chain, int type) {
  EvPoolSlot& s = table_.slots[table_.slotOf(static_cast<uint32_t>(type))];
  SimEvent* last = chain;
  for (int i = 1; i < kEvChainLength && last; ++i) last = last->next;
  if (!last || last->next)
    failureStop(formatText("Last pointer in global pool is not NULL (Event=%d) !!\n", type));
  last->next = s.head;
  s.head = chain;
  s.count += kEvChainLength;
}

void GlobalEvMan::reset() {
  for (void* b : blocks_) std::free(b);
  blocks_.clear();
  table_.reset();
}
