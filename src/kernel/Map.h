#pragma once
// Open-addressing hash table from 32-bit keys to 32-bit values, used by the
// event pools to find a pool slot from an event type or a record size.
//
// Invariants: arrSize is 0 before the first insertion and 2^k + 1 afterwards
// (5, 9, 17, 33, ...). The last slot is never a home slot, so it always stays
// free and ends every forward probe. Key 0 marks a free slot and cannot be
// stored. The table is kept at least four times as large as the key count.
#include <cstdint>

class Map {
 public:
  Map() = default;
  ~Map();
  Map(const Map&) = delete;
  Map& operator=(const Map&) = delete;

  int test(uint32_t k) const;
  int32_t get(uint32_t k) const;
  void insert(uint32_t k, int32_t v);
  void double_size();
  void clear();

  uint32_t size() const { return count_; }
  int32_t capacity() const { return arrSize_; }

 private:
  int32_t homeSlot(uint32_t k) const;
  // Index of the slot holding k, or -1; stops the run if the wrapped probe
  // runs into the last slot.
  int32_t find(uint32_t k) const;

  uint32_t count_ = 0;
  int32_t arrSize_ = 0;
  uint32_t* keys_ = nullptr;
  int32_t* values_ = nullptr;
  uint32_t emptyKey_ = 0;
};
