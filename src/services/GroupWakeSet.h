#pragma once
// The tools of one equipment group that its wake-up keeps by their marks
// (MachineStates), so that a wake-up looks at the tools that may act and not
// at every tool of the group. A tool is known by its rank, its place in the
// group's own order. The awake ones are listed: each is listed once from the
// moment its mark turns awake until a wake-up, finding its mark no longer
// awake, takes it off. The waiting ones are a bit each, in rank order, so
// that the next waiting tool after a rank is a scan over a few words. Quiet
// tools are in neither: something must wake them first.
#include <bit>
#include <cstddef>
#include <cstdint>
#include <vector>

class GroupWakeSet {
 public:
  static constexpr uint32_t kNone = UINT32_MAX;

  // Ranks 0 to members - 1, none listed, none waiting.
  void Reset(uint32_t members) {
    awake_.clear();
    listed_.assign(members, 0);
    waiting_.assign((static_cast<size_t>(members) + 63) / 64, 0);
  }
  uint32_t Size() const { return static_cast<uint32_t>(listed_.size()); }

  // The tool's mark turned awake.
  void ListAwake(uint32_t rank) {
    if (rank >= listed_.size() || listed_[rank] != 0) return;
    listed_[rank] = 1;
    awake_.push_back(rank);
  }
  // The listed ranks, in the order they were listed; a wake-up takes off
  // those it found no longer awake (Unlist) and keeps the rest.
  std::vector<uint32_t>& Awake() { return awake_; }
  void Unlist(uint32_t rank) {
    if (rank < listed_.size()) listed_[rank] = 0;
  }

  void SetWaiting(uint32_t rank, bool on) {
    if (rank >= listed_.size()) return;
    const uint64_t bit = uint64_t{1} << (rank % 64);
    if (on) {
      waiting_[rank / 64] |= bit;
    } else {
      waiting_[rank / 64] &= ~bit;
    }
  }
  bool IsWaiting(uint32_t rank) const {
    return rank < listed_.size() && ((waiting_[rank / 64] >> (rank % 64)) & 1) != 0;
  }
  const std::vector<uint64_t>& WaitingBits() const { return waiting_; }

  // The first set bit at or after from in bits, kNone when there is none.
  static uint32_t NextBit(const std::vector<uint64_t>& bits, uint32_t from) {
    size_t word = from / 64;
    if (word >= bits.size()) return kNone;
    uint64_t rest = bits[word] & (~uint64_t{0} << (from % 64));
    while (rest == 0) {
      if (++word >= bits.size()) return kNone;
      rest = bits[word];
    }
    return static_cast<uint32_t>(word * 64 + static_cast<size_t>(std::countr_zero(rest)));
  }

 private:
  std::vector<uint32_t> awake_;
  std::vector<uint8_t> listed_;
  std::vector<uint64_t> waiting_;
};
