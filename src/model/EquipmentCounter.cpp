/*
 * Builds counter records, each numbered from a counter private to this code, and answers whether a
 * recipe counts towards one. The shorter constructor delegates to the full one, so a record draws
 * exactly one id whichever is used.
 */
#include "model/EquipmentCounter.h"

#include <utility>

#include "model/IdCounter.h"
#include "model/ModelData.h"

namespace {
IdCounter equipmentCounterIds;
}

// The null recipe makes Counts false for every recipe, so such a counter never applies to a lot.
EquipmentCounter::EquipmentCounter(std::string name)
    : EquipmentCounter(std::move(name), nullptr, nullptr, nullptr, 0.0, 0, 0.0, 0.0, 0.0, nullptr,
                       nullptr, 0.0, 0) {}

EquipmentCounter::EquipmentCounter(std::string name, Equipment* equipment, Chamber* chamber,
                                   Recipe* recipe, double increment_rate, int increment_unit,
                                   double low_spec, double high_spec, double initial_value,
                                   RandomVariable* duration, OperatorGroup* operator_group,
                                   double operator_fraction, int operator_quantity)
    : name_(std::move(name)),
      id_(NextId()),
      equipment_(equipment),
      chamber_(chamber),
      recipe_(recipe),
      increment_rate_(increment_rate),
      increment_unit_(increment_unit),
      low_spec_(low_spec),
      high_spec_(high_spec),
      initial_value_(initial_value),
      duration_(duration),
      operator_group_(operator_group),
      operator_fraction_(operator_fraction),
      operator_quantity_(operator_quantity) {}

int EquipmentCounter::NextId() { return equipmentCounterIds.Next(); }

// Looks up the wildcard on each call; a caller that already holds it can use the two-argument form
// and skip the store.
bool EquipmentCounter::AppliesTo(const Recipe* recipe) const {
  return AppliesTo(recipe, ModelData::GetInstance()->GetDefaultRecipe());
}

