#include "model/BranchOption.h"

#include <utility>

#include "model/IdCounter.h"

namespace {
IdCounter branchOptionIds;
}

BranchOption::BranchOption(std::string name, Route* route)
    : name_(std::move(name)), id_(NextId()), route_(route) {}

int BranchOption::NextId() { return branchOptionIds.Next(); }
