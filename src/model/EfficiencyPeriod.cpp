/*
 * Creates efficiency records and gives each an id from the one counter that NextId also advances;
 * the default constructor delegates, so it takes just one.
 */
#include "model/EfficiencyPeriod.h"

#include "model/IdCounter.h"

namespace {
IdCounter efficiencyPeriodIds;
}

EfficiencyPeriod::EfficiencyPeriod() : EfficiencyPeriod(0, 0, nullptr, 0.0) {}

EfficiencyPeriod::EfficiencyPeriod(int64_t start, int64_t end, Equipment* equipment,
                                   double efficiency)
    : id_(NextId()), start_(start), end_(end), equipment_(equipment), efficiency_(efficiency) {}

int EfficiencyPeriod::NextId() { return efficiencyPeriodIds.Next(); }
