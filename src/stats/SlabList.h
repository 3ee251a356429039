#pragma once
// Records made one after another and kept side by side, PER_SLAB to a slab,
// instead of one allocation each scattered over the heap among other
// records: collectors whose records are looked up out of the cache touch
// fewer pages. Records never move and live as long as the list.
#include <array>
#include <cstddef>
#include <memory>
#include <vector>

template <typename T, size_t PER_SLAB>
class SlabList {
 public:
  // A fresh default-made record.
  T& Add() {
    if (count_ == slabs_.size() * PER_SLAB) slabs_.push_back(std::make_unique<Slab>());
    return (*slabs_.back())[count_++ % PER_SLAB];
  }
  size_t Size() const { return count_; }

 private:
  using Slab = std::array<T, PER_SLAB>;
  std::vector<std::unique_ptr<Slab>> slabs_;
  size_t count_ = 0;
};
