/*
 * Supplies event records in chains from pools keyed by record size. A type must be registered
 * first, which maps it to a slot and stocks a new slot with one block; after that, chains go out
 * from the head of the slot's free list and come back to it. Each slot's count must match its
 * list, because it alone decides when to grow.
 */
#include "kernel/GlobalEvMan.h"

#include <cstdlib>

#include "kernel/Console.h"
#include "kernel/RunStop.h"

EvPoolTable GlobalEvMan::table_;
// The start of each allocation. Pool pointers also lead into the middle of blocks, so only these
// may be passed to free.
std::vector<void*> GlobalEvMan::blocks_;

void EvPoolTable::reset() {
  for (EvPoolSlot& s : slots) s = EvPoolSlot{};
  typeToSlot.clear();
  sizeToSlot.clear();
  nextSlot = 1;
}

int32_t EvPoolTable::registerType(uint32_t type, int32_t size) {
  const uint32_t sz = static_cast<uint32_t>(size);
  // If size 64 took slot 1 for one type, a second type of size 64 is mapped to slot 1 too and 0 is
  // returned, which tells reg_event not to stock the slot again.
  if (sizeToSlot.test(sz)) {
    if (!typeToSlot.test(type)) typeToSlot.insert(type, sizeToSlot.get(sz));
    return 0;
  }
  if (nextSlot >= kEvPoolSlots)
    failureStop(formatText("Number of event types %d > MAX = %d!!\n", nextSlot, kEvPoolSlots));
  const int32_t n = nextSlot++;
  typeToSlot.insert(type, n);
  sizeToSlot.insert(sz, n);
  slots[n].size = size;
  return n;
}

// The slot must hold at least five records, as the walk does not test for null.
SimEvent* EvPoolTable::detachChain(EvPoolSlot& s) {
  SimEvent* first = s.head;
  SimEvent* last = first;
  for (int i = 1; i < kEvChainLength; ++i) last = last->next;
  s.head = last->next;
  last->next = nullptr;
  s.count -= kEvChainLength;
  return first;
}

SimEvent* GlobalEvMan::newBlock(int32_t size, const char* failText) {
  // Zeroed so that every record starts at generation 0 with a clear flag.
  char* block = static_cast<char*>(std::calloc(kEvBlockRecords, static_cast<size_t>(size)));
  if (!block) failureStop(failText);
  blocks_.push_back(block);
  for (int i = 0; i < kEvBlockRecords; ++i) {
    SimEvent* rec = reinterpret_cast<SimEvent*>(block + static_cast<size_t>(i) * size);
    // Records lie size bytes apart, not sizeof(SimEvent), since a slot's records may be larger
    // than the base. The last link is null so that the list ends.
    rec->next = (i + 1 < kEvBlockRecords)
                    ? reinterpret_cast<SimEvent*>(block + static_cast<size_t>(i + 1) * size)
                    : nullptr;
  }
  return reinterpret_cast<SimEvent*>(block);
}

void GlobalEvMan::reg_event(int type, int size) {
  const int32_t n = table_.registerType(static_cast<uint32_t>(type), size);
  if (n == 0) return;
  EvPoolSlot& s = table_.slots[n];
  s.head = newBlock(size, "[GlobalEvMan:reg_event] evPool is null\n");
  s.count = kEvBlockRecords;
}

SimEvent* GlobalEvMan::alloc_event(int type) {
  EvPoolSlot& s = table_.slots[table_.slotOf(static_cast<uint32_t>(type))];
  // A new slot holds 10: the first call leaves 5, the second grows it to 15 and leaves 10.
  if (s.count <= kEvChainLength) {
    // Grow first, so that more than 5 stay after the hand-out.
    SimEvent* block = newBlock(s.size, "[GlobalEvMan:alloc_event] evPool is null\n");
    if (!s.head) {
      s.head = block;
    } else {
      // The new block goes behind the old records, which are handed out first.
      SimEvent* tail = s.head;
      while (tail->next) tail = tail->next;
      tail->next = block;
    }
    s.count += kEvBlockRecords;
  }
  if (!s.head) failureStop("Event pool list top is null !!\n");
  return EvPoolTable::detachChain(s);
}

void GlobalEvMan::free_event(SimEvent* chain, int type) {
  EvPoolSlot& s = table_.slots[table_.slotOf(static_cast<uint32_t>(type))];
  SimEvent* last = chain;
  // Four steps must reach the fifth and last record. A shorter chain ends in null and a longer one
  // has a successor; either stops the run, as the count below assumes exactly five.
  for (int i = 1; i < kEvChainLength && last; ++i) last = last->next;
  if (!last || last->next)
    failureStop(formatText("Last pointer in global pool is not NULL (Event=%d) !!\n", type));
  last->next = s.head;
  s.head = chain;
  s.count += kEvChainLength;
}

// Every record handed out earlier becomes invalid, and all types must be registered again before
// the next allocation.
void GlobalEvMan::reset() {
  for (void* b : blocks_) std::free(b);
  blocks_.clear();
  table_.reset();
}
