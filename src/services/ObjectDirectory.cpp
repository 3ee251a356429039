#include "services/ObjectDirectory.h"

#include "kernel/Console.h"

namespace {

template <class Slots, class Value>
void Put(Slots& slots, int32_t id, Value value) {
  if (id < 0) return;
  const auto index = static_cast<size_t>(id);
  if (slots.size() <= index) slots.resize(index + 1, nullptr);
  slots[index] = value;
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
  if (equipment_id >= 0 && static_cast<size_t>(equipment_id) < machines_.size()) {
    return machines_[static_cast<size_t>(equipment_id)];
  }
  consolePrintf("Invalid eqpt id %d\n", equipment_id);
  return nullptr;
}

MachineSet* ObjectDirectory::GetMachineSet(int32_t group_id) const {
  if (group_id >= 0 && static_cast<size_t>(group_id) < machine_sets_.size()) {
    return machine_sets_[static_cast<size_t>(group_id)];
  }
  consolePrintf("Invalid eqpt group id %d\n", group_id);
  return nullptr;
}

SimObj* ObjectDirectory::GetGroupObject(int32_t group_id) const {
  if (group_id >= 0 && static_cast<size_t>(group_id) < group_objects_.size()) {
    return group_objects_[static_cast<size_t>(group_id)];
  }
  consolePrintf("Invalid eqpt group id %d\n", group_id);
  return nullptr;
}

ChainProcessor* ObjectDirectory::GetChainProcessor(int32_t cluster_id) const {
  if (cluster_id >= 0 && static_cast<size_t>(cluster_id) < chain_processors_.size()) {
    return chain_processors_[static_cast<size_t>(cluster_id)];
  }
  consolePrintf("Invalid eqpt id %d\n", cluster_id);
  return nullptr;
}
