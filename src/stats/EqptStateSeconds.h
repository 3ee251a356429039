#pragma once
// Seconds per state code for a fixed set of codes, named when the table is
// made: the down states of an equipment, every state of a chamber. Each
// utilisation point and each chamber row walks the whole set, so the
// seconds lie in one short array by code instead of a node per code.
#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <stdexcept>

class EqptStateSeconds {
 public:
  // Codes from 0 to CODE_LIMIT - 1; any other code is never kept.
  static constexpr int32_t CODE_LIMIT = 10;

  EqptStateSeconds(std::initializer_list<int32_t> codes) {
    for (int32_t code : codes) {
      if (InRange(code)) kept_ |= static_cast<uint16_t>(1u << code);
    }
  }

  // Null for a code the table does not keep.
  int64_t* Find(int32_t code) { return Kept(code) ? &seconds_[Slot(code)] : nullptr; }
  // Throws std::out_of_range for a code the table does not keep.
  int64_t& at(int32_t code) {
    if (!Kept(code)) throw std::out_of_range("EqptStateSeconds: state code not kept");
    return seconds_[Slot(code)];
  }
  int64_t at(int32_t code) const { return const_cast<EqptStateSeconds*>(this)->at(code); }
  size_t size() const { return static_cast<size_t>(std::popcount(kept_)); }

  // visit(code, seconds) for every kept code in ascending order; seconds is
  // the table's own value.
  template <typename Visit>
  void ForEach(Visit visit) {
    for (uint32_t left = kept_; left != 0; left &= left - 1) {
      const int32_t code = std::countr_zero(left);
      visit(code, seconds_[Slot(code)]);
    }
  }

 private:
  static bool InRange(int32_t code) { return code >= 0 && code < CODE_LIMIT; }
  static size_t Slot(int32_t code) { return static_cast<size_t>(code); }
  bool Kept(int32_t code) const { return InRange(code) && ((kept_ >> code) & 1u) != 0; }

  uint16_t kept_ = 0;
  std::array<int64_t, CODE_LIMIT> seconds_{};
};
