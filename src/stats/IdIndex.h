#pragma once
// A lookup by id beside a collector's ordered table: the table keeps owning
// the entries and gives the output its ascending order, while the statistics
// thread, which looks an entry up for nearly every record, reads a vector
// slot. Ids are model slots, dense from 0; an id outside the indexed range
// (negative, or beyond ID_LIMIT) is simply not indexed, and the caller falls
// back to its table.
#include <cstddef>
#include <cstdint>
#include <vector>

template <typename T>
class IdIndex {
 public:
  static constexpr int32_t ID_LIMIT = int32_t{1} << 22;

  static bool Indexable(int32_t id) { return id >= 0 && id < ID_LIMIT; }
  // Null when nothing was set under the id (or it is not indexable).
  T* Find(int32_t id) const {
    // A negative id turns into a slot past any size Set can make.
    const auto slot = static_cast<size_t>(id);
    return slot < slots_.size() ? slots_[slot] : nullptr;
  }
  void Set(int32_t id, T* entry) {
    if (!Indexable(id)) return;
    const auto slot = static_cast<size_t>(id);
    if (slot >= slots_.size()) slots_.resize(slot + 1, nullptr);
    slots_[slot] = entry;
  }

 private:
  std::vector<T*> slots_;
};
