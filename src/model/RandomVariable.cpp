#include "model/RandomVariable.h"

#include <cassert>
#include <cmath>
#include <utility>

#include "model/IdCounter.h"

namespace {
IdCounter randomVariableIds;
}  // namespace

RandomVariable::RandomVariable(std::shared_ptr<Distribution> distribution)
    : distribution_(std::move(distribution)), id_(randomVariableIds.Next()) {
  assert(distribution_ != nullptr);
}

double RandomVariable::Sample(std::mt19937& engine) {
  const double x = distribution_->Sample(engine);
  return std::isfinite(x) ? x : 0;
}
