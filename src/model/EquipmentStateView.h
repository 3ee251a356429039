#pragma once
// What the model queries read of the run-time equipment state: the current
// efficiency of an equipment and the equipment a group counts. The factory
// state implements it; the model only sees this view, so that it does not
// depend on the layer above it.
#include <vector>

class Equipment;
class EquipmentGroup;

class EquipmentStateView {
 public:
  virtual ~EquipmentStateView() = default;

  // 1.0 is the nominal speed, above 1.0 faster; 0 or below never finishes.
  virtual double GetEquipmentEfficiency(const Equipment* equipment) const = 0;
  // Appends the equipment counted in the group, in dispatch preference
  // order; nothing for a null or unknown group. Appending into a list the
  // caller keeps avoids an allocation per call.
  virtual void AppendGroupEquipment(const EquipmentGroup* group,
                                    std::vector<Equipment*>& out) const = 0;
  // Whether the equipment is up (idle, busy or pending a down). Every
  // equipment counts as up unless the state says otherwise; the factory
  // state overrides this with its own up bits.
  virtual bool IsEquipmentUp(const Equipment* /*equipment*/) const { return true; }
};
