// The usage counters of the cluster tools: a processing start advances the
// counters of the equipment and those of the chambers the lot runs on. The
// counters of one name share one value, whether they belong to the
// equipment or to a chamber; a value that reaches a spec plans a down of the
// whole equipment and starts again from 0.
#include <optional>
#include <set>

#include "equipment/ClusterTool.h"
#include "kernel/Console.h"
#include "model/Chamber.h"
#include "model/Equipment.h"
#include "model/EquipmentCounter.h"
#include "model/Lot.h"
#include "model/ModelData.h"

std::optional<double>& ClusterTool::CounterValueOf(const EquipmentCounter* counter) {
  auto found = chamber_counter_slots_.find(counter);
  if (found != chamber_counter_slots_.end()) return counter_value_[found->second];
  // First use of a chamber's counter: it shares the value of an equipment
  // counter of its name, else of a chamber counter of its name seen before,
  // else takes a value of its own.
  const std::vector<EquipmentCounter*>& counters = equipment_->ViewCounters();
  size_t slot = counter_value_.size();
  if (!counters.empty()) CounterValueAt(0);  // resolves the slots of every position
  for (size_t position = 0; position < counters.size() && slot == counter_value_.size();
       ++position) {
    if (counters[position] != nullptr && counter_slot_[position] >= 0 &&
        counters[position]->GetName() == counter->GetName()) {
      slot = static_cast<size_t>(counter_slot_[position]);
    }
  }
  if (slot == counter_value_.size()) {
    for (const auto& [other, other_slot] : chamber_counter_slots_) {
      if (other->GetName() == counter->GetName()) {
        slot = other_slot;
        break;
      }
    }
  }
  if (slot == counter_value_.size()) counter_value_.emplace_back();
  chamber_counter_slots_.emplace(counter, slot);
  return counter_value_[slot];
}

void ClusterTool::UpdateCounters(Lot* lot, int64_t duration, const std::string& chambers) {
  const std::vector<EquipmentCounter*>& counters = equipment_->ViewCounters();
  bool chamber_counters = false;
  for (const ChamberSlot& slot : chambers_) {
    chamber_counters = chamber_counters || !slot.chamber->ViewCounters().empty();
  }
  if ((counters.empty() && !chamber_counters) || lot == nullptr) return;
  const ModelData& model = *services_.model;
  const Recipe* recipe = model.GetRecipe(lot->GetRecipeId());
  std::set<Chamber*, RecordIdLess> in_mask;
  if (chamber_counters) in_mask = GetChambersInMask(ChamberMask::FromText(chambers));

  const auto count = [&](const EquipmentCounter* counter, std::optional<double>& value) {
    if (!value.has_value()) value = counter->GetInitialValue();
    double unit = 0.0;
    switch (counter->GetIncrementUnit()) {
      case EquipmentCounter::kPerLot: unit = 1.0; break;
      case EquipmentCounter::kPerWafer: unit = lot->GetQuantity(); break;
      case EquipmentCounter::kPerSecond: unit = static_cast<double>(duration); break;
      default: unit = 0.0; break;  // per batch: unchanged
    }
    *value += counter->GetIncrementRate() * unit;
    const double reached = *value;
    RecordSetupEvent(recipe, StatEventType::INCREASE_COUNTER_EVENT, counter, reached);
    bool unscheduled;
    if (counter->ReachedHighSpec(reached)) {
      unscheduled = true;
    } else if (counter->ReachedLowSpec(reached)) {
      unscheduled = false;
    } else {
      return;
    }
    if (model.GetRoute(lot->GetRouteId()) == nullptr) {
      consolePrintf("Not able to find route :%d\n", lot->GetRouteId());
    }
    // A chamber's counter plans its down for the whole equipment too.
    ScheduleCounterDown(counter, unscheduled);
    RecordSetupEvent(recipe,
                     unscheduled ? StatEventType::COUNTER_TRIGGER_UD_EVENT
                                 : StatEventType::COUNTER_TRIGGER_SD_EVENT,
                     counter, reached);
    ResetCounter(counter, value);
  };

  for (size_t position = 0; position < counters.size(); ++position) {
    const EquipmentCounter* counter = counters[position];
    if (counter == nullptr || !counter->AppliesTo(recipe, model.GetDefaultRecipe())) continue;
    if (counter->GetChamber() != nullptr && in_mask.count(counter->GetChamber()) == 0) continue;
    count(counter, CounterValueAt(position));
  }
  for (const Chamber* chamber : in_mask) {
    for (const EquipmentCounter* counter : chamber->ViewCounters()) {
      if (counter == nullptr || !counter->AppliesTo(recipe, model.GetDefaultRecipe())) continue;
      count(counter, CounterValueOf(counter));
    }
  }
}

void ClusterTool::ResetCounter(const EquipmentCounter* counter, std::optional<double>& value) {
  if (!value.has_value()) return;
  value = 0.0;
  RecordSetupEvent(nullptr, StatEventType::RESET_COUNTER_EVENT, counter, 0.0);
}
