#pragma once
// A map keyed by lot id, kept in LotIdBlocks: a lookup is a block's address
// and the entry, where a hash map costs a division and a node, and a block
// of ids is given back once none of its entries is present, so the map
// does not grow with every lot the run has made. Walks go by ascending id;
// an entry present with a value-initialised value counts as present (size()
// counts entries, as a map's would).
#include <cstddef>
#include <cstdint>
#include <utility>

#include "factory/LotIdBlocks.h"

template <class Value>
class LotIdSlots {
 public:
  // The entry of the id, made (value-initialised) when absent. A negative
  // id, which no lot has, gets a scratch value that is never kept.
  Value& operator[](int32_t id) {
    if (id < 0) {
      scratch_ = Value();
      return scratch_;
    }
    // An entry not present is value-initialised: a fresh block's, or one
    // that erase set back.
    return *slots_.Make(id);
  }
  // The entry of the id; null when absent.
  const Value* Find(int32_t id) const { return slots_.FindHeld(id); }
  // 1 when the id had an entry, else 0.
  size_t erase(int32_t id) { return slots_.Release(id) ? 1 : 0; }
  size_t size() const { return slots_.Size(); }

  // Walks the entries as (id, value) pairs, ascending id.
  auto begin() const { return slots_.begin(); }
  auto end() const { return slots_.end(); }

 private:
  LotIdBlocks<Value> slots_;
  Value scratch_{};
};
