// Downs and usage counters of a unit tool: how a planned or unscheduled
// down meets the tool's work, when a busy tool will be free, and the
// counters that call maintenance after a set amount of use.
#include <algorithm>
#include <cstdint>
#include <limits>
#include <optional>
#include <vector>

#include "equipment/UnitProcessor.h"
#include "factory/EquipmentState.h"
#include "factory/FactoryState.h"
#include "kernel/RunStop.h"
#include "kernel/SimEvent.h"
#include "model/Equipment.h"
#include "model/EquipmentCounter.h"
#include "model/LithoCluster.h"
#include "model/Lot.h"
#include "model/ModelData.h"
#include "model/ProcessTimeQuery.h"
#include "services/MachineStates.h"
#include "stats/StatEventType.h"

void UnitProcessor::StartDown(const SimEvent& down) {
  const int64_t now = GetSimTime();
  // Lots done with processing leave at once, without operators.
  LotListSnapshot unloading(pending_walk_, pending_unload_lots_);
  for (Lot* lot : unloading) {
    ScheduleUnloadComplete(lot, OperatorChoice{}, now);
    RemovePendingUnloadLot(lot);
  }
  SendMachDown(down);
}

int64_t UnitProcessor::EstimateFreeTime() {
  const int64_t now = GetSimTime();
  if (const SimEvent* first = FirstProcessEvent()) return first->time;
  FactoryState& factory = *services_.factory;
  const ProcessTimeQuery times(*services_.model);
  const FactoryState::LotList held = factory.GetEquipmentLots(equipment_);
  if (!held.empty()) {
    // The fixed times: an estimate draws nothing from the tool's engine, so
    // the lots' own process times stay what they would be without a down.
    const int64_t run = SecondsOf(times.GetProcessTime(*held.back(), *equipment_, factory, true));
    return now + std::max<int64_t>(1, run);
  }
  std::vector<Equipment*> members;
  if (const LithoCluster* cluster = equipment_->GetLithoCluster()) {
    members = cluster->GetEquipment();
  } else {
    members.push_back(equipment_);
  }
  int64_t earliest = std::numeric_limits<int64_t>::max();
  bool any = false;
  for (Equipment* member : members) {
    if (member == nullptr) continue;
    for (Lot* lot : factory.GetProcessingLots(member)) {
      any = true;
      const int64_t end =
          lot->GetProcessStartTime() + SecondsOf(times.GetProcessTime(*lot, *member, factory, true));
      earliest = std::min(earliest, end);
    }
  }
  if (!any) return now + 1;
  return earliest > now ? now + std::max<int64_t>(1, earliest - now) : now + 1;
}

void UnitProcessor::UpdateUsageCounters(Lot* lot, int64_t duration) {
  if (lot == nullptr) return;
  const std::vector<CounterStep>& steps = CounterSteps();
  if (steps.empty()) return;
  const ModelData& model = *services_.model;
  const Recipe* recipe = model.GetRecipe(lot->GetRecipeId());
  const Recipe* wildcard = model.GetDefaultRecipe();
  for (const CounterStep& step : steps) {
    if (!EquipmentCounter::Counts(step.recipe, recipe, wildcard)) continue;
    const EquipmentCounter* counter = step.counter;
    std::optional<double>& found = counter_value_[static_cast<size_t>(step.slot)];
    if (!found.has_value()) found = counter->GetInitialValue();
    double unit = 0.0;
    switch (step.unit) {
      case EquipmentCounter::kPerLot: unit = 1.0; break;
      case EquipmentCounter::kPerWafer: unit = lot->GetQuantity(); break;
      case EquipmentCounter::kPerSecond: unit = static_cast<double>(duration); break;
      default: break;  // per batch: nothing on a unit tool
    }
    *found += step.rate * unit;
    const double value = *found;
    RecordSetupEvent(recipe, StatEventType::INCREASE_COUNTER_EVENT, counter, value);
    bool unscheduled;
    if (value >= step.high_spec) {
      unscheduled = true;
    } else if (value >= step.low_spec) {
      unscheduled = false;
    } else {
      continue;
    }
    ScheduleCounterDown(counter, unscheduled);
    RecordSetupEvent(recipe,
                     unscheduled ? StatEventType::COUNTER_TRIGGER_UD_EVENT
                                 : StatEventType::COUNTER_TRIGGER_SD_EVENT,
                     counter, value);
    ResetUsageCounter(recipe, counter, found);
  }
}

void UnitProcessor::ResetUsageCounter(const Recipe* recipe, const EquipmentCounter* counter,
                                      std::optional<double>& value) {
  if (!value.has_value()) return;
  value = 0.0;
  RecordSetupEvent(recipe, StatEventType::RESET_COUNTER_EVENT, counter, 0.0);
}
