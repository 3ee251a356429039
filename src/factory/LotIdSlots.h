#pragma once
// A map keyed by lot id, kept as a vector indexed by the id: lot ids are
// handed out from 0 upwards, so the vector stays as dense as the lots the
// run has seen. A lookup is one load, where a hash map costs a division and
// a node. Walks go by ascending id; an entry present with a value-initialised
// value counts as present (size() counts entries, as a map's would).
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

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
    const auto i = static_cast<size_t>(id);
    if (i >= present_.size()) {
      present_.resize(i + 1, 0);
      values_.resize(i + 1);
    }
    if (!present_[i]) {
      present_[i] = 1;
      values_[i] = Value();
      ++count_;
    }
    return values_[i];
  }
  // The entry of the id; null when absent.
  const Value* Find(int32_t id) const {
    if (id < 0 || static_cast<size_t>(id) >= present_.size()) return nullptr;
    const auto i = static_cast<size_t>(id);
    return present_[i] ? &values_[i] : nullptr;
  }
  // 1 when the id had an entry, else 0.
  size_t erase(int32_t id) {
    if (id < 0 || static_cast<size_t>(id) >= present_.size()) return 0;
    const auto i = static_cast<size_t>(id);
    if (!present_[i]) return 0;
    present_[i] = 0;
    values_[i] = Value();
    --count_;
    return 1;
  }
  size_t size() const { return count_; }

  // Walks the entries as (id, value) pairs, ascending id.
  class Iterator {
   public:
    Iterator(const LotIdSlots* slots, size_t i) : slots_(slots), i_(i) { Skip(); }
    std::pair<int32_t, Value> operator*() const {
      return {static_cast<int32_t>(i_), slots_->values_[i_]};
    }
    Iterator& operator++() {
      ++i_;
      Skip();
      return *this;
    }
    bool operator!=(const Iterator& other) const { return i_ != other.i_; }

   private:
    void Skip() {
      while (i_ < slots_->present_.size() && !slots_->present_[i_]) ++i_;
    }
    const LotIdSlots* slots_;
    size_t i_;
  };
  Iterator begin() const { return Iterator(this, 0); }
  Iterator end() const { return Iterator(this, present_.size()); }

 private:
  std::vector<Value> values_;
  std::vector<uint8_t> present_;
  size_t count_ = 0;
  Value scratch_{};
};
