#include "model/EquipmentCounter.h"

#include <utility>

#include "model/IdCounter.h"

namespace {
IdCounter equipmentCounterIds;
}

EquipmentCounter::EquipmentCounter(std::string name)
    : name_(std::move(name)), id_(NextId()) {}

int EquipmentCounter::NextId() { return equipmentCounterIds.Next(); }
