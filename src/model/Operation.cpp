/*
 * Constructs operations, numbering each from a counter that only this source can reach.
 */
#include "model/Operation.h"

#include <utility>

#include "model/IdCounter.h"

namespace {
IdCounter operationIds;
}

Operation::Operation(std::string name) : name_(std::move(name)), id_(NextId()) {}

int Operation::NextId() { return operationIds.Next(); }
