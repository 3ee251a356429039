#include "model/CapacityReduction.h"

#include "model/IdCounter.h"

namespace {
IdCounter capacityReductionIds;
}

CapacityReduction::CapacityReduction() : id_(NextId()) {}

int CapacityReduction::NextId() { return capacityReductionIds.Next(); }
