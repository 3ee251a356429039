#pragma once
// Fixed-size slots for the records a model load makes by the hundred
// thousand (steps, random variables), behind their class's operator new and
// delete. Slots are carved in order from large slabs, so a load touches few,
// densely used pages, and on Linux a pool's slabs after its first ask for
// huge pages: first-touch page faults, not the records' own work, are what a
// load of a large process flow spends most on.
//
// Slots are never given back to the system: a freed slot goes to a free list
// and is handed out again first, so the pool stays at the largest number of
// records that were alive at once. Under AddressSanitizer a free slot is
// poisoned, so a record used after its delete is still reported and a second
// delete traps. Allocation and release may come from any thread.
#include <cstddef>
#include <memory>
#include <mutex>
#include <vector>

class SlotPool {
 public:
  // Slots of at least `slot_size` bytes, aligned for any record.
  explicit SlotPool(std::size_t slot_size);
  // Frees every slab, with the slots still in use: the pools behind the
  // record classes are never destroyed.
  ~SlotPool();
  SlotPool(const SlotPool&) = delete;
  SlotPool& operator=(const SlotPool&) = delete;

  // A slot; a size above the slot size (a derived record) comes from the
  // general allocator, and Release must then be given the same size.
  void* Allocate(std::size_t size);
  void Release(void* slot, std::size_t size);

  // The number of slots carved so far (for tests).
  std::size_t SlotsCreated();

 private:
  // A free slot holds the link to the next free one.
  struct FreeSlot {
    FreeSlot* next;
  };

  const std::size_t slot_size_;
  std::mutex mutex_;
  FreeSlot* free_ = nullptr;
  char* next_ = nullptr;  // the newest slab's part not yet carved
  char* end_ = nullptr;
  std::vector<void*> slabs_;  // kept reachable, so the leak checker does not report them
  std::size_t slots_created_ = 0;
};

// A standard allocator for node-based containers that hold a large load's
// entries (hash maps of hundreds of thousands of entries): single objects,
// the nodes, come from one process-wide pool per node type; arrays (a hash
// map's bucket table) come from the general allocator.
template <class T>
class SlotAllocator {
 public:
  using value_type = T;

  SlotAllocator() noexcept = default;
  template <class U>
  SlotAllocator(const SlotAllocator<U>&) noexcept {}

  T* allocate(std::size_t count) {
    if (count == 1) return static_cast<T*>(Pool().Allocate(sizeof(T)));
    return std::allocator<T>().allocate(count);
  }
  void deallocate(T* object, std::size_t count) noexcept {
    if (count == 1) {
      Pool().Release(object, sizeof(T));
    } else {
      std::allocator<T>().deallocate(object, count);
    }
  }

  friend bool operator==(const SlotAllocator&, const SlotAllocator&) noexcept { return true; }

 private:
  static_assert(alignof(T) <= alignof(std::max_align_t), "slots are aligned for max_align_t");
  // Never destroyed: containers may free their nodes during static destruction.
  static SlotPool& Pool() {
    static SlotPool* const pool = new SlotPool(sizeof(T));
    return *pool;
  }
};
