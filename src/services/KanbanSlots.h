#pragma once
// The free slots of every kanban. Kanban records of one name share one
// counter (a slot); the records are resolved to their slot once, by id, when
// the table is filled, so that consuming, releasing and the availability
// check of a lot's waited kanbans never hash a name. Callers that only have
// a name (the agent) look the name up.
#include <cstdint>
#include <string>
#include <vector>

#include "model/KanbanNameSlots.h"

class Kanban;
class Lot;
class ModelData;

class KanbanSlots {
 public:
  explicit KanbanSlots(const ModelData& model) : model_(model) {}

  // One slot per kanban name of the model, free count and capacity at the
  // first record's maximum.
  void Fill(const std::vector<Kanban*>& kanbans);

  // Takes a slot; with none free prints "ConsumeKanban <lot id>,<name>
  // failed. All kanban slots occupied.", keeps 0 free and goes on. A kanban
  // the table does not have prints "ConsumeKanban <lot id>,<name> is
  // unknown. " and stops the run (the same for ReleaseKanban).
  void ConsumeKanban(const Lot* lot, const Kanban* kanban);
  // Gives a slot back; with every slot free already prints "ReleaseKanban
  // <lot id>,<name> failed. No kanban slot is occupied.", keeps the free
  // count at the kanban's current capacity and goes on.
  void ReleaseKanban(const Lot* lot, const Kanban* kanban);
  // 2147483647 for a kanban or name without slot.
  int32_t GetKanbanFreeSlots(const Kanban* kanban) const;
  int32_t GetKanbanFreeSlots(const std::string& name) const;
  // The free slots and the capacity; -1 for a name without slot.
  int32_t GetKanbanFree(const std::string& name) const;
  int32_t GetKanbanCapacity(const std::string& name) const;
  // Moves the free count by the change of capacity; lots inside stay, so
  // the free count may fall below 0. A kanban without slot gets one.
  void SetKanbanCapacity(const Kanban* kanban, int32_t capacity);
  // With kanbans on (model option 1): whether every kanban the lot waits
  // for and is not inside yet has a free slot; true with kanbans off. The
  // answer is also stored as the lot's kanban state (1 or 0). A waited
  // kanban whose name has no slot prints "kanban not found<name>" and stops
  // the run.
  bool CheckKanbanAvailable(Lot* lot);

 private:
  // The record's slot, made with that capacity (all free) when its name
  // has none.
  int32_t AddSlot(const Kanban* kanban, int32_t capacity);

  const ModelData& model_;
  KanbanNameSlots slots_;
  std::vector<int32_t> free_;      // per slot
  std::vector<int32_t> capacity_;  // per slot
};
