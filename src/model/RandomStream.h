#pragma once
// One pseudo-random engine owned by the object that draws from it. Every
// equipment record, equipment model, group, the lot release, the schedulers
// and the manufacturing manager (per route and decision kind) hold their own
// streams, so an owner's sequence of draws depends only on its own stream and
// on the order in which the streams were created.
//
// An owner keeps a RandomStream as a member and attaches it once while the
// simulation is built:
//
//   stream_.Attach(*ModelData::GetInstance(), "Equipment", GetName());
//   double minutes = variable->Sample(stream_);
//
// Attaching asks the model store for the starting state of (scope, name): a
// saved state when one is stored, otherwise a seed drawn from the model's
// master engine (one master output per attach, so two owners with the same
// scope and name still get different seeds). An empty scope stands for
// "Global".
//
// A seeded stream builds its engine's state (2.5 KB) only at its first draw: many
// owners (an equipment's travel stream, most down streams) never draw, and
// their engines would hold a good part of the run's memory. The draws are
// the same as from an engine seeded at attaching.
#include <cstdint>
#include <memory>
#include <string>

#include "model/RandomEngine.h"

class ModelData;

class RandomStream {
 public:
  // The generator's own default seed; every stream starts from it until it
  // is attached.
  static constexpr uint32_t kDefaultSeed = 5489u;
  // Words of engine state in a saved state text.
  static constexpr int kStateWords = static_cast<int>(RandomEngine::state_size);

  RandomStream() = default;

  // Gives the stream its starting state (ModelData::GetRandomStream) and
  // remembers its key. True when a saved state was loaded, false when the
  // engine was seeded from the master engine.
  bool Attach(ModelData& model, const std::string& scope, const std::string& name);

  // The engine that the distributions sample from.
  RandomEngine& GetEngine() {
    if (!engine_.HasState()) Build();
    return engine_;
  }
  const std::string& GetScope() const { return scope_; }
  const std::string& GetName() const { return name_; }

  // Also usable directly as a uniform random bit generator.
  using result_type = RandomEngine::result_type;
  static constexpr result_type min() { return RandomEngine::min(); }
  static constexpr result_type max() { return RandomEngine::max(); }
  result_type operator()() { return GetEngine()(); }

  // Standard seeding: word 0 is the seed, word i = 1812433253 x (word i-1
  // XOR (word i-1 >> 30)) + i.
  static void Seed(RandomEngine& engine, uint32_t seed) { engine.seed(seed); }
  // Puts the first 624 unsigned 32-bit numbers of the text (separated by
  // white space) into state words 0 to 623, so that the next output begins a
  // new twist of these words; text after them is ignored. Throws
  // std::invalid_argument("input stream corrupted") when the text ends, or
  // holds something that is not such a number, before 624 words are read;
  // the engine is then unchanged.
  static void LoadState(RandomEngine& engine, const std::string& text);
  // The 624 state words as LoadState reads them; meaningful right after
  // seeding or loading, before the first output.
  static std::string SaveState(const RandomEngine& engine);

 private:
  void Build() { engine_.seed(seed_); }

  RandomEngine engine_{RandomEngine::NoState{}};  // no state until the first draw
  uint32_t seed_ = kDefaultSeed;
  std::string scope_;
  std::string name_;
};
