/*
 * Keeps, per kanban name, a count of free slots and the capacity in force, in two vectors indexed
 * by the slot number that slots_ hands out. Filling creates the slots; consuming and releasing
 * then move the free count by one, and a capacity change shifts it by the difference. The
 * availability check only reads the counts and stores its answer in the lot: it reserves nothing,
 * so a slot is taken only by a consume.
 */
#include "services/KanbanSlots.h"

#include <algorithm>
#include <limits>

#include "kernel/Console.h"
#include "kernel/RunStop.h"
#include "model/Kanban.h"
#include "model/Lot.h"
#include "model/ModelData.h"
#include "stats/TraceManager.h"
#include "model/RecordId.h"

namespace {


std::string KanbanLine(const char* operation, const Lot* lot, const std::string& name,
                       const char* outcome) {
  return std::string(operation) + " " + std::to_string(IdOrNone(lot)) + "," + name + outcome;
}

int32_t ClampToInt32(int64_t value) {
  return static_cast<int32_t>(std::clamp<int64_t>(value, std::numeric_limits<int32_t>::min(),
                                                  std::numeric_limits<int32_t>::max()));
}

}  // namespace

// Both vectors grow only when the name is new, which keeps them in step with the slot numbers. A
// further record of a known name gets the existing slot and its capacity is ignored.
int32_t KanbanSlots::AddSlot(const Kanban* kanban, int32_t capacity) {
  const auto [slot, added] = slots_.Add(kanban);
  if (added) {
    free_.push_back(capacity);
    capacity_.push_back(capacity);
  }
  return slot;
}

void KanbanSlots::Fill(const std::vector<Kanban*>& kanbans) {
  for (const Kanban* kanban : kanbans) {
    if (kanban != nullptr) AddSlot(kanban, kanban->GetMaxLots());
  }
}

void KanbanSlots::ConsumeKanban(const Lot* lot, const Kanban* kanban) {
  if (kanban == nullptr) return;
  const int32_t slot = slots_.Find(kanban);
  // The lines below rely on failureStop not returning: a slot of -1 cast to size_t would index far
  // outside the vector.
  if (slot < 0) failureStop(KanbanLine("ConsumeKanban", lot, kanban->GetName(), " is unknown. \n"));
  int32_t& free = free_[static_cast<size_t>(slot)];
  if (free >= 1) {
    --free;
    return;
  }
  free = 0;
  consoleWrite(KanbanLine("ConsumeKanban", lot, kanban->GetName(),
                          " failed. All kanban slots occupied.\n"));
  TraceManager::GetInstance().ClearTrace();
}

void KanbanSlots::ReleaseKanban(const Lot* lot, const Kanban* kanban) {
  if (kanban == nullptr) return;
  const int32_t slot = slots_.Find(kanban);
  if (slot < 0) failureStop(KanbanLine("ReleaseKanban", lot, kanban->GetName(), " is unknown. \n"));
  int32_t& free = free_[static_cast<size_t>(slot)];
  const int32_t limit = capacity_[static_cast<size_t>(slot)];
  if (free < limit) {
    ++free;
    return;
  }
  // More releases than consumes: every slot is free. The bound is the
  // capacity in force, which a run-time change may have moved away from
  // the model's maximum; resetting to the model's value would lose slots
  // or create slots beyond the limit for the rest of the run.
  free = limit;
  consoleWrite(KanbanLine("ReleaseKanban", lot, kanban->GetName(),
                          " failed. No kanban slot is occupied.\n"));
  TraceManager::GetInstance().ClearTrace();
}

int32_t KanbanSlots::GetKanbanFreeSlots(const Kanban* kanban) const {
  const int32_t slot = kanban != nullptr ? slots_.Find(kanban) : -1;
  // An unknown kanban reads as unlimited here, whereas consuming or releasing it stops the run.
  return slot < 0 ? std::numeric_limits<int32_t>::max() : free_[static_cast<size_t>(slot)];
}

int32_t KanbanSlots::GetKanbanFreeSlots(const std::string& name) const {
  const int32_t slot = slots_.Find(name);
  return slot < 0 ? std::numeric_limits<int32_t>::max() : free_[static_cast<size_t>(slot)];
}

int32_t KanbanSlots::GetKanbanFree(const std::string& name) const {
  const int32_t slot = slots_.Find(name);
  return slot < 0 ? -1 : free_[static_cast<size_t>(slot)];
}

int32_t KanbanSlots::GetKanbanCapacity(const std::string& name) const {
  const int32_t slot = slots_.Find(name);
  return slot < 0 ? -1 : capacity_[static_cast<size_t>(slot)];
}

void KanbanSlots::SetKanbanCapacity(const Kanban* kanban, int32_t capacity) {
  if (kanban == nullptr) return;
  int32_t slot = slots_.Find(kanban);
  // A kanban without slot starts with no slots at all, so the whole new
  // capacity becomes free.
  if (slot < 0) slot = AddSlot(kanban, 0);
  // The references are taken after AddSlot, whose push_back may reallocate the vectors.
  int32_t& old = capacity_[static_cast<size_t>(slot)];
  if (capacity == old) return;
  int32_t& free = free_[static_cast<size_t>(slot)];
  // With capacity 5 and 1 free, a cut to 2 gives 1 + 2 - 5 = -2, so three releases must follow
  // before a slot is free again. The sum is made in 64 bits so that it cannot overflow before the
  // clamp.
  free = ClampToInt32(int64_t{free} + capacity - old);
  old = capacity;
}

bool KanbanSlots::CheckKanbanAvailable(Lot* lot) {
  if (lot == nullptr) return true;
  bool available = true;
  if (model_.GetOption(OPTION_KANBAN)) {
    for (const Kanban* kanban : lot->ViewWaitingKanbans()) {
      // A lot already inside holds its slot, so a full kanban must not block it.
      if (lot->IsInKanban(kanban->GetName())) continue;
      const int32_t slot = slots_.Find(kanban);
      if (slot < 0) failureStop("kanban not found" + kanban->GetName() + "\n");
      // Not == 0, since a capacity cut can leave the count negative.
      if (free_[static_cast<size_t>(slot)] <= 0) {
        available = false;
        break;
      }
    }
  }
  lot->SetKanbanState(available ? 1 : 0);
  return available;
}
