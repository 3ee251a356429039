#include "model/BankStepCondition.h"

#include "model/IdCounter.h"

namespace {
IdCounter bankStepConditionIds;
}

BankStepCondition::BankStepCondition() : id_(NextId()) {}

int BankStepCondition::NextId() { return bankStepConditionIds.Next(); }
