#pragma once
// A copy of a lot list to walk while the walk's body changes the list: the
// walk visits exactly the lots listed when it began, in their order, whatever
// the body adds or removes. A short list (the usual one or two lots) is
// copied into the snapshot itself, on the walker's stack; a longer one into
// a list its owner keeps, so a walk allocates nothing once that list has
// grown. A walk started inside another walk gets a list of its own.
#include <algorithm>
#include <cstddef>
#include <optional>
#include <vector>

#include "kernel/BorrowedVector.h"

class Lot;

class LotListSnapshot {
 public:
  template <class List>
  LotListSnapshot(std::vector<Lot*>& home, const List& list) {
    const size_t n = static_cast<size_t>(list.end() - list.begin());
    if (n <= kShort) {
      std::copy(list.begin(), list.end(), short_);
      first_ = short_;
    } else {
      long_.emplace(home);
      (*long_)->assign(list.begin(), list.end());
      first_ = (*long_)->data();
    }
    last_ = first_ + n;
  }
  LotListSnapshot(const LotListSnapshot&) = delete;
  LotListSnapshot& operator=(const LotListSnapshot&) = delete;

  Lot* const* begin() const { return first_; }
  Lot* const* end() const { return last_; }

 private:
  static constexpr size_t kShort = 4;
  Lot* short_[kShort];
  std::optional<BorrowedVector<Lot*>> long_;
  Lot* const* first_;
  Lot* const* last_;
};
