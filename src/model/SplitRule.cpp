#include "model/SplitRule.h"

#include "model/IdCounter.h"

namespace {
// Split rules count from 1, unlike most kinds: slot 0 of the store's rule
// vector stays empty.
IdCounter splitRuleIds(1);
}

SplitRule::SplitRule() : SplitRule(nullptr, 0, nullptr, nullptr) {}

SplitRule::SplitRule(RandomVariable* split_rate, int split_size, Step* split_step,
                     Step* merge_step)
    : id_(NextId()),
      split_rate_(split_rate),
      split_size_(split_size),
      split_step_(split_step),
      merge_step_(merge_step) {}

int SplitRule::NextId() { return splitRuleIds.Next(); }
