/*
 * Seeds, copies, compares and advances the twister's block of 624 words. Seeding and loading leave
 * the position at the end, so the next output calls Twist, which renews the whole block in place
 * and restarts reading at word 0.
 */
#include "model/RandomEngine.h"

#include <algorithm>

namespace {
constexpr size_t kN = RandomEngine::state_size;
constexpr size_t kM = 397;
constexpr uint32_t kUpper = 0x80000000u;
constexpr uint32_t kLower = 0x7FFFFFFFu;
constexpr uint32_t kMatrix = 0x9908B0DFu;

// Joins the top bit of one word to the low 31 bits of the next.
inline uint32_t Mix(uint32_t high, uint32_t low, uint32_t far) {
  const uint32_t y = (high & kUpper) | (low & kLower);
  return far ^ (y >> 1) ^ ((y & 1u) != 0 ? kMatrix : 0u);
}
}  // namespace

RandomEngine::RandomEngine(const RandomEngine& other) : position_(other.position_) {
  if (other.words_ != nullptr) {
    Allocate();
    std::copy_n(other.words_.get(), kN, words_.get());
  }
}

RandomEngine& RandomEngine::operator=(const RandomEngine& other) {
  if (this == &other) return *this;
  if (other.words_ == nullptr) {
    words_.reset();
  } else {
    // An existing block is reused, since its size never varies.
    if (words_ == nullptr) Allocate();
    std::copy_n(other.words_.get(), kN, words_.get());
  }
  position_ = other.position_;
  return *this;
}

void RandomEngine::Allocate() { words_ = std::make_unique<uint32_t[]>(kN); }

void RandomEngine::seed(result_type seed) {
  if (words_ == nullptr) Allocate();
  uint32_t* x = words_.get();
  x[0] = static_cast<uint32_t>(seed);
  for (size_t i = 1; i < kN; ++i) {
    x[i] = 1812433253u * (x[i - 1] ^ (x[i - 1] >> 30)) + static_cast<uint32_t>(i);
  }
  position_ = kN;
}

void RandomEngine::SetWords(const uint32_t* words, size_t position) {
  if (words_ == nullptr) Allocate();
  std::copy_n(words, kN, words_.get());
  position_ = static_cast<uint32_t>(std::min(position, kN));
}

void RandomEngine::Twist() {
  uint32_t* x = words_.get();
  size_t i = 0;
  // Stops at 227, where i + 397 would reach 624.
  for (; i < kN - kM; ++i) x[i] = Mix(x[i], x[i + 1], x[i + kM]);
  // The far word wraps round: at i = 227 it is word 0, already renewed, as the recurrence
  // requires.
  for (; i < kN - 1; ++i) x[i] = Mix(x[i], x[i + 1], x[i + kM - kN]);
  x[kN - 1] = Mix(x[kN - 1], x[0], x[kM - 1]);
  position_ = 0;
}

bool operator==(const RandomEngine& a, const RandomEngine& b) {
  if (a.position_ != b.position_) return false;
  // Two engines without words are equal; one with and one without are not.
  if (a.words_ == nullptr || b.words_ == nullptr) return a.words_ == b.words_;
  return std::equal(a.words_.get(), a.words_.get() + kN, b.words_.get());
}
