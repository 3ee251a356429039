#pragma once
// Fixed-size slots for StatRecord, behind its operator new and delete.
// Records are allocated on the simulation thread and freed on the statistics
// thread; with the general allocator both threads then fight over one arena
// lock for every record, and the hand-off runs at a fraction of the event
// loop's speed. Here each thread keeps its own runs of free slots, and slots
// cross between threads in chains of SLOTS_PER_CHAIN: one lock per chain.
// Slots are handed out in the order they were freed, with the next ones
// fetched ahead into the cache.
//
// Slots are never given back to the system: the pool stays at the largest
// number of records that were alive at once. Under AddressSanitizer a free
// slot is poisoned, so a record used after its delete is still reported and
// a second delete traps.
#include <cstddef>

class StatRecordPool {
 public:
  static constexpr size_t SLOTS_PER_CHAIN = 1024;

  // A slot of at least the given size; sizes above the slot size (never a
  // StatRecord) come from the general allocator.
  static void* Allocate(size_t size);
  static void Release(void* slot, size_t size);

  // The number of slots carved so far (for tests).
  static size_t SlotsCreated();
};
