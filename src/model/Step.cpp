#include "model/Step.h"

#include <utility>

#include "model/IdCounter.h"

namespace {
IdCounter stepIds;
}

Step::Step(std::string name, Route* route)
    : name_(std::move(name)), id_(NextId()), route_(route) {}

int Step::NextId() { return stepIds.Next(); }
