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
#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>

class Equipment;
class EquipmentTime;

class ProcessTimeEntryCache {
 public:
  explicit ProcessTimeEntryCache(const Equipment* equipment) : equipment_(equipment) {}

  // The equipment whose entries these are.
  const Equipment* GetEquipment() const { return equipment_; }
  // True, with entry set (null when there is none), when (step, product) is
  // kept.
  bool Find(int32_t step_id, int32_t product_id, const EquipmentTime*& entry) const {
    if (!slots_) return false;
    const Slot& slot = (*slots_)[SlotOf(step_id, product_id)];
    if (slot.step_id != step_id || slot.product_id != product_id || !slot.used) return false;
    entry = slot.entry;
    return true;
  }
  void Keep(int32_t step_id, int32_t product_id, const EquipmentTime* entry) {
    if (!slots_) slots_ = std::make_unique<std::array<Slot, kSlots>>();
    (*slots_)[SlotOf(step_id, product_id)] = Slot{entry, step_id, product_id, true};
  }

 private:
  static constexpr size_t kSlots = 64;
  struct Slot {
    const EquipmentTime* entry = nullptr;
    int32_t step_id = 0;
    int32_t product_id = 0;
    bool used = false;
  };

  static size_t SlotOf(int32_t step_id, int32_t product_id) {
    // Consecutive steps of a route take consecutive slots; a product moves
    // the run of slots by a large odd stride.
    const auto mixed = static_cast<uint32_t>(step_id) + static_cast<uint32_t>(product_id) * 37u;
    return mixed % kSlots;
  }

  const Equipment* equipment_;
  std::unique_ptr<std::array<Slot, kSlots>> slots_;  // made on first Keep
};
