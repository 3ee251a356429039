#pragma once
// A list of trivially copyable items whose first few sit inside the object:
// a short list is read where its owner is, without a wait on a block of its
// own. A list that outgrows them moves to a vector, kept with its memory
// until the list is empty again, so a list that comes back to its usual
// length allocates nothing. Items are contiguous either way; insertions and
// erasures keep the order of the others.
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <type_traits>
#include <vector>

template <class T, size_t N>
class InlineVector {
  static_assert(std::is_trivially_copyable_v<T>);

 public:
  T* begin() { return on_heap_ ? heap_.data() : items_.data(); }
  T* end() { return begin() + size(); }
  const T* begin() const { return on_heap_ ? heap_.data() : items_.data(); }
  const T* end() const { return begin() + size(); }
  const T* data() const { return begin(); }
  size_t size() const { return on_heap_ ? heap_.size() : count_; }
  bool empty() const { return size() == 0; }
  T& operator[](size_t i) { return begin()[i]; }
  const T& operator[](size_t i) const { return begin()[i]; }

  void push_back(const T& item) { insert(size(), item); }
  void pop_back() { erase(size() - 1, size()); }
  // Puts the item at index at (0 to size()), the later ones one further.
  void insert(size_t at, const T& item) {
    if (!on_heap_ && count_ == N) {
      heap_.assign(items_.begin(), items_.end());
      count_ = 0;
      on_heap_ = true;
    }
    if (on_heap_) {
      heap_.insert(heap_.begin() + static_cast<std::ptrdiff_t>(at), item);
      return;
    }
    std::copy_backward(items_.begin() + at, items_.begin() + count_,
                       items_.begin() + count_ + 1);
    items_[at] = item;
    ++count_;
  }
  // Erases the items at indices [first, last).
  void erase(size_t first, size_t last) {
    if (first >= last) return;
    if (on_heap_) {
      heap_.erase(heap_.begin() + static_cast<std::ptrdiff_t>(first),
                  heap_.begin() + static_cast<std::ptrdiff_t>(last));
      if (heap_.empty()) on_heap_ = false;
      return;
    }
    std::copy(items_.begin() + last, items_.begin() + count_, items_.begin() + first);
    count_ -= static_cast<uint32_t>(last - first);
  }
  // Erases the items pred holds for, keeping the others in order.
  template <class Pred>
  void erase_if(Pred&& pred) {
    T* first = begin();
    const size_t n = size();
    T* kept = std::remove_if(first, first + n, pred);
    erase(static_cast<size_t>(kept - first), n);
  }
  void clear() { erase(0, size()); }

 private:
  // The count and the flag come first, so that a look at a short list finds
  // them on the line of its first items (begin() reads the flag).
  uint32_t count_ = 0;
  bool on_heap_ = false;
  std::array<T, N> items_{};
  std::vector<T> heap_;
};
