#pragma once
// The process-time entries one equipment has looked up, by the lot's step and
// product. Finding an entry walks up to three nested maps of the step's
// tables, and of the default step's when the step's own yield none; every
// lot start and schedule asks again for the few (step, product) an equipment
// works on. The tables are filled at load and the answer depends on nothing
// else, so an answer once found (a missing entry too) holds for the run.
//
// Direct-mapped: a slot keeps the last (step, product) that fell on it, and
// a later one of the same slot replaces it; a miss only costs the look-up.
// A slot is one cache line holding, beside its key, what a full lot's draw
// reads of the entry (EquipmentTime::Draw), so a kept entry costs one line;
// the price is 4 KB of slots a tool instead of 1.5 KB.
#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>

#include "model/EquipmentTime.h"

class Equipment;

class ProcessTimeEntryCache {
 public:
  explicit ProcessTimeEntryCache(const Equipment* equipment) : equipment_(equipment) {}

  // The equipment whose entries these are.
  const Equipment* GetEquipment() const { return equipment_; }
  // The kept draw of (step, product) (its entry null when there is none),
  // or null when (step, product) is not kept.
  const EquipmentTime::Draw* Find(int32_t step_id, int32_t product_id) const {
    if (!slots_) return nullptr;
    const Slot& slot = (*slots_)[SlotOf(step_id, product_id)];
    if (slot.step_id != step_id || slot.product_id != product_id || !slot.used) return nullptr;
    return &slot.draw;
  }
  const EquipmentTime::Draw& Keep(int32_t step_id, int32_t product_id,
                                  const EquipmentTime* entry) {
    if (!slots_) slots_ = std::make_unique<std::array<Slot, kSlots>>();
    Slot& slot = (*slots_)[SlotOf(step_id, product_id)];
    slot = Slot{step_id, product_id, true, EquipmentTime::Draw(entry)};
    return slot.draw;
  }

 private:
  static constexpr size_t kSlots = 64;
  struct alignas(64) Slot {
    int32_t step_id = 0;
    int32_t product_id = 0;
    bool used = false;
    EquipmentTime::Draw draw;
  };
  static_assert(sizeof(Slot) == 64, "a slot is one cache line");

  static size_t SlotOf(int32_t step_id, int32_t product_id) {
    // Consecutive steps of a route take consecutive slots; a product moves
    // the run of slots by a large odd stride.
    const auto mixed = static_cast<uint32_t>(step_id) + static_cast<uint32_t>(product_id) * 37u;
    return mixed % kSlots;
  }

  const Equipment* equipment_;
  std::unique_ptr<std::array<Slot, kSlots>> slots_;  // made on first Keep
};
