#include "model/RuleAttribute.h"

#include <utility>

#include "model/IdCounter.h"

namespace {
IdCounter ruleAttributeIds;
}

RuleAttribute::RuleAttribute(std::string name) : id_(NextId()), name_(std::move(name)) {}

int RuleAttribute::NextId() { return ruleAttributeIds.Next(); }
