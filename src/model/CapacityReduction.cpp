/*
 * Builds capacity reduction records and numbers them from a file-local counter. The random
 * variables and the operator group are kept as plain pointers and not deleted here.
 */
#include "model/CapacityReduction.h"

#include <utility>

#include "model/DownKind.h"
#include "model/IdCounter.h"

namespace {
IdCounter capacityReductionIds(1);
}

// The production start delay is no argument: it stays null until SetProductionStartDelay is
// called.
CapacityReduction::CapacityReduction(RandomVariable* frequency, RandomVariable* duration,
                                     double frequency_value, int64_t start, int64_t end,
                                     OperatorGroup* operator_group, double operator_fraction,
                                     int operator_quantity, const std::string& /*state*/,
                                     std::string remark)
    : frequency_(frequency),
      duration_(duration),
      start_(start),
      end_(end),
      frequency_value_(frequency_value),
      id_(NextId()),
      operator_group_(operator_group),
      operator_fraction_(operator_fraction),
      operator_quantity_(operator_quantity),
      kind_(DOWN_CR),
      remark_(std::move(remark)) {}

// Delegates, so that an empty reduction draws one id as well.
CapacityReduction::CapacityReduction()
    : CapacityReduction(nullptr, nullptr, 0, 0, 0, nullptr, 0, 0, "", "") {}

int CapacityReduction::NextId() { return capacityReductionIds.Next(); }
