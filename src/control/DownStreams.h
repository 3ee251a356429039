#pragma once
// The random engines of the down planning: for each purpose (repair times,
// times to failure, production delays), each equipment and each of its
// chambers, one engine per down kind 0 to 5.
//
// There are tens of thousands of them and most never draw, so each engine's
// start (a saved state or a seed of the model's master engine) is reserved
// when the table is filled, in a fixed order, and the engine is made only
// when a draw needs it: the sequences are those of engines built up front.
//
// Even the engines that draw take only a few outputs each (a failure chain
// draws once a failure), so a seeded engine is a CompactEngine: its seed
// and the count of outputs taken, rebuilt in one shared engine at each draw.
#include <cstdint>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "control/CompactEngine.h"

class Chamber;
class Equipment;
class ModelData;
class RandomVariable;

class DownStreams {
 public:
  enum Purpose { kRepair = 0, kFailure = 1, kDelay = 2 };
  static constexpr int kPurposes = 3;
  static constexpr int kKinds = 6;
  // The scopes of the three purposes.
  static const char* ScopeOf(Purpose purpose);

  // Reserves, purpose by purpose and equipment by equipment in model order,
  // the engines of the equipment itself (chamber name empty) and then of
  // each chamber, kinds 0 to 5; each is named "<equipment>|<chamber>_<kind>".
  void Fill(ModelData& model, const std::vector<Equipment*>& equipment);

  // One sample of variable from the engine of (purpose, equipment, chamber
  // or null, kind). A kind outside 0 to 5, or an equipment or chamber the
  // table was not filled with, draws from a spare engine that starts from
  // the default seed each time. A constant takes nothing from any engine.
  double Sample(RandomVariable& variable, Purpose purpose, const Equipment* equipment,
                const Chamber* chamber, int kind);

  // Engines held whole (the others are a seed and a count).
  size_t CountWhole() const;

 private:
  struct Slot {
    const std::string* saved = nullptr;  // the stored state, else the seed
    CompactEngine engine;
  };
  // The slot of (purpose, equipment, chamber, kind); null when there is none.
  Slot* Find(Purpose purpose, const Equipment* equipment, const Chamber* chamber, int kind);

  // Per equipment id: the index of its first slot (its own engines), then
  // kKinds slots per chamber in the equipment's chamber order; -1 when absent.
  std::vector<int64_t> first_slot_;
  std::vector<Slot> slots_[kPurposes];
  RandomEngine spare_;
  // The engines every CompactEngine is rebuilt in.
  RandomEngine scratch_;
  RandomEngine before_;
};
