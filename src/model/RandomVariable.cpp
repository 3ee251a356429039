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
  kind_ = static_cast<int8_t>(distribution_->GetType());
}

RandomVariable::RandomVariable(double constant)
    : own_constant_(std::in_place, constant),
      // An aliasing pointer with no owner: the constant lives and dies with
      // the variable.
      distribution_(std::shared_ptr<Distribution>(), &*own_constant_),
      id_(randomVariableIds.Next()),
      kind_(DIST_CONSTANT) {}

void RandomVariable::ReplaceDistribution(std::shared_ptr<Distribution> distribution) {
  if (distribution == nullptr) return;
  distribution_ = std::move(distribution);
  own_constant_.reset();
  kind_ = static_cast<int8_t>(distribution_->GetType());
}

void* RandomVariable::operator new(std::size_t size) { return VariableSlots().Allocate(size); }

void RandomVariable::operator delete(void* slot, std::size_t size) {
  VariableSlots().Release(slot, size);
}

double RandomVariable::SampleDistribution(RandomEngine& engine) {
  return SampleKind(kind_, *distribution_, engine);
}

double RandomVariable::SampleKind(int kind, Distribution& distribution, RandomEngine& engine) {
  // The calls name the class, so they are made (and may be inlined) without
  // looking up the distribution's table of virtual functions.
  switch (kind) {
    case DIST_CONSTANT:
      return Finite(static_cast<ConstantVariable&>(distribution).GetValue());
    case DIST_UNIFORM:
      return Finite(static_cast<UniformVariable&>(distribution).UniformVariable::Sample(engine));
    case DIST_EXPONENTIAL:
      return Finite(
          static_cast<ExponentialVariable&>(distribution).ExponentialVariable::Sample(engine));
    default:
      return Finite(distribution.Sample(engine));
  }
}

int RandomVariable::PickedBinId(const RandomVariable* choice, double u) {
  const auto* bins =
      choice != nullptr ? dynamic_cast<const CustomVariable*>(choice->GetDistribution()) : nullptr;
  if (bins == nullptr) return -1;
  const CustomBin* bin = bins->GetBin(bins->FindBin(u));
  return bin != nullptr ? static_cast<int>(bin->low) : -1;
}
