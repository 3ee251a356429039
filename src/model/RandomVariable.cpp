#include "model/RandomVariable.h"

#include <cmath>
#include <stdexcept>
#include <utility>

#include "model/IdCounter.h"
#include "model/SlotPool.h"

namespace {
IdCounter randomVariableIds;

// Never destroyed: the store may delete its variables during static
// destruction.
SlotPool& VariableSlots() {
  static SlotPool* const pool = new SlotPool(sizeof(RandomVariable));
  return *pool;
}
}  // namespace

RandomVariable::RandomVariable(std::shared_ptr<Distribution> distribution)
    : distribution_(std::move(distribution)), id_(randomVariableIds.Next()) {
  if (distribution_ == nullptr) throw std::invalid_argument("random variable without a distribution");
}

RandomVariable::RandomVariable(double constant)
    : own_constant_(std::in_place, constant),
      // An aliasing pointer with no owner: the constant lives and dies with
      // the variable.
      distribution_(std::shared_ptr<Distribution>(), &*own_constant_),
      id_(randomVariableIds.Next()) {}

void RandomVariable::ReplaceDistribution(std::shared_ptr<Distribution> distribution) {
  if (distribution == nullptr) return;
  distribution_ = std::move(distribution);
  own_constant_.reset();
}

void* RandomVariable::operator new(std::size_t size) { return VariableSlots().Allocate(size); }

void RandomVariable::operator delete(void* slot, std::size_t size) {
  VariableSlots().Release(slot, size);
}

double RandomVariable::Sample(std::mt19937& engine) {
  const double x = distribution_->Sample(engine);
  return std::isfinite(x) ? x : 0;
}

int RandomVariable::PickedBinId(const RandomVariable* choice, double u) {
  const auto* bins =
      choice != nullptr ? dynamic_cast<const CustomVariable*>(choice->GetDistribution()) : nullptr;
  if (bins == nullptr) return -1;
  const CustomBin* bin = bins->GetBin(bins->FindBin(u));
  return bin != nullptr ? static_cast<int>(bin->low) : -1;
}
