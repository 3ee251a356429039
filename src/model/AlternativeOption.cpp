#include "model/AlternativeOption.h"

#include <utility>

#include "model/IdCounter.h"

namespace {
IdCounter alternativeOptionIds;
}

AlternativeOption::AlternativeOption(std::string name, Route* route)
    : name_(std::move(name)), id_(NextId()), route_(route) {}

int AlternativeOption::NextId() { return alternativeOptionIds.Next(); }
