#pragma once

#include <cstddef>
#include <vector>

#include "factory/FactoryState.h"

class Lot;

// Walks a ranked lot queue in place: a dispatch mostly stops at one of the
// first lots, so copying the queue first would cost more than the walk.
// Before the walker changes the queue (a finished lot leaves it, a lot is
// taken out) it calls Detach, and the walk goes on over a copy of what is
// left, kept in the caller's reused buffer, which the change cannot move.
// Nothing else may change the queue during the walk, so the walk visits the
// lots a copy taken at its start would hold, in their order.
class QueueWalk {
 public:
  QueueWalk(const FactoryState::LotList& queue, std::vector<Lot*>& buffer)
      : live_(queue.begin()), end_(queue.end()), buffer_(buffer) {}

  // The next lot, or nullptr at the end.
  Lot* Next() {
    if (!copied_) return live_ != end_ ? *live_++ : nullptr;
    return at_ < buffer_.size() ? buffer_[at_++] : nullptr;
  }
  bool More() const { return copied_ ? at_ < buffer_.size() : live_ != end_; }
  void Detach() {
    if (copied_) return;
    buffer_.assign(live_, end_);
    at_ = 0;
    copied_ = true;
  }

 private:
  FactoryState::LotList::const_iterator live_;
  FactoryState::LotList::const_iterator end_;
  std::vector<Lot*>& buffer_;
  size_t at_ = 0;
  bool copied_ = false;
};
