#include "kernel/PriorityQ.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "kernel/RunStop.h"

namespace {
constexpr size_t kCacheLine = 64;
static_assert(sizeof(PriorityQ::Entry) * 2 == kCacheLine);

// Zeroed and aligned to a cache line (see the header). n is a power of two
// of at least 2, so the size is a whole number of lines.
PriorityQ::Entry* newHeap(int32_t n) {
  const size_t bytes = static_cast<size_t>(n) * sizeof(PriorityQ::Entry);
  auto* h = static_cast<PriorityQ::Entry*>(std::aligned_alloc(kCacheLine, bytes));
  if (!h) kernelError("Out of memory");
  std::memset(static_cast<void*>(h), 0, bytes);
  return h;
}
}  // namespace

PriorityQ::Entry* PriorityQ::heap_ = newHeap(2);
int32_t PriorityQ::capacity_ = 2;
int32_t PriorityQ::count_ = 0;
std::vector<PriorityQ::Entry>* PriorityQ::mid_ = new std::vector<PriorityQ::Entry>();
std::vector<PriorityQ::Entry>* PriorityQ::far_ = new std::vector<PriorityQ::Entry>();
int64_t PriorityQ::horizon_ = INT64_MIN;
int64_t PriorityQ::midHorizon_ = INT64_MIN;

namespace {
// Events further ahead than this wait outside the heap.
constexpr int64_t kNearWindow = 4 * 3600;
constexpr int64_t kMidWindow = 48 * 3600;

int64_t after(int64_t t, int64_t span) { return t > INT64_MAX - span ? INT64_MAX : t + span; }

int64_t earliestOf(const std::vector<PriorityQ::Entry>& list) {
  int64_t earliest = INT64_MAX;
  for (const PriorityQ::Entry& e : list) earliest = std::min(earliest, e.time);
  return earliest;
}

// Hands each entry before limit to take, in list order, and keeps the rest.
// A limit that saturated at the largest time takes everything, so that an
// event scheduled at that time still reaches the heap.
template <class Take>
void takeBefore(std::vector<PriorityQ::Entry>& list, int64_t limit, Take&& take) {
  size_t kept = 0;
  for (const PriorityQ::Entry& e : list) {
    if (e.time < limit || limit == INT64_MAX) {
      take(e);
    } else {
      list[kept++] = e;
    }
  }
  list.resize(kept);
}
}  // namespace

void PriorityQ::init() {
  std::free(heap_);
  heap_ = newHeap(2);
  capacity_ = 2;
  count_ = 0;
  mid_->clear();
  far_->clear();
  horizon_ = INT64_MIN;
  midHorizon_ = INT64_MIN;
}

void PriorityQ::addFar(const Entry& e) {
  (e.time < midHorizon_ ? mid_ : far_)->push_back(e);
  if (count_ == 0) bringNear();
}

void PriorityQ::bringNear() {
  if (mid_->empty()) {
    midHorizon_ = after(earliestOf(*far_), kMidWindow);
    takeBefore(*far_, midHorizon_, [](const Entry& e) { mid_->push_back(e); });
  }
  horizon_ = std::min(after(earliestOf(*mid_), kNearWindow), midHorizon_);
  takeBefore(*mid_, horizon_, [](const Entry& e) {
    if (count_ >= capacity_ - 2) grow();
    ++count_;
    heap_[count_] = e;
    siftUp(count_);
  });
}

void PriorityQ::grow() {
  Entry* bigger = newHeap(capacity_ * 2);
  for (int32_t i = 0; i < capacity_; ++i) bigger[i] = heap_[i];
  std::free(heap_);
  heap_ = bigger;
  capacity_ *= 2;
}

// Both sifts move a hole instead of swapping: the entry being placed is
// compared exactly as a chain of swaps would compare it, so the resulting
// arrangement is the same.
void PriorityQ::siftUp(int32_t u) {
  if (u < 1) kernelError("PriorityQ::siftUp(int l, int u) : u < 1\n");
  const Entry moving = heap_[u];
  while (u > 1) {
    const int32_t p = u / 2;
    if (later(moving, heap_[p])) break;
    heap_[u] = heap_[p];
    u = p;
  }
  heap_[u] = moving;
}

// Choosing the earlier child is a coin toss for the branch predictor. On a
// heap that stays in cache a jump-free choice wins (about 20% at 1,000
// events); on a large heap the loads of the next level must not wait for the
// choice, and the predicted jump wins (about 40% at 100,000 events).
constexpr int32_t kBranchFreeLimit = 16384;

void PriorityQ::siftDown(int32_t n) {
  if (n < 1) return;
  const Entry moving = heap_[1];
  int32_t k = 1;
  int32_t c = 2;
  const bool branchFree = n <= kBranchFreeLimit;
  while (c <= n) {
    if (c < n) {
      const Entry& l = heap_[c];
      const Entry& r = heap_[c + 1];
      if (branchFree) {
        c += later(l, r) ? 1 : 0;
      } else if (later(l, r)) {
        ++c;
      }
    }
    if (!later(moving, heap_[c])) break;
    heap_[k] = heap_[c];
    k = c;
    c = 2 * c;
  }
  heap_[k] = moving;
}
