/*
 * Collects equipment under a named work centre, numbered from one shared counter.
 */
#include "model/Workcenter.h"

#include <utility>

#include "model/Equipment.h"
#include "model/IdCounter.h"

namespace {
IdCounter workcenterIds;
}

Workcenter::Workcenter(std::string name) : name_(std::move(name)), id_(NextId()) {}

void Workcenter::AddEquipment(Equipment* equipment) { equipment_.insert(equipment); }

// A copy: later AddEquipment calls do not change it.
Workcenter::EquipmentSet Workcenter::GetEquipment() const { return equipment_; }

int Workcenter::NextId() { return workcenterIds.Next(); }
