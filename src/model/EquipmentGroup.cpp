#include "model/EquipmentGroup.h"

#include <utility>

#include "model/IdCounter.h"

namespace {
IdCounter equipmentGroupIds;
}

EquipmentGroup::EquipmentGroup(Location* location, Fab* fab, std::string name)
    : id_(NextId()), location_(location), fab_(fab), name_(std::move(name)) {}

int EquipmentGroup::NextId() { return equipmentGroupIds.Next(); }
