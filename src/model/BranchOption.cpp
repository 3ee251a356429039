/*
 * Gives branch options an id sequence of their own, drawn while the base's arguments are
 * evaluated.
 */
#include "model/BranchOption.h"

#include <utility>

#include "model/IdCounter.h"

namespace {
IdCounter branchOptionIds;
}

BranchOption::BranchOption(std::string name, Route* route)
    : FlowOption(std::move(name), route, NextId()) {}

int BranchOption::NextId() { return branchOptionIds.Next(); }
