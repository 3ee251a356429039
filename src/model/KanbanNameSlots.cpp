/*
 * Maps kanban records to slots shared by name, with a vector indexed by id as a shortcut past the
 * name map.
 */
#include "model/KanbanNameSlots.h"

#include "model/Kanban.h"

std::pair<int32_t, bool> KanbanNameSlots::Add(const Kanban* kanban) {
  int32_t slot = Find(kanban);
  const bool added = slot < 0;
  if (added) {
    // Slots are never removed, so the map's size is the next free number.
    slot = static_cast<int32_t>(by_name_.size());
    by_name_.emplace(kanban->GetName(), slot);
  }
  const int32_t id = kanban->GetId();
  if (id >= 0) {
    // Id 5 on an empty vector grows it to 6 entries, with -1 marking ids 0 to 4 as unseen.
    if (static_cast<size_t>(id) >= by_id_.size()) by_id_.resize(static_cast<size_t>(id) + 1, -1);
    by_id_[static_cast<size_t>(id)] = slot;
  }
  return {slot, added};
}

int32_t KanbanNameSlots::Find(const Kanban* kanban) const {
  const int32_t id = kanban->GetId();
  if (id >= 0 && static_cast<size_t>(id) < by_id_.size()) {
    const int32_t slot = by_id_[static_cast<size_t>(id)];
    if (slot >= 0) return slot;
  }
  return Find(kanban->GetName());
}

int32_t KanbanNameSlots::Find(const std::string& name) const {
  const auto it = by_name_.find(name);
  return it == by_name_.end() ? -1 : it->second;
}
