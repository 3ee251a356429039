#include "model/SlotPool.h"

#include <new>

#if defined(__linux__)
#include <sys/mman.h>
#endif

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
#endif

namespace {

// One huge page: a slab is faulted in at once where the system grants it.
constexpr std::size_t kSlabSize = std::size_t{2} << 20;
constexpr std::size_t kAlign = alignof(std::max_align_t);

std::size_t RoundUp(std::size_t size) {
  const std::size_t at_least = size < sizeof(void*) ? sizeof(void*) : size;
  return (at_least + kAlign - 1) / kAlign * kAlign;
}

// A pool's first slab is faulted in page by page: a huge page is resident
// whole however few slots are used, and most pools (steps, operations of a
// small flow) never fill one slab. A pool that needs a second slab is a
// large one, and its further slabs ask for huge pages.
void* NewSlab(bool huge) {
  void* slab = ::operator new(kSlabSize, std::align_val_t(kSlabSize));
#if defined(__linux__) && defined(MADV_HUGEPAGE)
  // Only advice: where huge pages are off, the slab is faulted in page by page.
  if (huge) madvise(slab, kSlabSize, MADV_HUGEPAGE);
#else
  (void)huge;
#endif
  return slab;
}

void MarkFree(void* slot, std::size_t size) {
#if defined(__SANITIZE_ADDRESS__)
  ASAN_POISON_MEMORY_REGION(slot, size);
#else
  (void)slot;
  (void)size;
#endif
}

void MarkInUse(void* slot, std::size_t size) {
#if defined(__SANITIZE_ADDRESS__)
  ASAN_UNPOISON_MEMORY_REGION(slot, size);
#else
  (void)slot;
  (void)size;
#endif
}

}  // namespace

SlotPool::SlotPool(std::size_t slot_size) : slot_size_(RoundUp(slot_size)) {}

SlotPool::~SlotPool() {
  for (void* slab : slabs_) {
    MarkInUse(slab, kSlabSize);
    ::operator delete(slab, std::align_val_t(kSlabSize));
  }
}

void* SlotPool::Allocate(std::size_t size) {
  if (size > slot_size_) return ::operator new(size);
  std::lock_guard<std::mutex> lock(mutex_);
  void* slot;
  if (free_ != nullptr) {
    MarkInUse(free_, slot_size_);
    slot = free_;
    free_ = free_->next;
  } else {
    if (next_ == nullptr || static_cast<std::size_t>(end_ - next_) < slot_size_) {
      char* slab = static_cast<char*>(NewSlab(!slabs_.empty()));
      slabs_.push_back(slab);
      next_ = slab;
      end_ = slab + kSlabSize;
    }
    slot = next_;
    next_ += slot_size_;
    ++slots_created_;
  }
  return slot;
}

void SlotPool::Release(void* slot, std::size_t size) {
  if (slot == nullptr) return;
  if (size > slot_size_) {
    ::operator delete(slot);
    return;
  }
  std::lock_guard<std::mutex> lock(mutex_);
#if defined(__SANITIZE_ADDRESS__)
  if (__asan_address_is_poisoned(slot)) __builtin_trap();  // deleted twice
#endif
  free_ = new (slot) FreeSlot{free_};
  MarkFree(slot, slot_size_);
}

std::size_t SlotPool::SlotsCreated() {
  std::lock_guard<std::mutex> lock(mutex_);
  return slots_created_;
}
