#pragma once
// The process-wide run-time state of the factory. Only the per-equipment
// efficiency and the group-to-equipment table exist so far; the queues, the
// up set and the other tables come with the manufacturing runtime.
#include <cstdint>
#include <vector>

#include "model/EquipmentStateView.h"

class Equipment;
class EquipmentGroup;

class FactoryState : public EquipmentStateView {
 public:
  // Created on first use.
  static FactoryState* Get();

  // Sizes the per-equipment, per-group and per-route tables; clears them.
  void Init(int32_t equipment_count, int32_t group_count, int32_t route_count);

  // 1.0 when nothing set another value (also for an unknown equipment).
  double GetEquipmentEfficiency(const Equipment* equipment) const override;
  // Ignored for a null equipment; grows the table when needed.
  void SetEquipmentEfficiency(const Equipment* equipment, double value);

  // A new list of the equipment counted in the group.
  std::vector<Equipment*> GetGroupEquipment(const EquipmentGroup* group) const;
  void AppendGroupEquipment(const EquipmentGroup* group,
                            std::vector<Equipment*>& out) const override;
  // Counts the equipment in the group; kept ordered by equipment id, an
  // equipment counted once.
  void AddGroupEquipment(const EquipmentGroup* group, Equipment* equipment);

 private:
  std::vector<double> efficiency_;  // by equipment id
  std::vector<std::vector<Equipment*>> group_equipment_;  // by group id
};
