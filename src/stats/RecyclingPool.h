#pragma once
// A pool of records that are opened and closed with every lot move: a
// released record is kept for the next Acquire instead of being freed, so a
// warm pool allocates nothing.
//
// T provides two fields the pool manages, `bool pool_in_use` and an
// unsigned `pool_slot` wide enough for the records it will hold (a record
// that must stay small may take 32 bits), and `void Reset()`, which clears a released record
// (keeping the capacity of its texts). The pool owns every record it made;
// the pointers stay valid until the record is deleted or the pool dies.
//
// Release gives back only a record that is in use: a second release of the
// same record, or one the pool never handed out, changes nothing. Past
// maxFree free records a released record is deleted instead of kept.
#include <cstddef>
#include <limits>
#include <memory>
#include <utility>
#include <vector>

template <typename T>
class RecyclingPool {
 public:
  explicit RecyclingPool(size_t maxFree = std::numeric_limits<size_t>::max())
      : max_free_(maxFree) {}
  RecyclingPool(const RecyclingPool&) = delete;
  RecyclingPool& operator=(const RecyclingPool&) = delete;

  // The most recently released record, or a new one.
  T* Acquire() {
    T* record;
    if (!free_.empty()) {
      record = free_.back();
      free_.pop_back();
    } else {
      owned_.push_back(std::make_unique<T>());
      record = owned_.back().get();
      record->pool_slot = static_cast<decltype(record->pool_slot)>(owned_.size() - 1);
    }
    record->pool_in_use = true;
    ++in_use_;
    return record;
  }

  // False (and nothing changes) for a record that is not in use.
  bool Release(T* record) {
    if (record == nullptr || !record->pool_in_use) return false;
    record->pool_in_use = false;
    --in_use_;
    if (free_.size() >= max_free_) {
      Delete(record);
      return true;
    }
    record->Reset();
    free_.push_back(record);
    return true;
  }

  size_t InUseCount() const { return in_use_; }
  size_t FreeCount() const { return free_.size(); }
  // Every record alive, in use or free.
  size_t OwnedCount() const { return owned_.size(); }

 private:
  void Delete(T* record) {
    const size_t slot = record->pool_slot;
    if (slot != owned_.size() - 1) {
      std::swap(owned_[slot], owned_.back());
      owned_[slot]->pool_slot = static_cast<decltype(owned_[slot]->pool_slot)>(slot);
    }
    owned_.pop_back();
  }

  size_t max_free_;
  size_t in_use_ = 0;
  std::vector<std::unique_ptr<T>> owned_;
  std::vector<T*> free_;
};
