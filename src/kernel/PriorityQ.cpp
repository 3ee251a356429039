#include "kernel/PriorityQ.h"

#include <cstdlib>

#include "kernel/RunStop.h"

namespace {
SimEvent** newHeap(int32_t n) {
  SimEvent** h = static_cast<SimEvent**>(std::calloc(static_cast<size_t>(n), sizeof(SimEvent*)));
  if (!h) kernelError("Out of memory");
  return h;
}
}  // namespace

SimEvent** PriorityQ::heap_ = newHeap(2);
int32_t PriorityQ::capacity_ = 2;
int32_t PriorityQ::count_ = 0;

void PriorityQ::init() {
  std::free(heap_);
  heap_ = newHeap(2);
  capacity_ = 2;
  count_ = 0;
}

void PriorityQ::grow() {
  SimEvent** bigger = newHeap(capacity_ * 2);
  for (int32_t i = 0; i < capacity_; ++i) bigger[i] = heap_[i];
  std::free(heap_);
  heap_ = bigger;
  capacity_ *= 2;
}

void PriorityQ::siftUp(int32_t u) {
  if (u < 1) kernelError("PriorityQ::siftUp(int l, int u) : u < 1\n");
  while (u > 1) {
    const int32_t p = u / 2;
    if (SimEvent::isLater(heap_[u], heap_[p])) return;
    SimEvent* t = heap_[u];
    heap_[u] = heap_[p];
    heap_[p] = t;
    u = p;
  }
}

void PriorityQ::siftDown(int32_t n) {
  int32_t k = 1;
  int32_t c = 2;
  while (c <= n) {
    if (c < n && SimEvent::isLater(heap_[c], heap_[c + 1])) ++c;
    if (!SimEvent::isLater(heap_[k], heap_[c])) return;
    SimEvent* t = heap_[k];
    heap_[k] = heap_[c];
    heap_[c] = t;
    k = c;
    c = 2 * c;
  }
}
