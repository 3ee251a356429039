#include "model/SplitRule.h"

#include "model/IdCounter.h"

namespace {
IdCounter splitRuleIds;
}

SplitRule::SplitRule() : id_(NextId()) {}

int SplitRule::NextId() { return splitRuleIds.Next(); }
