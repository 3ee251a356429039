/*
 * Numbers bank step conditions from one file-local counter; the default constructor delegates, so
 * an empty condition uses up one id too.
 */
#include "model/BankStepCondition.h"

#include "model/IdCounter.h"

namespace {
IdCounter bankStepConditionIds;
}

BankStepCondition::BankStepCondition() : BankStepCondition(nullptr, 0, 0) {}

BankStepCondition::BankStepCondition(Step* step, int64_t in_days, int64_t out_days)
    : id_(NextId()), step_(step), in_days_(in_days), out_days_(out_days) {}

int BankStepCondition::NextId() { return bankStepConditionIds.Next(); }
