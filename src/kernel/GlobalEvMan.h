#pragma once
// Event record pools. GlobalEvMan owns all record memory, grows it in blocks
// of 10 records and trades records with LocalEvMan in chains of 5; types of
// the same record size share one pool slot. Memory taken for records is kept
// until the process ends (or the kernel is reset).
#include <cstdint>
#include <vector>

#include "kernel/Map.h"
#include "kernel/SimEvent.h"

// Slot 0 is never used, so at most 99 distinct record sizes.
constexpr int kEvPoolSlots = 100;
constexpr int kEvChainLength = 5;
constexpr int kEvBlockRecords = 10;

struct EvPoolSlot {
  int32_t size = 0;   // record size in bytes
  int32_t count = 0;  // free records in the chain
  SimEvent* head = nullptr;
};

// The layout both pool managers share.
struct EvPoolTable {
  EvPoolSlot slots[kEvPoolSlots];
  Map typeToSlot;
  Map sizeToSlot;
  int32_t nextSlot = 1;

  int32_t slotOf(uint32_t type) const { return typeToSlot.get(type); }
  // Maps the type to the slot of its size. Returns the slot number when the
  // size is new and took the next free slot, 0 when the size had one; a
  // hundredth size stops the run.
  int32_t registerType(uint32_t type, int32_t size);
  // Unlinks the first kEvChainLength records of the slot's free chain.
  static SimEvent* detachChain(EvPoolSlot& s);
  void reset();
};

class GlobalEvMan {
 public:
  static void reg_event(int type, int size);
  // A chain of exactly 5 records, linked through SimEvent::next.
  static SimEvent* alloc_event(int type);
  static void free_event(SimEvent* chain, int type);

  static const EvPoolSlot& slot(int slotNumber) { return table_.slots[slotNumber]; }
  static int32_t slotOf(uint32_t type) { return table_.slotOf(type); }
  static int32_t nextSlot() { return table_.nextSlot; }
  // Frees every block and forgets every registration.
  static void reset();

 private:
  static SimEvent* newBlock(int32_t size, const char* failText);

  static EvPoolTable table_;
  static std::vector<void*> blocks_;
};
