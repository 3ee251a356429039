#include "model/EfficiencyPeriod.h"

#include "model/IdCounter.h"

namespace {
IdCounter efficiencyPeriodIds;
}

EfficiencyPeriod::EfficiencyPeriod() : id_(NextId()) {}

int EfficiencyPeriod::NextId() { return efficiencyPeriodIds.Next(); }
