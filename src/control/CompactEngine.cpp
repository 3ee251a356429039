#include "control/CompactEngine.h"

#include "model/RandomVariable.h"

void CompactEngine::Reseed(uint32_t seed) {
  whole_.reset();
  seed_ = seed;
  taken_ = 0;
}

void CompactEngine::Hold(const RandomEngine& engine) {
  whole_ = std::make_unique<RandomEngine>(engine);
}

double CompactEngine::Sample(RandomVariable& variable, RandomEngine& scratch,
                             RandomEngine& before) {
  if (whole_) return variable.Sample(*whole_);
  scratch.seed(seed_);
  if (taken_ > 0) scratch.discard(taken_);
  before = scratch;
  const double value = variable.Sample(scratch);
  // The sample took as many outputs as the copy must make to reach the same
  // state: a rejection sample may take more than two, a constant none.
  uint32_t taken = 0;
  while (!(before == scratch)) {
    before();
    ++taken;
  }
  taken_ += taken;
  if (taken_ >= RandomEngine::state_size) Hold(scratch);
  return value;
}
