#include "model/OperatorGroup.h"

#include <utility>

#include "model/IdCounter.h"

namespace {
IdCounter operatorGroupIds;
}

OperatorGroup::OperatorGroup(std::string name) : id_(NextId()), name_(std::move(name)) {}

int OperatorGroup::NextId() { return operatorGroupIds.Next(); }
