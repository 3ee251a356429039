#include "factory/FactoryState.h"

#include <algorithm>

#include "model/Equipment.h"
#include "model/EquipmentGroup.h"

FactoryState* FactoryState::Get() {
  static FactoryState state;
  return &state;
}

void FactoryState::Init(int32_t equipment_count, int32_t group_count, int32_t /*route_count*/) {
  efficiency_.assign(static_cast<size_t>(std::max(equipment_count, 0)), 1.0);
  group_equipment_.assign(static_cast<size_t>(std::max(group_count, 0)), {});
}

double FactoryState::GetEquipmentEfficiency(const Equipment* equipment) const {
  if (equipment == nullptr || equipment->GetId() < 0) return 1.0;
  const auto id = static_cast<size_t>(equipment->GetId());
  return id < efficiency_.size() ? efficiency_[id] : 1.0;
}

void FactoryState::SetEquipmentEfficiency(const Equipment* equipment, double value) {
  if (equipment == nullptr || equipment->GetId() < 0) return;
  const auto id = static_cast<size_t>(equipment->GetId());
  if (id >= efficiency_.size()) efficiency_.resize(id + 1, 1.0);
  efficiency_[id] = value;
}

std::vector<Equipment*> FactoryState::GetGroupEquipment(const EquipmentGroup* group) const {
  std::vector<Equipment*> list;
  AppendGroupEquipment(group, list);
  return list;
}

void FactoryState::AppendGroupEquipment(const EquipmentGroup* group,
                                        std::vector<Equipment*>& out) const {
  if (group == nullptr || group->GetId() < 0) return;
  const auto id = static_cast<size_t>(group->GetId());
  if (id >= group_equipment_.size()) return;
  out.insert(out.end(), group_equipment_[id].begin(), group_equipment_[id].end());
}

void FactoryState::AddGroupEquipment(const EquipmentGroup* group, Equipment* equipment) {
  if (group == nullptr || group->GetId() < 0 || equipment == nullptr) return;
  const auto id = static_cast<size_t>(group->GetId());
  if (id >= group_equipment_.size()) group_equipment_.resize(id + 1);
  std::vector<Equipment*>& list = group_equipment_[id];
  auto at = std::lower_bound(list.begin(), list.end(), equipment,
                             [](const Equipment* a, const Equipment* b) {
                               return a->GetId() < b->GetId();
                             });
  if (at == list.end() || *at != equipment) list.insert(at, equipment);
}
