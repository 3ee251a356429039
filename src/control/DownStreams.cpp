#include "control/DownStreams.h"

#include <algorithm>

#include "model/Chamber.h"
#include "model/Equipment.h"
#include "model/ModelData.h"
#include "model/RandomStream.h"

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
    if (first_slot_.size() <= id) first_slot_.resize(id + 1, -1);
    first_slot_[id] = next;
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
        slot.saved = model.ReserveRandomStream(scope, owner + "_" + std::to_string(kind), slot.seed);
      }
    };
    for (const Equipment* eq : equipment) {
      if (eq == nullptr) continue;
      reserve(eq->GetName() + "|");
      for (const Chamber* chamber : eq->ViewChambers()) {
        reserve(eq->GetName() + "|" + (chamber != nullptr ? chamber->GetName() : std::string()));
      }
    }
  }
}

std::mt19937& DownStreams::Engine(Purpose purpose, const Equipment* equipment,
                                  const Chamber* chamber, int kind) {
  auto spare = [this]() -> std::mt19937& {
    spare_.seed(RandomStream::kDefaultSeed);
    return spare_;
  };
  if (equipment == nullptr || kind < 0 || kind >= kKinds || purpose < 0 ||
      purpose >= kPurposes) {
    return spare();
  }
  const size_t id = static_cast<size_t>(std::max(equipment->GetId(), 0));
  if (id >= first_slot_.size() || first_slot_[id] < 0) return spare();
  int64_t owner = 0;
  if (chamber != nullptr) {
    const std::vector<Chamber*>& chambers = equipment->ViewChambers();
    const auto found = std::find(chambers.begin(), chambers.end(), chamber);
    if (found == chambers.end()) return spare();
    owner = 1 + (found - chambers.begin());
  }
  const size_t index = static_cast<size_t>(first_slot_[id] + owner * kKinds + kind);
  std::vector<Slot>& slots = slots_[purpose];
  if (index >= slots.size()) return spare();
  Slot& slot = slots[index];
  if (!slot.engine) {
    slot.engine = std::make_unique<std::mt19937>(slot.seed);
    if (slot.saved != nullptr) RandomStream::LoadState(*slot.engine, *slot.saved);
    ++built_;
  }
  return *slot.engine;
}
