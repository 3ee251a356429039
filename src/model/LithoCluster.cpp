/*
 * Keeps a chain of equipment in the order added and steps through it by index, with null or -1
 * marking the end.
 */
#include "model/LithoCluster.h"

#include <utility>

#include "model/IdCounter.h"

namespace {
IdCounter lithoClusterIds;
}

LithoCluster::LithoCluster(std::string name) : name_(std::move(name)), id_(NextId()) {}

int LithoCluster::NextId() { return lithoClusterIds.Next(); }

void LithoCluster::AddEquipment(Equipment* equipment) {
  if (equipment != nullptr) equipment_.push_back(equipment);
}

Equipment* LithoCluster::GetEquipmentAt(int index) const {
  if (index < 0 || index >= GetEquipmentCount()) return nullptr;
  return equipment_[static_cast<size_t>(index)];
}

int LithoCluster::NextIndex(int index) const {
  // With three equipment, index 1 gives 2, while index 2 gives -1.
  if (index < 0 || index + 1 >= GetEquipmentCount()) return -1;
  return index + 1;
}
