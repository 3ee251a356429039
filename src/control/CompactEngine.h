#pragma once
// A random engine that starts from a seed and draws rarely, held in 16
// bytes instead of an engine's 2.5 KB: as its seed and the count of outputs
// taken. A draw rebuilds the engine in a scratch engine the caller lends
// (the seeding and its first twist, a few microseconds), samples and counts
// what the sample took. Once its first 624 outputs are used up, rebuilding
// would cost a twist per block, so the engine is then held whole.
//
// The samples are those of an engine seeded with the seed and drawn from
// ever since; the scratch engines may be shared by any number of these.
#include <cstdint>
#include <memory>

#include "model/RandomEngine.h"

class RandomVariable;

class CompactEngine {
 public:
  CompactEngine() = default;
  explicit CompactEngine(uint32_t seed) : seed_(seed) {}

  // Starts over from the seed.
  void Reseed(uint32_t seed);
  // From now on the engine is this one, held whole (a saved state).
  void Hold(const RandomEngine& engine);

  // One sample of variable. scratch and before are any two engines; their
  // states are overwritten.
  double Sample(RandomVariable& variable, RandomEngine& scratch, RandomEngine& before);

  bool IsWhole() const { return whole_ != nullptr; }
  // Outputs taken while the engine was kept as its seed.
  uint32_t Taken() const { return taken_; }

 private:
  std::unique_ptr<RandomEngine> whole_;
  uint32_t seed_ = 0;
  uint32_t taken_ = 0;
};
