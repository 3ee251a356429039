/*
 * Builds shift breaks and numbers each from one counter, which outside callers of NextId advance
 * too.
 */
#include "model/ShiftBreak.h"

#include "model/IdCounter.h"

namespace {
IdCounter shiftBreakIds;
}

// Delegates, so a default break also uses up one id.
ShiftBreak::ShiftBreak() : ShiftBreak(0, 0.0, nullptr, nullptr) {}

ShiftBreak::ShiftBreak(int64_t start, double operator_fraction, RandomVariable* duration,
                       Shift* shift)
    : id_(NextId()),
      start_(start),
      operator_fraction_(operator_fraction),
      duration_(duration),
      shift_(shift) {}

int ShiftBreak::NextId() { return shiftBreakIds.Next(); }
