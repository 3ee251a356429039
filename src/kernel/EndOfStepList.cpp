/*
 * Keeps waiting objects in an array heap where the children of slot i are at 2i + 1 and 2i + 2.
 * Both sifts move a hole instead of swapping, and write the moving item once at the end.
 */
#include "kernel/EndOfStepList.h"

#include <cstdlib>

#include "kernel/RunStop.h"
#include "kernel/SimObj.h"

EndOfStepList::EndOfStepList() : items_(nullptr), capacity_(2), count_(0) {
  items_ = static_cast<Item*>(std::malloc(sizeof(Item) * 2));
  if (!items_) kernelError("Out of memory");
}

EndOfStepList::~EndOfStepList() { std::free(items_); }

void EndOfStepList::grow() {
  const int32_t n = capacity_ <= 0 ? 2 : capacity_ * 2;
  Item* bigger = static_cast<Item*>(std::malloc(sizeof(Item) * static_cast<size_t>(n)));
  if (!bigger) kernelError("Out of memory");
  for (int32_t i = 0; i < count_; ++i) bigger[i] = items_[i];
  std::free(items_);
  items_ = bigger;
  capacity_ = n;
}

// With ids 3, 5, 4, adding 2 starts at slot 3, moves 5 and then 3 down, and leaves 2, 3, 4, 5. The
// id is read once here, so a later change of it would not reorder the heap.
void EndOfStepList::add(SimObj* obj) {
  if (count_ >= capacity_) grow();
  int32_t i = count_++;
  const int32_t id = obj->getId();
  while (i > 0) {
    const int32_t p = (i - 1) / 2;
    if (items_[p].id <= id) break;
    items_[i] = items_[p];
    i = p;
  }
  items_[i] = Item{id, obj};
}

SimObj* EndOfStepList::pop() {
  if (count_ == 0) return nullptr;
  SimObj* top = items_[0].obj;
  // The last item refills the hole at the root: popping 2 from 2, 3, 4, 5 moves 3 up and puts 5 in
  // slot 1, leaving 3, 5, 4.
  const Item last = items_[--count_];
  int32_t i = 0;
  for (;;) {
    int32_t c = 2 * i + 1;
    if (c >= count_) break;
    if (c + 1 < count_ && items_[c + 1].id < items_[c].id) ++c;
    if (items_[c].id >= last.id) break;
    items_[i] = items_[c];
    i = c;
  }
  items_[i] = last;
  return top;
}
