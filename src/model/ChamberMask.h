#pragma once
// A set of chambers of one cluster tool, named by their positions 1 to 18.
//
// Kept as the low 18 bits of a word: position p is bit 18 - p, so that the
// word equals the 18-character text ('1' = in the set, character i for
// position i + 1) read as a binary number with its first character most
// significant. Position 1 is worth 131072, position 18 is worth 1, all
// eighteen 262143. Masks are built and compared as words; the text is made
// only where an event or a record carries it.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

class ChamberMask {
 public:
  static constexpr int kPositions = 18;
  static constexpr uint32_t kAllBits = (1u << kPositions) - 1;
  // Characters of the text form, and the size of a field that holds it with
  // its terminating zero.
  static constexpr size_t kTextSize = kPositions + 1;

  constexpr ChamberMask() = default;
  // Bits above the 18 positions are dropped.
  constexpr explicit ChamberMask(uint32_t bits) : bits_(bits & kAllBits) {}

  // The first 18 characters of the text; any character other than '1', and
  // a missing one, is not in the set.
  static ChamberMask FromText(std::string_view text);

  static constexpr bool IsPosition(int position) {
    return position >= 1 && position <= kPositions;
  }
  // The bit of a position; 0 for a position outside 1 to 18.
  static constexpr uint32_t BitOf(int position) {
    return IsPosition(position) ? 1u << (kPositions - position) : 0u;
  }

  constexpr uint32_t Bits() const { return bits_; }
  constexpr bool IsEmpty() const { return bits_ == 0; }
  constexpr bool Has(int position) const { return (bits_ & BitOf(position)) != 0; }
  // Positions outside 1 to 18 change nothing.
  constexpr void Add(int position) { bits_ |= BitOf(position); }
  constexpr void Remove(int position) { bits_ &= ~BitOf(position); }

  // Exactly 18 characters of '0' and '1'.
  std::string ToText() const;
  // The same into a field of at least kTextSize characters, zero-terminated.
  void WriteText(char* out) const;

  friend constexpr bool operator==(ChamberMask a, ChamberMask b) { return a.bits_ == b.bits_; }
  friend constexpr ChamberMask operator|(ChamberMask a, ChamberMask b) {
    return ChamberMask(a.bits_ | b.bits_);
  }
  friend constexpr ChamberMask operator&(ChamberMask a, ChamberMask b) {
    return ChamberMask(a.bits_ & b.bits_);
  }
  // The chambers of a that are not in b.
  friend constexpr ChamberMask operator-(ChamberMask a, ChamberMask b) {
    return ChamberMask(a.bits_ & ~b.bits_);
  }

 private:
  uint32_t bits_ = 0;
};

// The value of a mask text of any length n: character i ('1') is worth 2 to
// the power n - i - 1. For an 18-character text this is
// ChamberMask::FromText(text).Bits().
int ChamberMaskToInt(const std::string& text);
