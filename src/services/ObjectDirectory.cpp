/*
 * Keeps plain pointers in tables indexed by model id, null where nothing has been filed. Adding
 * goes through Put, which grows a table when needed, and lookups go through At, which checks the
 * range. Size empties the tables, so it has to come before the first object is added.
 */
#include "services/ObjectDirectory.h"

#include "kernel/Console.h"

namespace {

// A negative id is dropped without a message. Filing id 7 in a table of 5 grows it to 8 and leaves
// slots 5 and 6 null.
template <class Slots, class Value>
void Put(Slots& slots, int32_t id, Value value) {
  if (id < 0) return;
  const auto index = static_cast<size_t>(id);
  if (slots.size() <= index) slots.resize(index + 1, nullptr);
  slots[index] = value;
}

// The slot's object; an id outside the table prints "Invalid <kind> id
// <id>" and gives null.
template <class Slots>
typename Slots::value_type At(const Slots& slots, int32_t id, const char* kind) {
  // A slot inside the table that was never filled gives null without printing anything, so callers
  // can meet null in silence.
  if (id >= 0 && static_cast<size_t>(id) < slots.size()) return slots[static_cast<size_t>(id)];
  consolePrintf("Invalid %s id %d\n", kind, id);
  return nullptr;
}

}  // namespace

void ObjectDirectory::Size(size_t equipment, size_t groups, size_t clusters) {
  machines_.assign(equipment, nullptr);
  machine_sets_.assign(groups, nullptr);
  group_objects_.assign(groups, nullptr);
  chain_processors_.assign(clusters, nullptr);
}

void ObjectDirectory::AddMachine(int32_t equipment_id, Machine* machine) {
  Put(machines_, equipment_id, machine);
}

void ObjectDirectory::AddMachineSet(int32_t group_id, MachineSet* set, SimObj* object) {
  Put(machine_sets_, group_id, set);
  Put(group_objects_, group_id, object);
}

void ObjectDirectory::AddChainProcessor(int32_t cluster_id, ChainProcessor* chain) {
  Put(chain_processors_, cluster_id, chain);
}

Machine* ObjectDirectory::GetMachine(int32_t equipment_id) const {
  return At(machines_, equipment_id, "eqpt");
}

MachineSet* ObjectDirectory::GetMachineSet(int32_t group_id) const {
  return At(machine_sets_, group_id, "eqpt group");
}

SimObj* ObjectDirectory::GetGroupObject(int32_t group_id) const {
  return At(group_objects_, group_id, "eqpt group");
}

ChainProcessor* ObjectDirectory::GetChainProcessor(int32_t cluster_id) const {
  return At(chain_processors_, cluster_id, "eqpt");
}
