/*
 * Gives every lot attribute an id from one counter shared by all instances, and keeps sampling per
 * step in two maps that AddSampling fills together.
 */
#include "model/LotAttribute.h"

#include <utility>

#include "model/IdCounter.h"
#include "model/Step.h"

namespace {
IdCounter lotAttributeIds;
}

// Delegating means that even an unnamed attribute uses up an id.
LotAttribute::LotAttribute() : LotAttribute(0, std::string()) {}

LotAttribute::LotAttribute(int number, std::string name)
    : id_(NextId()), number_(number), name_(std::move(name)) {}

int LotAttribute::NextId() { return lotAttributeIds.Next(); }

void LotAttribute::AddSampling(Step* step, RandomVariable* variable, int size) {
  if (step == nullptr) return;
  // A repeated step replaces both values, and a null variable still makes HasSampling answer true.
  sampling_variables_[step] = variable;
  sampling_sizes_[step] = size;
}

bool LotAttribute::HasSampling(const Step* step) const {
  return sampling_variables_.count(step) != 0;
}

RandomVariable* LotAttribute::GetSamplingVariable(const Step* step) const {
  auto it = sampling_variables_.find(step);
  return it == sampling_variables_.end() ? nullptr : it->second;
}

int LotAttribute::GetSamplingSize(const Step* step) const {
  auto it = sampling_sizes_.find(step);
  return it == sampling_sizes_.end() ? 0 : it->second;
}
