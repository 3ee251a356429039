#pragma once
// The run-time equipment state as a test fills it: efficiencies by equipment
// id (1.0 when not set) and the equipment of each group by group id.
#include <map>
#include <vector>

#include "model/Equipment.h"
#include "model/EquipmentGroup.h"
#include "model/EquipmentStateView.h"

class EquipmentStateStub : public EquipmentStateView {
 public:
  double GetEquipmentEfficiency(const Equipment* equipment) const override {
    auto it = efficiency_.find(equipment->GetId());
    return it != efficiency_.end() ? it->second : 1.0;
  }
  void AppendGroupEquipment(const EquipmentGroup* group,
                            std::vector<Equipment*>& out) const override {
    auto it = group == nullptr ? groups_.end() : groups_.find(group->GetId());
    if (it != groups_.end()) out.insert(out.end(), it->second.begin(), it->second.end());
  }

  std::map<int, double> efficiency_;
  std::map<int, std::vector<Equipment*>> groups_;
};
