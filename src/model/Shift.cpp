#include "model/Shift.h"

#include <utility>

#include "model/IdCounter.h"

namespace {
IdCounter shiftIds;
}

Shift::Shift(std::string name) : name_(std::move(name)), id_(NextId()) {}

int Shift::NextId() { return shiftIds.Next(); }
