#pragma once
// A work list lent out of a vector its owner keeps for the memory: the
// borrower starts empty, with the capacity earlier borrowers grew, and gives
// the list back on every way out of its scope. A borrower that starts while
// another holds the list (a call that came back in) gets a list of its own,
// so neither sees the other's entries; only the memory of one of them stays
// with the owner.
#include <vector>

template <class T>
class BorrowedVector {
 public:
  explicit BorrowedVector(std::vector<T>& home) : home_(home) {
    items_.swap(home_);
    items_.clear();
  }
  ~BorrowedVector() { items_.swap(home_); }
  BorrowedVector(const BorrowedVector&) = delete;
  BorrowedVector& operator=(const BorrowedVector&) = delete;

  std::vector<T>& operator*() { return items_; }
  std::vector<T>* operator->() { return &items_; }

 private:
  std::vector<T>& home_;
  std::vector<T> items_;
};
