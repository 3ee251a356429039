/*
 * Gives alternative options their own id sequence; NextId is static, so it can run before the
 * FlowOption base exists.
 */
#include "model/AlternativeOption.h"

#include <utility>

#include "model/IdCounter.h"

namespace {
IdCounter alternativeOptionIds;
}

AlternativeOption::AlternativeOption(std::string name, Route* route)
    : FlowOption(std::move(name), route, NextId()) {}

int AlternativeOption::NextId() { return alternativeOptionIds.Next(); }
