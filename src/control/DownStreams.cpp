/*
 * Lays out one flat table of engine slots per purpose and draws samples from it. Fill must run
 * first: it gives each equipment a block of slots and reserves every engine's start, and Sample
 * then locates a slot through Find and draws from it. The three tables share one layout, so a
 * single first index per equipment serves them all.
 */
#include "control/DownStreams.h"

#include <algorithm>

#include "model/Chamber.h"
#include "model/Equipment.h"
#include "model/ModelData.h"
#include "model/Distribution.h"
#include "model/RandomStream.h"
#include "model/RandomVariable.h"

// The text is part of the key under which Fill reserves each stream, so changing it changes the
// streams asked for.
const char* DownStreams::ScopeOf(Purpose purpose) {
  switch (purpose) {
    case kRepair: return "DownScheduler.MTTR";
    case kFailure: return "DownScheduler.MTTF";
    default: return "DownScheduler.DelayProd";
  }
}

void DownStreams::Fill(ModelData& model, const std::vector<Equipment*>& equipment) {
  int64_t next = 0;
  for (const Equipment* eq : equipment) {
    if (eq == nullptr) continue;
    const size_t id = static_cast<size_t>(std::max(eq->GetId(), 0));
    // Ids skipped over get -1, which Find reads as absent.
    if (first_slot_.size() <= id) first_slot_.resize(id + 1, -1);
    first_slot_[id] = next;
    // An equipment with two chambers takes 6 x 3 = 18 slots, so the next one starts 18 further on.
    next += static_cast<int64_t>(kKinds * (1 + eq->ViewChambers().size()));
  }
  for (int purpose = 0; purpose < kPurposes; ++purpose) {
    const std::string scope = ScopeOf(static_cast<Purpose>(purpose));
    std::vector<Slot>& slots = slots_[purpose];
    slots.clear();
    slots.resize(static_cast<size_t>(next));
    size_t at = 0;
    auto reserve = [&](const std::string& owner) {
      for (int kind = 0; kind < kKinds; ++kind, ++at) {
        Slot& slot = slots[at];
        uint32_t seed = 0;
        slot.saved = model.ReserveRandomStream(scope, owner + "_" + std::to_string(kind), seed);
        slot.engine.Reseed(seed);
      }
    };
    // Must visit equipment and chambers exactly as the counting loop did, null chambers included,
    // or the slots would no longer match first_slot_.
    for (const Equipment* eq : equipment) {
      if (eq == nullptr) continue;
      reserve(eq->GetName() + "|");
      for (const Chamber* chamber : eq->ViewChambers()) {
        reserve(eq->GetName() + "|" + (chamber != nullptr ? chamber->GetName() : std::string()));
      }
    }
  }
}

DownStreams::Slot* DownStreams::Find(Purpose purpose, const Equipment* equipment,
                                     const Chamber* chamber, int kind) {
  if (equipment == nullptr || kind < 0 || kind >= kKinds || purpose < 0 ||
      purpose >= kPurposes) {
    return nullptr;
  }
  const size_t id = static_cast<size_t>(std::max(equipment->GetId(), 0));
  if (id >= first_slot_.size() || first_slot_[id] < 0) return nullptr;
  int64_t owner = 0;
  if (chamber != nullptr) {
    const std::vector<Chamber*>& chambers = equipment->ViewChambers();
    const auto found = std::find(chambers.begin(), chambers.end(), chamber);
    if (found == chambers.end()) return nullptr;
    owner = 1 + (found - chambers.begin());
  }
  // For the second chamber and kind 3, owner is 2 and the index is the equipment's first slot + 2
  // x 6 + 3 = 15.
  const size_t index = static_cast<size_t>(first_slot_[id] + owner * kKinds + kind);
  std::vector<Slot>& slots = slots_[purpose];
  return index < slots.size() ? &slots[index] : nullptr;
}

double DownStreams::Sample(RandomVariable& variable, Purpose purpose,
                           const Equipment* equipment, const Chamber* chamber, int kind) {
  // A constant reads no engine: nothing to rebuild.
  if (variable.GetType() == DIST_CONSTANT) return variable.Sample(spare_);
  Slot* slot = Find(purpose, equipment, chamber, kind);
  if (slot == nullptr) {
    spare_.seed(RandomStream::kDefaultSeed);
    return variable.Sample(spare_);
  }
  // The saved state is loaded at the first draw only; loading it again would rewind the sequence.
  if (slot->saved != nullptr && !slot->engine.IsWhole()) {
    RandomEngine loaded;
    RandomStream::LoadState(loaded, *slot->saved);
    slot->engine.Hold(loaded);
  }
  // All slots share scratch_ and before_, so two draws must not overlap.
  return slot->engine.Sample(variable, scratch_, before_);
}

// Walks the whole table, so its cost grows with the slots reserved, not with the draws made.
size_t DownStreams::CountWhole() const {
  size_t whole = 0;
  for (const std::vector<Slot>& slots : slots_) {
    for (const Slot& slot : slots) whole += slot.engine.IsWhole() ? 1 : 0;
  }
  return whole;
}
