#pragma once
// The model's pseudo-random engine: the 32-bit Mersenne twister of period
// 2^19937 - 1, whose outputs for a seed are those of std::mt19937.
//
// Its state words live in a block of their own (2.5 KB, 32 bits a word) and
// the read position sits beside the pointer to them, so an owner that keeps
// the engine as a member reads its position from its own record: a draw from
// a stream untouched for a while waits for the line of the next word only,
// not for a position line at the far end of the state first.
//
// An engine made with NoState holds no words until it is seeded or assigned;
// drawing from it is not allowed.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <random>

class RandomEngine {
 public:
  using result_type = std::mt19937::result_type;
  static constexpr size_t state_size = 624;
  static constexpr result_type default_seed = 5489u;
  static constexpr result_type min() { return 0; }
  static constexpr result_type max() { return 0xFFFFFFFFu; }

  struct NoState {};

  RandomEngine() : RandomEngine(default_seed) {}
  explicit RandomEngine(result_type seed) { this->seed(seed); }
  explicit RandomEngine(NoState) {}
  RandomEngine(const RandomEngine& other);
  RandomEngine& operator=(const RandomEngine& other);
  RandomEngine(RandomEngine&& other) noexcept = default;
  RandomEngine& operator=(RandomEngine&& other) noexcept = default;
  ~RandomEngine() = default;

  // Standard seeding: word 0 is the seed, word i = 1812433253 x (word i-1
  // XOR (word i-1 >> 30)) + i; the first output twists them.
  void seed(result_type seed);
  // Takes the 624 words as the whole state, read from `position` on: at
  // state_size (the default) the first output twists them.
  void SetWords(const uint32_t* words, size_t position = state_size);
  // The state words; right after seeding or SetWords, the words given.
  const uint32_t* Words() const { return words_.get(); }
  bool HasState() const { return words_ != nullptr; }

  result_type operator()() {
    if (position_ >= state_size) Twist();
    uint32_t z = words_[position_++];
    z ^= z >> 11;
    z ^= (z << 7) & 0x9D2C5680u;
    z ^= (z << 15) & 0xEFC60000u;
    z ^= z >> 18;
    return z;
  }
  void discard(unsigned long long count) {
    for (; count > 0; --count) (*this)();
  }

  // Same words and same position: the same outputs from here on.
  friend bool operator==(const RandomEngine& a, const RandomEngine& b);
  friend bool operator!=(const RandomEngine& a, const RandomEngine& b) { return !(a == b); }

 private:
  void Twist();
  void Allocate();

  std::unique_ptr<uint32_t[]> words_;
  uint32_t position_ = state_size;
};
