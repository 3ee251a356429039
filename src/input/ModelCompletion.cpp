/*
 * Derives two sets of lookups from the loaded model: the operator group for each shift, activity
 * and equipment, and the operations of steps by lot type. Both passes walk lists that earlier
 * loading filled, so they have to run once those lists are complete. Neither pass uses the results
 * of the other.
 */
#include "input/ModelCompletion.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "kernel/RunStop.h"
#include "model/Equipment.h"
#include "model/ModelData.h"
#include "model/Operation.h"
#include "model/OperatorGroup.h"
#include "model/Shift.h"
#include "model/Step.h"

namespace {

// The position of an activity in this array is its bit in the masks built below, which are eight
// bits wide.
constexpr int kActivities[] = {OPERATOR_LOAD, OPERATOR_UNLOAD, OPERATOR_PROCESS};

// The default branch answers for OPERATOR_PROCESS, so an activity added to kActivities reads the
// process fraction until it gets its own case.
double FractionFor(const Equipment::OperatorNeed& need, int activity) {
  switch (activity) {
    case OPERATOR_LOAD:
      return need.load_fraction;
    case OPERATOR_UNLOAD:
      return need.unload_fraction;
    default:
      return need.process_fraction;
  }
}

}  // namespace

void ModelCompletion::Complete(ModelData& model) {
  AssignShiftOperators(model);
  AddLotTypeOperations(model);
}

void ModelCompletion::AssignShiftOperators(ModelData& model) {
  std::vector<Shift*> shifts = model.ViewAllShifts();
  std::sort(shifts.begin(), shifts.end(),
            [](const Shift* a, const Shift* b) { return a->GetId() < b->GetId(); });
  const std::vector<Equipment*>& equipment_list = model.ViewAllEquipment();
  // Slots go by equipment id, so the highest id counts and not the number of equipment: ids 0, 3
  // and 7 need 8 slots.
  size_t equipment_slots = 0;
  for (const Equipment* equipment : equipment_list) {
    equipment_slots = std::max(equipment_slots, static_cast<size_t>(equipment->GetId()) + 1);
  }
  OperatorGroup* const default_group = model.GetDefaultOperatorGroup();

  // Which activities a group serves on each tool (bit k for kActivities[k]),
  // by the tool's place in the list: the same for every shift, so read once
  // per group instead of once per shift.
  std::map<const OperatorGroup*, std::vector<uint8_t>> served;
  // The returned reference stays valid while further groups are added, because std::map does not
  // move its entries. The pointers kept in shift_served rely on this.
  auto served_by = [&](const OperatorGroup* group) -> const std::vector<uint8_t>& {
    auto [entry, made] = served.try_emplace(group);
    if (made) {
      entry->second.resize(equipment_list.size(), 0);
      for (size_t i = 0; i < equipment_list.size(); ++i) {
        const Equipment::OperatorNeed& need = equipment_list[i]->GetOperatorNeed(group);
        for (size_t k = 0; k < std::size(kActivities); ++k) {
          // A group that loads and processes but does not unload gets 1 + 4 = 5.
          if (FractionFor(need, kActivities[k]) > 0) entry->second[i] |= uint8_t(1u << k);
        }
      }
    }
    return entry->second;
  };

  std::vector<const std::vector<uint8_t>*> shift_served;
  for (Shift* shift : shifts) {
    const std::vector<OperatorGroup*>& groups = shift->ViewOperatorGroups();
    if (groups.empty()) continue;
    model.ReserveShiftOperators(shift, equipment_slots);
    shift_served.clear();
    for (const OperatorGroup* group : groups) shift_served.push_back(&served_by(group));
    for (size_t i = 0; i < equipment_list.size(); ++i) {
      Equipment* equipment = equipment_list[i];
      // The default group holds every activity that no group of the shift
      // serves; a second group serving an activity finds it held already.
      for (int activity : kActivities) {
        // Written before the groups are applied, since the conflict test below takes a slot that
        // still holds the default group as free.
        model.SetShiftOperator(activity, shift, equipment, default_group);
      }
      for (size_t g = 0; g < groups.size(); ++g) {
        const uint8_t activities = (*shift_served[g])[i];
        if (activities == 0) continue;
        for (size_t k = 0; k < std::size(kActivities); ++k) {
          if ((activities & (1u << k)) == 0) continue;
          const int activity = kActivities[k];
          // Masks 5 and 2 fit together in one shift, while 5 and 4 meet at the process activity
          // and stop the run.
          if (model.FindShiftOperator(activity, shift, equipment) != default_group) {
            failureStop("multiple operator are assigned to the same shift for the same group" +
                        shift->GetName() + " ; " + groups[g]->GetName() + "\n");
          }
          model.SetShiftOperator(activity, shift, equipment, groups[g]);
        }
      }
    }
  }
}

void ModelCompletion::AddLotTypeOperations(ModelData& model) {
  // Lot types ascending by name, with their numbers.
  std::vector<std::pair<std::string, int>> lot_types;
  for (const auto& [number, name] : model.GetLotNameTable(LOT_TYPE_NAME)) {
    lot_types.emplace_back(name, number);
  }
  std::sort(lot_types.begin(), lot_types.end());
  if (lot_types.empty()) return;

  for (Step* step : model.ViewAllSteps()) {
    if (step == nullptr || step->GetOperationSlot(1, 1) != nullptr) continue;
    const Step* top = step->GetTopGroupStep();
    // A step A1 whose outermost group step is A gives "A|X" for lot type X. A step without a group
    // step above it uses its own name.
    const std::string prefix = (top != nullptr ? top : step)->GetName() + "|";
    for (const auto& [type_name, number] : lot_types) {
      model.SetOperationForLotType(number, step, model.FindOrAddOperation(prefix + type_name));
    }
  }
}
