#pragma once
// Kanban records of one name share one counter: this maps each record to
// its name's slot (0, 1, 2, ... in order of first sight). A record is
// resolved by its id once it has been seen, so counting never hashes a
// name; a record never seen is found by its name. Used by every table that
// counts per kanban name (free slots, WIP counts).
#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

class Kanban;

class KanbanNameSlots {
 public:
  // The record's slot, made on first sight of its name; true when the slot
  // is new. The record's id is remembered.
  std::pair<int32_t, bool> Add(const Kanban* kanban);
  // The slot of the record (by id, else by name) or of the name; -1 for a
  // name without slot.
  int32_t Find(const Kanban* kanban) const;
  int32_t Find(const std::string& name) const;
  // Name -> slot, in name order.
  const std::map<std::string, int32_t>& ViewByName() const { return by_name_; }

 private:
  std::map<std::string, int32_t> by_name_;
  std::vector<int32_t> by_id_;  // per kanban id; -1 for ids not seen
};
