#include "stats/StatRecordPool.h"

#include <algorithm>
#include <cstdint>
#include <mutex>
#include <new>
#include <vector>

#include "stats/PrefetchLines.h"
#include "stats/StatRecord.h"

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
#endif

namespace {

// Slots start on a cache line: most records are written only before their
// tail (StatRecord::kReadBytes, four lines), which a slot starting inside a
// line would spread over five.
constexpr size_t kAlign = 64;
static_assert(kAlign % alignof(StatRecord) == 0 && StatRecord::kReadBytes % kAlign == 0);
constexpr size_t kSlotSize = (sizeof(StatRecord) + kAlign - 1) / kAlign * kAlign;
constexpr size_t kChainSize = StatRecordPool::SLOTS_PER_CHAIN;
// How many allocations ahead the next slots are fetched into the cache: a
// slot usually comes back from the statistics thread, and its lines are then
// in the other core's cache or in memory.
constexpr size_t kPrefetchDistance = 8;
constexpr size_t kCacheLine = 64;
// The chain's array of slot addresses was last written on the other thread's
// core, and the read of the address kPrefetchDistance ahead would wait for
// each of its lines in turn: a line of addresses is asked for this many
// slots before that read, once per line of them.
constexpr size_t kSlotsPerLine = kCacheLine / sizeof(void*);
constexpr size_t kAddressDistance = kPrefetchDistance + 4 * kSlotsPerLine;

// The lines of a slot's first StatRecord::kReadBytes, asked for with the
// intent to write: a new record is written there, and a line fetched for
// reading would still have to be taken from the statistics thread's core at
// the first store, with the stores queued behind it. The tail is left out:
// most records never touch it (StatRecord::NewReadPart). The compiler's own
// prefetch builtin asks for reading unless the build targets a processor
// with the write prefetch, so the instruction is spelt out; processors
// without it treat it as a no-op.
inline void PrefetchForWrite(const void* slot) {
  const auto from = reinterpret_cast<uintptr_t>(slot) & ~uintptr_t{kCacheLine - 1};
  const uintptr_t last = reinterpret_cast<uintptr_t>(slot) + StatRecord::kReadBytes - 1;
  for (uintptr_t line = from; line <= last; line += kCacheLine) {
#if defined(__x86_64__) || defined(__i386__)
    asm volatile("prefetchw %0" : : "m"(*reinterpret_cast<const char*>(line)));
#else
    __builtin_prefetch(reinterpret_cast<const void*>(line), 1);
#endif
  }
}

// Under AddressSanitizer a free slot is poisoned, so a record used after its
// delete is reported, and deleting a record twice is caught at the second.
void MarkFree(void* slot) {
#if defined(__SANITIZE_ADDRESS__)
  if (__asan_address_is_poisoned(slot)) __builtin_trap();  // deleted twice
  ASAN_POISON_MEMORY_REGION(slot, kSlotSize);
#else
  (void)slot;
#endif
}

void MarkInUse(void* slot) {
#if defined(__SANITIZE_ADDRESS__)
  ASAN_UNPOISON_MEMORY_REGION(slot, kSlotSize);
#else
  (void)slot;
#endif
}

// A run of free slots in the order they were freed, taken front to back, so
// that slots freed in address order are handed out in address order again.
struct Chain {
  void* slots[kChainSize];
  size_t count = 0;
};

// Chains of free slots shared by all threads, empty chains for the threads to
// gather into, and the slabs the slots were carved from. Never destroyed:
// thread caches hand their chains back at thread exit, which may come after
// static destruction has begun.
class SharedChains {
 public:
  static SharedChains& Get() {
    static SharedChains* shared = new SharedChains();
    return *shared;
  }

  // A full chain: a free one if any, else a new slab carved into slots.
  Chain* TakeFull() {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!full_.empty()) {
      Chain* chain = full_.back();
      full_.pop_back();
      return chain;
    }
    Chain* chain = NewChainLocked();
    char* slab = static_cast<char*>(::operator new(kSlotSize * kChainSize, std::align_val_t(kAlign)));
    slabs_.push_back(slab);
    for (size_t i = 0; i < kChainSize; ++i) {
      chain->slots[i] = slab + i * kSlotSize;
      MarkFree(chain->slots[i]);
    }
    chain->count = kChainSize;
    slots_created_ += kChainSize;
    return chain;
  }

  Chain* TakeEmpty() {
    std::lock_guard<std::mutex> lock(mutex_);
    if (empty_.empty()) return NewChainLocked();
    Chain* chain = empty_.back();
    empty_.pop_back();
    return chain;
  }

  // A chain with slots goes to the full ones, an empty one to the spares.
  void Give(Chain* chain) {
    std::lock_guard<std::mutex> lock(mutex_);
    (chain->count ? full_ : empty_).push_back(chain);
  }

  size_t SlotsCreated() {
    std::lock_guard<std::mutex> lock(mutex_);
    return slots_created_;
  }

 private:
  Chain* NewChainLocked() {
    chains_.push_back(new Chain);
    return chains_.back();
  }

  std::mutex mutex_;
  std::vector<Chain*> full_;
  std::vector<Chain*> empty_;
  std::vector<Chain*> chains_;  // every chain and slab stays reachable, so
  std::vector<char*> slabs_;    // the leak checker does not report them
  size_t slots_created_ = 0;
};

// One thread's slots: the chain it hands out from (front to back) and the
// chain it gathers freed slots in, given to the shared chains once full. A
// thread that both allocates and frees reuses its own slots without a lock.
class ThreadCache {
 public:
  ~ThreadCache() {
    if (ready_) SharedChains::Get().Give(ready_);
    if (freed_) SharedChains::Get().Give(freed_);
    ready_ = freed_ = nullptr;
  }

  void* Allocate() {
    if (!ready_ || next_ == ready_->count) Refill();
    void* slot = ready_->slots[next_++];
    if (next_ % kSlotsPerLine == 0 && next_ + kAddressDistance < ready_->count)
      PrefetchLine(&ready_->slots[next_ + kAddressDistance]);
    if (next_ + kPrefetchDistance < ready_->count)
      PrefetchForWrite(ready_->slots[next_ + kPrefetchDistance]);
    MarkInUse(slot);
    return slot;
  }

  void Release(void* slot) {
    if (!freed_) freed_ = SharedChains::Get().TakeEmpty();
    MarkFree(slot);
    freed_->slots[freed_->count++] = slot;
    if (freed_->count == kChainSize) {
      SharedChains::Get().Give(freed_);
      freed_ = nullptr;
    }
  }

 private:
  void Refill() {
    if (ready_) {
      ready_->count = 0;
      SharedChains::Get().Give(ready_);
    }
    if (freed_ && freed_->count) {
      ready_ = freed_;
      freed_ = nullptr;
    } else {
      ready_ = SharedChains::Get().TakeFull();
    }
    next_ = 0;
  }

  Chain* ready_ = nullptr;
  size_t next_ = 0;
  Chain* freed_ = nullptr;
};

thread_local ThreadCache t_cache;

}  // namespace

void* StatRecordPool::Allocate(size_t size) {
  if (size > kSlotSize) return ::operator new(size);
  return t_cache.Allocate();
}

void StatRecordPool::Release(void* slot, size_t size) {
  if (!slot) return;
  if (size > kSlotSize) {
    ::operator delete(slot);
    return;
  }
  t_cache.Release(slot);
}

size_t StatRecordPool::SlotsCreated() { return SharedChains::Get().SlotsCreated(); }
