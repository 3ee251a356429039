#pragma once
// A copy of a lot list to walk while the walk's body changes the list: the
// walk visits exactly the lots listed when it began, in their order, whatever
// the body adds or removes. The copy lives in a list its owner keeps, so a
// walk allocates nothing once that list has grown; a walk started inside
// another walk gets a list of its own.
#include <vector>

#include "kernel/BorrowedVector.h"

class Lot;

class LotListSnapshot {
 public:
  LotListSnapshot(std::vector<Lot*>& home, const std::vector<Lot*>& list) : lots_(home) {
    lots_->assign(list.begin(), list.end());
  }

  std::vector<Lot*>::const_iterator begin() { return lots_->begin(); }
  std::vector<Lot*>::const_iterator end() { return lots_->end(); }

 private:
  BorrowedVector<Lot*> lots_;
};
