#include "model/Equipment.h"

#include <utility>

#include "model/IdCounter.h"

namespace {
IdCounter equipmentIds;
}

Equipment::Equipment(std::string name) : name_(std::move(name)), id_(NextId()) {}

int Equipment::NextId() { return equipmentIds.Next(); }
