#include "model/EquipmentTime.h"

#include "model/IdCounter.h"

namespace {
IdCounter equipmentTimeIds;
}

EquipmentTime::EquipmentTime() : id_(NextId()) {}

int EquipmentTime::NextId() { return equipmentTimeIds.Next(); }
