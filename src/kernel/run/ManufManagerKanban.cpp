// Kanban slots of the manufacturing manager, counted by kanban name.
#include <algorithm>
#include <cstdint>
#include <limits>
#include <string>

#include "kernel/Console.h"
#include "kernel/RunStop.h"
#include "kernel/run/ManufManager.h"
#include "model/Kanban.h"
#include "model/Lot.h"
#include "model/ModelData.h"
#include "stats/TraceManager.h"

namespace {

// Keeps two numbers per kanban name, the slots still free and the capacity in force. A check only
// reads the free count and records the answer on the lot; taking and giving back a slot are
// separate calls that move the count by one. A capacity change shifts the free count by the same
// difference, so the slots in use stay counted. A consume or release that does not fit the count
// prints a line and the run goes on, while an unknown name there stops it.
int LotIdOf(const Lot* lot) { return lot ? lot->GetId() : -1; }

std::string KanbanLine(const char* operation, const Lot* lot, const std::string& name,
                       const char* outcome) {
  return std::string(operation) + " " + std::to_string(LotIdOf(lot)) + "," + name + outcome;
}

int32_t ClampToInt32(int64_t value) {
  return static_cast<int32_t>(std::clamp<int64_t>(value, std::numeric_limits<int32_t>::min(),
                                                  std::numeric_limits<int32_t>::max()));
}

}  // namespace

void ManufManager::ConsumeKanban(const Lot* lot, const Kanban* kanban) {
  if (kanban == nullptr) return;
  const auto free = kanban_free_.find(kanban->GetName());
  if (free == kanban_free_.end()) {
    // Must not return, since the lines below read through the iterator.
    failureStop(KanbanLine("ConsumeKanban", lot, kanban->GetName(), " is unknown. \n"));
  }
  if (free->second >= 1) {
    --free->second;
    return;
  }
  free->second = 0;
  consoleWrite(KanbanLine("ConsumeKanban", lot, kanban->GetName(),
                          " failed. All kanban slots occupied.\n"));
  TraceManager::GetInstance().ClearTrace();
}

void ManufManager::ReleaseKanban(const Lot* lot, const Kanban* kanban) {
  if (kanban == nullptr) return;
  const auto free = kanban_free_.find(kanban->GetName());
  if (free == kanban_free_.end()) {
    failureStop(KanbanLine("ReleaseKanban", lot, kanban->GetName(), " is unknown. \n"));
  }
  const auto capacity = kanban_capacity_.find(kanban->GetName());
  // Without a recorded capacity the limit is 0, so a release cannot create a slot.
  const int32_t limit = capacity == kanban_capacity_.end() ? 0 : capacity->second;
  if (free->second < limit) {
    ++free->second;
    return;
  }
  // More releases than consumes: every slot is free. The bound is the
  // capacity in force, which a run-time change may have moved away from
  // the model's maximum; resetting to the model's value would lose slots
  // or create slots beyond the limit for the rest of the run.
  free->second = limit;
  consoleWrite(KanbanLine("ReleaseKanban", lot, kanban->GetName(),
                          " failed. No kanban slot is occupied.\n"));
  TraceManager::GetInstance().ClearTrace();
}

int32_t ManufManager::GetKanbanFreeSlots(const std::string& name) const {
  const auto it = kanban_free_.find(name);
  // An unknown name reads as unlimited here, whereas the check and the consume stop the run on it.
  return it == kanban_free_.end() ? std::numeric_limits<int32_t>::max() : it->second;
}

void ManufManager::SetKanbanCapacity(const Kanban* kanban, int32_t capacity) {
  if (kanban == nullptr) return;
  // A name seen for the first time starts at capacity 0 and, below, at 0 free slots.
  int32_t& old = kanban_capacity_[kanban->GetName()];
  if (capacity == old) return;
  int32_t& free = kanban_free_[kanban->GetName()];
  // May go negative: capacity 5 with 1 free, cut to 2, gives 1 + 2 - 5 = -2, and three releases
  // must follow before a slot is free again. The sum is 64-bit so that it cannot overflow before
  // the clamp.
  free = ClampToInt32(int64_t{free} + capacity - old);
  old = capacity;
}

bool ManufManager::CheckKanbanAvailable(Lot* lot) {
  if (lot == nullptr) return true;
  bool available = true;
  if (ModelData::GetInstance()->GetOption(OPTION_KANBAN)) {
    for (const std::string& name : lot->ViewWaitingKanbans()) {
      // A kanban the lot is already in needs no further free slot.
      if (lot->IsInKanban(name)) continue;
      const auto free = kanban_free_.find(name);
      if (free == kanban_free_.end()) failureStop("kanban not found" + name + "\n");
      if (free->second <= 0) {
        available = false;
        break;
      }
    }
  }
  // Also set to 1 when the kanban option is off.
  lot->SetKanbanState(available ? 1 : 0);
  return available;
}
