/*
 * Builds the period records of a step. The default constructor delegates to the full one, so
 * either way one id is used.
 */
#include "model/FlowModification.h"

#include "model/IdCounter.h"

namespace {
IdCounter flowModificationIds;
}

FlowModification::FlowModification() : FlowModification(nullptr, 0, 0, 0) {}

FlowModification::FlowModification(Step* step, int64_t start, int64_t end, int function_code)
    : step_(step), start_(start), end_(end), function_code_(function_code), id_(NextId()) {}

int FlowModification::NextId() { return flowModificationIds.Next(); }
